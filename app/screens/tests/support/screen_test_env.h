// The folders of the screen tests. The program directory (the shipped configuration, res/ and
// the LED font) is laid out once per test process, because the program reads its directory
// once; each test gets its own device folder. KX_SAMPLE_PACE is "fast"; the time server is a
// loopback address where nothing listens (kxoffline, which also maps the serial ports away).
#pragma once
#include <string>

namespace screentest {

const std::string& ProgramDir();

}  // namespace screentest
