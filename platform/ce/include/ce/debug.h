// Debug output (the debugger output of the original platform): stderr by default; tests can
// install a sink that captures every line.
#pragma once
#include <functional>
#include <string_view>

namespace ce {

void DebugOutput(std::string_view text);
using DebugSink = std::function<void(std::string_view)>;
// Replaces the sink (nullptr: back to stderr); returns the previous one.
DebugSink SetDebugSink(DebugSink sink);

}  // namespace ce
