// Which Linux tty stands for "COMn:".
//
// The file serial.ini in the device folder holds lines "COMn=<absolute device path>" (n = 1..9);
// blank lines and lines starting with ';' or '#' are comments. A port without a line is
// /dev/ttyS<n-1>. Malformed lines are reported and ignored.
#pragma once
#include <string>

std::string SerialDevicePath(const std::string& deviceDir, unsigned port);
