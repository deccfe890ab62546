// The library's log lines and assertions, both on the debugger output.
#pragma once

// "[PQDIF] " and then the message (printf format) cut to 255 characters.
void PqdifLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports a programming error or a failed allocation and stops the process.
[[noreturn]] void PqdifAssertFailed(const char* file, int line, const char* expression);

#define PQDIF_ASSERT(expr) ((expr) ? (void)0 : PqdifAssertFailed(__FILE__, __LINE__, #expr))
