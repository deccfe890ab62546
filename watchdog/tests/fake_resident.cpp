// A stand-in program that runs until it is ended. Like the real programs it does nothing to
// end with its parent: whoever starts it must end it.
#include <unistd.h>

int main() {
  for (;;) pause();
}
