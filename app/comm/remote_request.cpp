#include "comm/remote_request.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>

#include "comm/app_data_promulgator.h"
#include "ce/debug.h"
#include "ce/text.h"
#include "foundation/param_mgr.h"
#include "foundation/param_setter.h"
#include "foundation/register_map.h"
#include "recording/wave_recorder.h"

namespace {

constexpr size_t kTextBytes = sizeof(RemoteRequest::data);
constexpr size_t kTextChars = 72;     // UTF-16 characters of the converted text, with terminator
constexpr size_t kValueTypeByte = 8;  // byte 16 of the request

std::atomic<uint32_t (*)()> g_CurrentNumber{nullptr};

template <class T>
T ReadAt(const RemoteRequest& request, size_t offset) {
  T value;
  std::memcpy(&value, request.data + offset, sizeof value);
  return value;
}

int32_t SetParam(const RemoteRequest& request) {
  const uint8_t valueType = request.data[kValueTypeByte];
  const float value = valueType == kValueAtWord3   ? ReadAt<float>(request, 4)
                      : valueType == kValueAtWord2 ? ReadAt<float>(request, 0)
                                                   : 0.0f;
  return SetRemoteParam(CParamSetter::GetInstance(), CParamMgr::GetInstance(), request.item, value,
                        ReadAt<int32_t>(request, 4));
}

int32_t SetText(const RemoteRequest& request) {
  if (request.item != kTextMonitorName && request.item != kTextLan1Ip && request.item != kTextLan2Ip) return 1;
  const char* text = reinterpret_cast<const char*>(request.data);
  const size_t length = strnlen(text, kTextBytes);
  std::string utf8;
  std::u16string wide;
  if (length == kTextBytes || !ce::GbkToUtf8(std::string_view(text, length), &utf8) || !ce::Utf8ToUtf16(utf8, &wide) ||
      wide.size() + 1 > kTextChars) {
    ce::DebugOutput("RemoteRequestProc: text request refused (not a terminated text of 72 characters)\r\n");
    return 0;
  }
  CParamSetter& setter = CParamSetter::GetInstance();
  if (request.item == kTextMonitorName) return setter.SetMonitorName(utf8);
  return setter.SetNetworkParam(request.item == kTextLan1Ip ? 1 : 2, 0, utf8);
}

int32_t Control(const RemoteRequest& request) {
  const int32_t command = ReadAt<int32_t>(request, 0);
  if (command == kCommandReboot) RebootDevice();
  if (command != kCommandStartRecord && command != kCommandStopRecord) return 1;
  uint32_t (*const current)() = g_CurrentNumber.load();
  if (!current) {
    ce::DebugOutput("RemoteRequestProc: recording command refused, no event record numbers\r\n");
    return 0;
  }
  AppDataPromulgator* distributor = AppDataPromulgator::GetInstance();
  CWaveRecorder& recorder = CWaveRecorder::GetInstance();
  if (command == kCommandStartRecord) {
    distributor->DistributeRecordState(static_cast<int32_t>(current()), 1);
    recorder.StartRecord(CWaveRecorder::kRemoteLength);
  } else {
    // The recorder advances the number itself when it ends the recording; advancing it here too
    // would skip a number.
    recorder.FinishRecord();
    distributor->DistributeRecordState(static_cast<int32_t>(current()), 0);
  }
  return 1;
}

int32_t ApplyGroup() {
  CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return 0;
  CParamSetter& setter = CParamSetter::GetInstance();
  const int32_t reloaded = store->ReloadGroupValues();
  SYSPARAM sys{};
  store->GetSysParam(&sys);
  const int32_t sysSet = setter.RemoteSetParam(sys);
  FIXPARAM fix{};
  store->GetFixParam(&fix);
  const int32_t fixSet = setter.RemoteSetParam(fix);
  ALARM_PARAM alarm{};
  store->GetAlarmParam(&alarm);
  const int32_t alarmSet = setter.RemoteSetParam(alarm);
  const int32_t reload = setter.NotifyAlarmReload();
  return reloaded && sysSet && fixSet && alarmSet && reload ? 1 : 0;
}

}  // namespace

void SetRemoteRecordPorts(const RemoteRecordPorts& ports) { g_CurrentNumber = ports.current; }

int32_t RemoteRequestProc(const RemoteRequest* request) {
  if (!request) return 0;
  switch (request->type) {
    case kRequestSetParam: return SetParam(*request);
    case kRequestSetText: return SetText(*request);
    case kRequestControl: return Control(*request);
    case kRequestApplyGroup: return ApplyGroup();
    default: return 1;
  }
}
