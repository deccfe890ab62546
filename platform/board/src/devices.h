// Factories of the simulated devices, one per stream-driver name.
#pragma once
#include <memory>

#include "device.h"

namespace board::detail {

std::unique_ptr<Device> MakeSamplerDevice();      // "GPM1:"
std::unique_ptr<Device> MakeIdentityDevice();     // "KIC1:"
std::unique_ptr<Device> MakeLampDevice();         // "KEY1:"
std::unique_ptr<Device> MakePinDevice();          // "GIO1:"
std::unique_ptr<Device> MakeInputDevice();        // "GIN1:"
std::unique_ptr<Device> MakeCalibrationDevice();  // "IIC4:"
std::unique_ptr<Device> MakeStorageDevice();      // "EPM1:"
std::unique_ptr<Device> MakeNetworkDevice();      // "NDS0:"

}  // namespace board::detail
