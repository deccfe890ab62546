// Line settings onto a Linux tty (termios2, so that any baud rate can be asked for).
#pragma once
#include "tvoSerial.h"

struct termios2;

// Sets the fields of `tio` that `settings` decide (speed, byte size, parity, stop bits, flow
// control) and raw mode; false when a value is out of range.
bool SetLineTermios(const SerialLineSettings& settings, termios2* tio);

// Applies `settings` in raw mode; false when a value is out of range or the device refuses it.
// DTR and RTS levels are left alone on devices without modem-control lines (ptys).
bool ApplyLineSettings(int fd, const SerialLineSettings& settings);
