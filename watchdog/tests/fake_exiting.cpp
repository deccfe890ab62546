// A stand-in program that ends at once. Each start appends a line to "<own path>.starts"; the
// start numbered $KX_FAKE_RUNS (3 when unset) renames its own file away, so the next start
// fails as for a missing program. The exit status is $KX_FAKE_EXIT_STATUS (0 when unset).
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text ? std::atoi(text) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 1;
  const std::string self = argv[0];
  const std::string starts = self + ".starts";
  int count = 0;
  if (FILE* f = std::fopen(starts.c_str(), "r")) {
    for (int c; (c = std::fgetc(f)) != EOF;)
      if (c == '\n') ++count;
    std::fclose(f);
  }
  if (FILE* f = std::fopen(starts.c_str(), "a")) {
    std::fputs("started\n", f);
    std::fclose(f);
  }
  if (count + 1 >= EnvNumber("KX_FAKE_RUNS", 3)) std::rename(self.c_str(), (self + ".gone").c_str());
  return EnvNumber("KX_FAKE_EXIT_STATUS", 0);
}
