#include "panel_port.h"

#include <charconv>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "desktop_state.h"
#include "gui/backend.h"
#include "gui/desktop.h"

namespace gui {

namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
    size_t end = line.find_first_of(" \t", at);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

bool ParseInt(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

// The text after the command word, without surrounding blanks (paths may hold spaces).
std::string Rest(const std::string& line, const std::string& word) {
  size_t at = line.find(word) + word.size();
  size_t first = line.find_first_not_of(" \t", at);
  if (first == std::string::npos) return {};
  size_t last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

// No idle time-out: the test harness and scripts keep one connection as long as they like.
constexpr lineport::Limits kPortLimits{.maxClients = 8, .maxLine = 4096, .stallMs = 10000, .idleMs = 0};

}  // namespace

CPanelPort::CPanelPort(DesktopState& state, CDesktop& desktop, IFrontPanel* panel)
    : m_State(state), m_Desktop(desktop), m_Panel(panel) {}

bool CPanelPort::Open(const std::string& path, std::string* error) {
  return m_Server.Open(
      path, kPortLimits, [this](const std::string& line) { return Execute(line); },
      [](const std::string& text) { ce::DebugOutput("panel port: " + text + "\n"); }, error);
}

std::string CPanelPort::Execute(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return "error empty command";
  const std::string& command = words[0];
  const std::string kStopped = "error the desktop stopped";
  auto arity = [&](size_t n) { return words.size() == n; };

  if (command == "key") {
    int code = 0;
    if (!arity(3) || (words[1] != "down" && words[1] != "up" && words[1] != "press"))
      return "error usage: key down|up|press <code>";
    if (!ParseInt(words[2], &code) || !IsFrontPanelKey(uint32_t(code)))
      return "error not a front-panel key: " + words[2];
    const bool down = words[1] != "up", up = words[1] != "down";
    return m_State.CallOnUiThread(
               [&] {
                 if (down) m_Desktop.InjectKey(uint32_t(code), true);
                 if (up) m_Desktop.InjectKey(uint32_t(code), false);
               },
               false)
               ? "ok"
               : kStopped;
  }
  if (command == "touch") {
    int x = 0, y = 0;
    if (!arity(3) || !ParseInt(words[1], &x) || !ParseInt(words[2], &y)) return "error usage: touch <x> <y>";
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight)
      return "error outside the screen: " + words[1] + " " + words[2];
    return m_State.CallOnUiThread(
               [&] {
                 m_Desktop.InjectTouch({x, y}, TouchAction::Down);
                 m_Desktop.InjectTouch({x, y}, TouchAction::Up);
               },
               false)
               ? "ok"
               : kStopped;
  }
  if (command == "input") {
    int index = 0;
    if (!arity(3) || !ParseInt(words[1], &index) || (words[2] != "on" && words[2] != "off"))
      return "error usage: input <n> on|off";
    if (index < 0 || index > 1) return "error no digital input " + words[1];
    if (!m_Panel) return "error no front panel";
    return m_State.CallOnUiThread([&] { m_Panel->SetInput(index, words[2] == "on"); }, false) ? "ok" : kStopped;
  }
  if (command == "lamps" || command == "relays") {
    if (!arity(1)) return "error usage: " + command;
    if (!m_Panel) return "error no front panel";
    std::string bits;
    const bool lamps = command == "lamps";
    if (!m_State.CallOnUiThread(
            [&] {
              for (int i = 0; i < (lamps ? 6 : 2); ++i)
                bits += (lamps ? m_Panel->GetLamp(i) : m_Panel->GetRelay(i)) ? '1' : '0';
            },
            false))
      return kStopped;
    return "ok " + bits;
  }
  if (command == "snapshot" || command == "window") {
    const std::string path = Rest(line, command);
    if (path.empty() || path[0] != '/') return "error usage: " + command + " <absolute path>.png";
    bool shown = false, saved = false;
    if (!m_State.CallOnUiThread(
            [&] {
              const CBitmap* picture = command == "snapshot" ? &m_Desktop.Frame() : m_State.backend->WindowPicture();
              shown = picture != nullptr;
              saved = shown && picture->SavePng(path);
            },
            true))
      return kStopped;
    if (!shown) return "error no desktop window";
    return saved ? "ok" : "error cannot write " + path;
  }
  if (command == "idle") {
    if (!arity(1)) return "error usage: idle";
    return m_State.CallOnUiThread([] {}, true) ? "ok" : kStopped;
  }
  return "error unknown command: " + command;
}

}  // namespace gui
