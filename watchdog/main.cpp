#include <cstdio>

int main() {
  std::fputs("Sentrel: not built yet\n", stderr);
  return 1;
}
