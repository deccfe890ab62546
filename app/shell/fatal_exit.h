// The end of the process after a start-up failure it cannot recover from.
#pragma once

// Writes what the standard streams hold and ends the process with `code` at once: worker
// threads may still run, so no process-wide destructor runs under them. The system log is
// written line by line and needs no flush.
[[noreturn]] void FatalExit(int code);
