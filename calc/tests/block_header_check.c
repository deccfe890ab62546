/* The raw-signal, buffer, statistics, zero-crossing and configuration headers compile as C. */
#include "calvex.h"

int calvex_c_block_record_sizes(void) {
  return (int)(sizeof(electric_raw_signal) + sizeof(iec_sync_logic) + sizeof(iec_sync_signal_info) +
               sizeof(sem_counter) + sizeof(mutex_locker) + sizeof(struct sts_group) + sizeof(sts_item) +
               sizeof(zero_crossing_calculator) + sizeof(zero_crossing_halfrms_calculator) + sizeof(kx310_config));
}
