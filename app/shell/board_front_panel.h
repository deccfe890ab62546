// The simulated board's lamps, relays and digital inputs as the window layer shows them.
#pragma once
#include "gui/backend.h"

gui::IFrontPanel& BoardFrontPanel();
