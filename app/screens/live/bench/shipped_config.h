// The pages' benchmarks run on the shipped configuration (the program directory) and a fresh
// device folder, as the program does; without them every refresh would retry loading the files.
#pragma once
#include <cstdlib>

#include "temp_device_dir.h"

struct ShippedConfig {
  ShippedConfig() { setenv("KX_PROGRAM_DIR", KX_CONFIG_DIR, 1); }
  TempDeviceDir device;
};
