#include <cstdio>

int main() {
  std::fputs("discovery: not built yet\n", stderr);
  return 1;
}
