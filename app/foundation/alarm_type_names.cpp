#include "foundation/alarm_type_names.h"

#include <mutex>

std::map<int32_t, std::string> g_AlarmTypeNames;

namespace {

std::once_flag g_AlarmTypeNamesFilled;

void FillAlarmTypeNames() {
  g_AlarmTypeNames = {
      {1, "频率上越限"},
      {2, "频率下越限"},
      {3, "电压上偏差越限"},
      {4, "电压下偏差越限"},
      {5, "短闪变越限"},
      {6, "长闪变越限"},
      {7, "电压负序不平衡度越限"},
      {11, "电压总畸变越限"},
      {13, "谐波电压含有率越限"},
      {14, "谐波电流越限"},
      {15, "电压上越限"},
      {16, "电压下越限"},
      {17, "电流上越限"},
      {18, "电流下越限"},
      {19, "电压有效值变化量上越限"},
      {20, "电压有效值变化量下越限"},
      {21, "电压波动越限"},
  };
}

}  // namespace

std::string GetAlarmTypeName(int32_t code) {
  std::call_once(g_AlarmTypeNamesFilled, FillAlarmTypeNames);
  auto it = g_AlarmTypeNames.find(code);
  return it == g_AlarmTypeNames.end() ? std::string() : it->second;
}
