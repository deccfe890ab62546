// A configuration file of any bytes: read, looked up, changed and read back.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "foundation/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = kxfuzz::WriteFile("in.ini", {reinterpret_cast<const char*>(data), size});
  CIniFile ini;
  if (ini.Load(path, 0) != 1) return 0;
  std::string text;
  long number = 0;
  double real = 0;
  for (const char* section : {"ModbusConfig", "SysInfor", "", "a]b"}) {
    ini.GetString(section, "Enable", &text, "");
    ini.GetLong(section, "ComPort", &number, -1);
    ini.GetDouble(section, "PT", &real, 0);
  }
  if (ini.SetString("SysInfor", "monitorName", "站点") == 1) {
    CIniFile again;
    if (again.Load(path, 0) != 1 || again.GetString("SysInfor", "monitorName", &text, "") != 1 || text != "站点")
      abort();
  }
  return 0;
}
