// What the data center hands to the live screens' Init: the shared buffers with the locks their
// writers hold, the display lock and the main window. The data center owns everything pointed
// to for the screens' whole life. Pages read the shared data only through screen_data_copy.h.
#pragma once
#include <cstdint>

#include "gui/messages.h"
#include "screens/screen_data_copy.h"

class CLock;

// The display lock is the data center's first lock: pages keep it but no writer takes it.
struct HarmonicScreenData {
  SharedRecord record;
  CLock* displayLock = nullptr;
  gui::WindowHandle mainWnd = 0;
};

struct ValueScreenData {
  SharedRecord record;
  gui::WindowHandle mainWnd = 0;
  CLock* displayLock = nullptr;
};

struct WaveScreenData {
  SharedWave wave;
  CLock* displayLock = nullptr;
  gui::WindowHandle mainWnd = 0;
};
