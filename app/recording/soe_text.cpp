// The event list's text of an SOE record.
#include <cstdio>

#include "foundation/alarm_type_names.h"
#include "recording/soe_data.h"

std::string FormatSoeText(const SoeRecord& record) {
  char text[256];
  const std::string name = GetAlarmTypeName(record.type);
  if (name.empty()) {
    std::snprintf(text, sizeof text, "未知告警类型%d,越限值:%.2f", record.type, static_cast<double>(record.value));
    return text;
  }
  std::string line;
  if (record.type == 13 || record.type == 14) {
    std::snprintf(text, sizeof text, "%s第%d次", "", record.harmOrder);
    line = text;
  }
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(record.value));
  return line + name + (record.begin != 0 ? "开始,越限值:" : "结束,结束值:") + text;
}

std::string GetPhaseLabel(const SoeRecord& record) {
  static const char* const kLabels[3] = {"L1", "L2", "L3"};
  return record.phase >= 0 && record.phase <= 2 ? kLabels[record.phase] : "Unknown";
}
