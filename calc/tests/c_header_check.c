/* The public header compiles as C (C11, no C++ types). */
#include "calvex.h"

int calvex_c_header_record_sizes(void) {
  return (int)(sizeof(device_context) + sizeof(pq_context) + sizeof(device_context_config) + sizeof(harmonic_analyzer) +
               sizeof(rms_meter) + sizeof(system_sample_fixing) + sizeof(flicker_meter) + sizeof(voltage_change_meter) +
               sizeof(ieee1459_power_calculator));
}
