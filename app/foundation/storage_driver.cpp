#include "foundation/storage_driver.h"

// The simulated board provides no storage driver: the device is reported missing.
std::unique_ptr<IStorageDriver> OpenStorageDriver() { return nullptr; }
