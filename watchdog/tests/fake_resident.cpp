// A stand-in program that runs until it is ended (or its parent ends).
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

int main() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (;;) pause();
}
