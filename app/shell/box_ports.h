// The toolkit's boxes and keyboard for the services below the user interface: the wiring
// manager's error box, the record clean-up's warning box and the login prompt's keyboard.
// A box asked for from a worker thread is shown by the UI thread (queued, the caller goes on);
// from the UI thread it runs at once.
#pragma once
#include <cstdint>

#include "gui/messages.h"

// Posted to the main window when a worker thread queued a box.
constexpr uint32_t WM_SHOW_QUEUED_BOXES = gui::WM_APP + 0x100;

// Called in the UI thread with the main window that shows queued boxes.
void InstallBoxPorts(gui::WindowHandle mainWnd);
void RemoveBoxPorts();
// The main window's handler of WM_SHOW_QUEUED_BOXES: shows every queued box in turn.
void ShowQueuedBoxes();
