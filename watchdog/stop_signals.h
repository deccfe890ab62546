// Sentrel told to stop (SIGTERM, SIGINT, SIGHUP, SIGQUIT): the programs it started are ended
// first, then it ends by that signal as it would have otherwise.
#pragma once

class CProcessControl;

// Blocks the stop signals in the calling thread; call before any other thread starts, so that
// every thread inherits the mask and only the watching thread takes them.
void BlockStopSignals();
// Starts the thread that waits for a stop signal.
void WatchStopSignals(CProcessControl* processes);
