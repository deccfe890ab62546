// Control codes and records of the board's stream drivers.
#pragma once
#include <cstdint>

namespace ce {
class Event;
}

namespace board {

// "GPM1:" sampling converter.
namespace gpm {
constexpr uint32_t kSetControl = 0x220C04;     // u32 control word; bit 0 enables, 0 = all off
constexpr uint32_t kClearFifo = 0x220C08;      // u32 argument
constexpr uint32_t kReadRegister = 0x220C0C;   // u32 register index -> u32 value
constexpr uint32_t kSetMultiplier = 0x220C10;  // u32 (multiplier << 16) | 4
constexpr uint32_t kEnableBit = 0x1;
constexpr uint32_t kStatusRegister = 4;
constexpr int kFramesPerRead = 64;
constexpr int kChannels = 8;
constexpr int kTrailerBytes = 12;
constexpr uint32_t kReadBytes = kFramesPerRead * kChannels * 2 + kTrailerBytes;  // 2060
constexpr int kSampleRate = 25600;
constexpr double kPeriodClock = 80e6;  // frequency = kPeriodClock / (period counter + 1)
// Trailer: bytes 0-3 zero, 4-7 u32 period counter, 8-9 zero, 10-11 u16 interrupt count.
constexpr int kTrailerWordOffset = 4;
constexpr int kTrailerIntCountOffset = 10;
}  // namespace gpm

// "KIC1:" system information.
namespace kic {
constexpr uint32_t kOsVersion = 0x01012008;        // -> u32
constexpr uint32_t kHardwareVersion = 0x0101200C;  // -> u32
constexpr uint32_t kText1 = 0x01012010;            // -> up to 256 bytes of GBK text
constexpr uint32_t kText2 = 0x01012018;
constexpr uint32_t kText3 = 0x01012014;
constexpr uint32_t kProcessorInfo = 0x01010064;  // -> 576 bytes
constexpr uint32_t kSystemId = 0x0101201C;       // -> exactly 8 bytes
constexpr uint32_t kProcessorInfoBytes = 576;
constexpr uint32_t kCoreNameOffset = 2;        // 40 UTF-16 characters
constexpr uint32_t kProcessorNameOffset = 84;  // 40 UTF-16 characters
constexpr uint32_t kVendorOffset = 366;        // 100 UTF-16 characters
constexpr uint32_t kMaxTextBytes = 256;
}  // namespace kic

// "KEY1:" indicator lamps (u32 line in).
namespace key {
constexpr uint32_t kLampOn = 0x1104;
constexpr uint32_t kLampOff = 0x1103;
constexpr uint32_t kLines = 32;
}  // namespace key

// "GIO1:" general-purpose pins: relay outputs and the power-fail input.
namespace gio {
constexpr uint32_t kOutputOn = 0x220C00;          // u32 pin
constexpr uint32_t kOutputOff = 0x220C04;         // u32 pin
constexpr uint32_t kSetMode = 0x220C10;           // PinMode
constexpr uint32_t kReadPin = 0x220C0C;           // u32 pin -> u32 level
constexpr uint32_t kGetIrq = 0x220C18;            // u32 pin -> u32 interrupt line
constexpr uint32_t kRequestSysIntr = 0x220C50;    // u32 interrupt line -> u32 system interrupt
constexpr uint32_t kBindInterrupt = 0x220C44;     // InterruptBinding
constexpr uint32_t kAckInterrupt = 0x220C48;      // u32 system interrupt
constexpr uint32_t kDisableInterrupt = 0x220C4C;  // u32 pin
constexpr uint32_t kReleaseSysIntr = 0x220C54;    // u32 system interrupt
constexpr uint32_t kGetDirectTable = 0x220400;    // interface id in; refused: use control codes
constexpr uint32_t kPins = 192;
struct PinMode {
  uint32_t pin;
  uint32_t mode;
};
struct InterruptBinding {
  uint32_t pin;
  uint32_t sysIntr;
  ce::Event* event;  // set on every edge of the pin while enabled
};
}  // namespace gio

// "GIN1:" digital inputs.
namespace gin {
constexpr uint32_t kRegister = 0x222800;    // Registration
constexpr uint32_t kUnregister = 0x222804;  // u32 input
constexpr uint32_t kRead = 0x222808;        // u32 input -> u32: 0 means the input is 1
constexpr uint32_t kInputs = 2;
struct Registration {
  uint32_t input;
  ce::Event* event;  // set whenever the input changes
};
}  // namespace gin

// "IIC4:" calibration store: select the device address, then the offset, then read or
// write at most 64 bytes.
namespace iic {
constexpr uint32_t kSetAddress = 0x220C1C;  // u32 device address
constexpr uint32_t kSetOffset = 0x220C20;   // u32 offset
constexpr uint32_t kCalibAddress = 160;
constexpr uint32_t kMaxTransfer = 64;
constexpr uint32_t kStoreBytes = 256;
}  // namespace iic

// "EPM1:" storage device.
namespace epm {
constexpr uint32_t kQueryStatus = 0x220C18;  // -> u32 status value
constexpr uint32_t kSetLevel = 0x220C14;     // u32 level 0-100
constexpr uint32_t kSetSwitch = 0x220C48;    // u32 1 or 0
constexpr uint32_t kCommandA = 0x220C04;     // no data
constexpr uint32_t kCommandB = 0x220C24;     // no data
}  // namespace epm

// "NDS0:" network driver.
namespace nds {
constexpr uint32_t kRebindAdapter = 0x0017002E;  // UTF-16 adapter name multi-string
constexpr uint32_t kRebindInputBytes = 522;
}  // namespace nds

}  // namespace board
