/*
 * Loads numbered key and value items from an INI file into a map and joins the map into one text
 * for the reply. The count is looked up first and decides how many item sections are tried.
 */
#include "discovery_config.h"

#include <climits>

#include "ce/paths.h"
#include "ce/text.h"
#include "ini_reader.h"
#include "trace.h"

namespace {

constexpr size_t kValueUnits = 1024;   // 1023 units and the terminator
constexpr int kMaxConfigItems = 1023;  // more are not read

// Leading decimal digits after an optional sign; no digits reads as 0; saturates.
int LeadingInteger(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = i < text.size() && text[i] == u'-';
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Stopping here keeps the sum far from overflow and lets the negated value fit an int:
    // "99999999999" gives 2147483647, and with a minus sign -2147483647.
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

std::string GetProgramDir() { return ce::ProgramDir(); }

int LoadDiscoveryConfig(DiscoveryConfig* out) {
  out->clear();
  const std::string path = GetProgramDir() + "disconfig.ini";
  RDWRiniCE ini;
  std::u16string text;
  ini.GetIniString(u"Config Item0", u"cfgCount", u"", &text, kValueUnits, path);
  int count = LeadingInteger(text);
  if (count > kMaxConfigItems) {
    DiscoveryTrace(kTraceError, "discovery: cfgCount %d of %s is more than %d; only items 1 to %d are read\n", count,
                   path.c_str(), kMaxConfigItems, kMaxConfigItems);
    count = kMaxConfigItems;
  }
  // A missing, zero or negative count skips the loop and leaves the map empty.
  for (int n = 1; n <= count; ++n) {
    std::u16string section = ce::ToUtf16("Config Item" + std::to_string(n));
    std::u16string type, value;
    ini.GetIniString(section, u"cfgType", u"", &type, kValueUnits, path);
    ini.GetIniString(section, u"cfgValue", u"", &value, kValueUnits, path);
    // An item without type or value is dropped, but the numbering goes on, so a gap does not end
    // the list.
    if (!type.empty() && !value.empty()) (*out)[type] = value;
  }
  return 1;
}

std::u16string JoinConfigPairs(const DiscoveryConfig& config) {
  std::u16string joined;
  for (const auto& [key, value] : config) {
    // Each pair adds at least its "=", so the text is empty only before the first pair.
    if (!joined.empty()) joined += u';';
    joined += key;
    joined += u'=';
    joined += value;
  }
  return joined;
}
