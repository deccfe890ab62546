// Sentrel told to stop (SIGTERM, SIGINT, SIGHUP, SIGQUIT): it starts nothing any more, asks the
// programs it started to end, gives them 30 s (then kills them), logs the stop, calls
// `beforeExit` and exits 0.
#pragma once

class CProcessControl;
class CWatchdogLog;

// Blocks the stop signals in the calling thread; call before any other thread starts, so that
// every thread inherits the mask and only the watching thread takes them.
void BlockStopSignals();
// Starts the thread that waits for a stop signal.
void WatchStopSignals(CProcessControl* processes, CWatchdogLog* log, void (*beforeExit)());
