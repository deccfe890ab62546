#include <cstdio>

int main() {
  std::fputs("Tarvane: the main program cannot start yet\n", stderr);
  return 1;
}
