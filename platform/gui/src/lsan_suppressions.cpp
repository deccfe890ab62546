// Compiled into every sanitized program that links the layer: fontconfig and cairo keep their
// parsed configuration and font caches until process exit; those are not leaks of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcairo.so\n";
}
