// What the data center hands to the live screens' Init: the shared buffers, their locks and the
// main window. The data center owns everything pointed to for the screens' whole life.
#pragma once
#include <cstdint>

#include "gui/messages.h"

struct MeasureRecord;
class CLock;

struct HarmonicScreenData {
  MeasureRecord* record = nullptr;  // the shared measurement record
  CLock* recordLock = nullptr;
  gui::WindowHandle mainWnd = 0;
};

struct ValueScreenData {
  MeasureRecord* record = nullptr;  // the shared measurement record
  gui::WindowHandle mainWnd = 0;
  CLock* displayLock = nullptr;
};

struct WaveScreenData {
  uint8_t* waveBuffer = nullptr;  // the 16,388-byte live waveform buffer
  CLock* displayLock = nullptr;
  gui::WindowHandle mainWnd = 0;
};
