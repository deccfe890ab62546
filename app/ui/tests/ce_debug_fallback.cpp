// Debug output for the tests while the core OS layer has no implementation linked: stderr, or
// the installed sink.
#include <cstdio>
#include <mutex>

#include "ce/debug.h"

namespace ce {
namespace {
std::mutex g_Mu;
DebugSink g_Sink;
}  // namespace

void DebugOutput(std::string_view text) {
  std::lock_guard<std::mutex> lock(g_Mu);
  if (g_Sink) g_Sink(text);
  else std::fwrite(text.data(), 1, text.size(), stderr);
}

DebugSink SetDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> lock(g_Mu);
  std::swap(g_Sink, sink);
  return sink;
}

}  // namespace ce
