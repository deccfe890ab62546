// libCalvex.so exports the raw-signal, synchronised-buffer, statistics, zero-crossing and
// configuration functions by their C names.
#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

// Asks the dynamic loader for the names instead of calling the functions, so what is checked is
// the library's dynamic symbol table. A function that is declared and built but hidden still fails
// here.
TEST(CalvexBlockExports, PublicNames) {
  // RTLD_NOW resolves undefined functions at load time, so an unresolved dependency fails here and
  // not at some later first call. RTLD_LOCAL keeps the library's symbols out of the global scope.
  void *library = dlopen(CALVEX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  // The test has to stop on a null handle: with glibc a null handle means RTLD_DEFAULT, and the
  // look-ups below would search the test program itself.
  ASSERT_NE(library, nullptr) << dlerror();
  // dlsym takes the name literally, so an entry is found only while its function keeps C linkage;
  // a C++ build of it would carry a mangled name.
  const char *exported[] = {
      "electric_raw_signal_init",
      "electric_raw_signal_set_name",
      "electric_raw_signal_dynamic_allocate_buffer",
      "electric_raw_signal_resize_buffer",
      "electric_raw_signal_static_set_buffer",
      "electric_raw_signal_get_channel_buffer",
      "electric_raw_signal_make_empty",
      "electric_raw_signal_is_empty",
      "electric_raw_signal_destroy",
      "electric_raw_signal_copy",
      "electric_raw_signal_copy_with_offset",
      "electric_raw_signal_copy_rest",
      "electric_raw_signal_copy_le_time",
      "electric_raw_signal_copy_eg_time",
      "sem_counter_init",
      "sem_counter_destroy",
      "sem_counter_set_init_count",
      "sem_counter_up",
      "sem_counter_down",
      "mutex_locker_init",
      "mutex_locker_lock",
      "mutex_locker_unlock",
      "mutex_locker_destroy",
      "iec_sync_logic_init",
      "iec_sync_logic_set_buffer",
      "iec_sync_logic_sem_register",
      "iec_sync_logic_sem_unregister",
      "iec_sync_logic_terminate",
      "iec_sync_logic_set_sync_period",
      "iec_sync_logic_input",
      "iec_sync_logic_get_start",
      "iec_sync_logic_get",
      "iec_sync_logic_get_end",
      "iec_sync_get_signal_info",
      "iec_sync_logic_destroy",
      "sts_group_init",
      "sts_group_set_item_buffer",
      "sts_group_set_max_buffer",
      "sts_group_set_min_buffer",
      "sts_group_set_avg_buffer",
      "sts_group_set_counter_period",
      "sts_group_set_time_period",
      "sts_group_set_terminate_method",
      "sts_group_set_group_method",
      "sts_group_input",
      "sts_group",
      "sts_group_restart",
      "sts_group_destroy",
      "zero_crossing_calculator_init",
      "zero_crossing_calculator_destroy",
      "zero_crossing_halfrms_calculator_init",
      "zero_crossing_halfrms_calculator_register_zcc",
      "zero_crossing_halfrms_calculator_destroy",
      "kx310_config_obj_get",
      "kx310_config_init",
      "kx310_config_dc",
      "kx310_config_destroy",
  };
  // EXPECT lets the loop go on after a failure, so one run lists all the absent names.
  for (const char *name : exported) EXPECT_NE(dlsym(library, name), nullptr) << name;
  dlclose(library);
}

}  // namespace
