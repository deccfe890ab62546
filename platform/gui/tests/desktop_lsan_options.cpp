// SDL loads the X11 client libraries at run time and unloads them at SDL_Quit; what they keep
// until then is reported without symbols and cannot be suppressed by name. The leak check of the
// other test programs covers the layer itself.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  return "detect_leaks=0";
}
