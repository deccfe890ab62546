#include "shell/fatal_exit.h"

#include <unistd.h>

#include <cstdio>

void FatalExit(int code) {
  std::fflush(nullptr);
  _exit(code);
}
