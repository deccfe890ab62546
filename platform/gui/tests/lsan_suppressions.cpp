// fontconfig keeps its parsed configuration and pattern caches until process exit; they are not
// leaks of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libcairo.so\n"; }
