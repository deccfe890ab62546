#include "core/alarm_output_listeners.h"

#include "core/alarm_output_state.h"
#include "recording/soe_data.h"

CAlarmEventListener* CAlarmEventListener::GetInstance() {
  static CAlarmEventListener instance;
  return &instance;
}

int CAlarmEventListener::Register() {
  AddSoeWriteListener(&CAlarmEventListener::OnEventRecord);
  return 1;
}

void CAlarmEventListener::OnEventRecord(const SoeRecord* record) {
  CAlarmOutputState::GetInstance()->OnEvent(record->type, record->begin);
}

CAlarmOutputAdapter* CAlarmOutputAdapter::GetInstance() {
  static CAlarmOutputAdapter instance;
  return &instance;
}

int CAlarmOutputAdapter::OnRecordState(uint32_t, int32_t) { return 1; }

int CAlarmOutputAdapter::OnComtradeWriteBegin(int32_t kind) {
  return CAlarmOutputState::GetInstance()->OnRecordEvent(kind - 1, 1);
}

int CAlarmOutputAdapter::OnComtradeWriteEnd(int32_t kind) {
  return CAlarmOutputState::GetInstance()->OnRecordEvent(kind - 1, 0);
}
