// The two objects that connect events to the alarm-relay output state: every SOE record just
// before it is written, and the COMTRADE write notifications the data center forwards.
#pragma once
#include <cstdint>

#include "core/data_center_interfaces.h"
#include "records/soe_record.h"

class CAlarmEventListener {
 public:
  static CAlarmEventListener* GetInstance();
  // Adds OnEventRecord to the SOE write listeners. 1.
  int Register();
  // Forwards the record's event type and begin flag to the alarm-output state.
  static void OnEventRecord(const SoeRecord* record);
};

class CAlarmOutputAdapter : public CDataEventSink {
 public:
  static CAlarmOutputAdapter* GetInstance();
  int OnRecordState(uint32_t number, int32_t state) override;
  int OnComtradeWriteBegin(int32_t kind) override;
  int OnComtradeWriteEnd(int32_t kind) override;
};
