// libCalvex.so exports the public functions by their C names and nothing internal; the header is C.
#include <dlfcn.h>

#include <gtest/gtest.h>

// The definition is compiled as C, so the declaration needs C linkage for the linker to match the
// names.
extern "C" int calvex_c_header_record_sizes(void);

namespace {

// The real check happens at build time: this program links only if calvex.h was accepted by a C
// compiler. The call ties that object into the test.
TEST(CalvexExports, HeaderCompilesAsC) { EXPECT_GT(calvex_c_header_record_sizes(), 0); }

// Checks both directions: the listed C names must resolve, and the internal ones must not.
TEST(CalvexExports, PublicNamesOnly) {
  void *library = dlopen(CALVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // What the main program imports, and a sample of the rest.
  const char *exported[] = {
      "device_context_init",
      "device_context_destroy",
      "device_context_input",
      "device_context_set_voltage_scale",
      "device_context_set_current_scale",
      "device_context_set_nominal_voltage",
      "device_context_add_preproccessor",
      "preproccessor_wiring_type_init",
      "preproccessor_wiring_type_set",
      "preproccessor_wiring_type_destroy",
      "preproccess_run",
      "pq_context_insert_calculator",
      "harmonic_analyzer_compute",
      "rms_meter_input",
      "calvex_set_kfactor_method",
      "system_sample_fixing_fix",
      "calvex_strerror",
      "symmetrical_components",
      "calvex_set_pf_method",
      "phase_power_compute",
      "pq_context_power_step",
      "ieee1459_power_calculator_init",
      "flicker_meter_create",
      "flicker_meter_pst",
      "voltage_change_meter_input",
      "voltage_change_meter_take_events",
  };
  for (const char *name : exported) EXPECT_NE(dlsym(library, name), nullptr) << name;
  // Internal functions have C++ linkage, so they are looked up by mangled name; a plain name would
  // be absent whether hidden or not. The mangled form includes the parameter types, so these
  // strings must follow any signature change or the check no longer tests anything.
  const char *hidden[] = {"_ZN6calvex17channel_fft_setupEP11channel_fftPK21device_context_config",
                          "_ZN6calvex8k_factorEPKfjf", "_ZN6calvex16decimator_designEPfjj"};
  for (const char *name : hidden) EXPECT_EQ(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

}  // namespace
