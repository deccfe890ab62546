#include <gtest/gtest.h>

#include <fstream>

#include "../SerialPortMap.h"
#include "temp_device_dir.h"

namespace {

struct MapCase {
  const char* ini;  // null: no serial.ini at all
  unsigned port;
  const char* expected;
};

void PrintTo(const MapCase& c, std::ostream* os) {
  *os << "COM" << c.port << "_" << (c.ini ? "ini" : "no_ini") << "_" << c.expected;
}

class SerialPortMapTest : public testing::TestWithParam<MapCase> {
 protected:
  TempDeviceDir m_Device;
};

TEST_P(SerialPortMapTest, MapsPortToDevice) {
  const MapCase& c = GetParam();
  if (c.ini != nullptr) std::ofstream(m_Device.Path() + "serial.ini") << c.ini;
  EXPECT_EQ(SerialDevicePath(m_Device.Path(), c.port), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialPortMapTest,
    testing::Values(MapCase{nullptr, 1, "/dev/ttyS0"}, MapCase{nullptr, 9, "/dev/ttyS8"},
                    MapCase{"COM3=/dev/ttyUSB0\n", 3, "/dev/ttyUSB0"}, MapCase{"COM3=/dev/ttyUSB0\n", 2, "/dev/ttyS1"},
                    MapCase{"; GPS\r\n# modbus\r\n\r\n  com2 = /dev/ttyAMA0 \r\n", 2, "/dev/ttyAMA0"},
                    MapCase{"COM1=/dev/a\nCOM1=/dev/b\n", 1, "/dev/b"},
                    MapCase{"\xEF\xBB\xBF"
                            "COM7=/dev/ttyACM0\n",
                            7, "/dev/ttyACM0"},
                    // malformed lines are ignored, the rest still counts
                    MapCase{"COM4=dev/relative\nCOM4\nCOM10=/dev/x\nCOM0=/dev/y\nCOM5=\nCOM6=/dev/ok\n", 4,
                            "/dev/ttyS3"},
                    MapCase{"COM4=dev/relative\nCOM10=/dev/x\nCOM6=/dev/ok\n", 6, "/dev/ok"},
                    MapCase{"COM10=/dev/x\n", 1, "/dev/ttyS0"}));

}  // namespace
