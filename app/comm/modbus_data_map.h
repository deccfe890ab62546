// The data map of the Modbus channel: what Pellan's requests read of the channel's image.
//   FC4 value i: value i of block 0 as its float bits (values 0..1263; frequency at 38).
//   FC1 coil k: 1 when state entry k is not 0 (k < 121), else 0.
//   FC2 record i: event i of the last 50, oldest first (layout in modbus_data_map.cpp).
// Pellan's server thread reads; the channel's producers add events with TakeEvents.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "Pellan.h"
#include "protocol_plugin.h"
#include "records/soe_record.h"

class CModbusDataMap final : public pellan::IMbDataSource {
 public:
  static constexpr size_t kHistory = 50;

  // The image read by the requests; set before the server starts, cleared after it stopped.
  void SetImage(ICommunicationData* image) { m_Image = image; }
  // Moves the image's queued events into the history (the oldest beyond 50 go) and sets the
  // state entry of each to its begin flag.
  void TakeEvents();

  int GetSoeCount() override;
  int GetSoeRecord(int index, unsigned char* record) override;
  int GetBit(int address, unsigned char* bit) override;
  int GetValue(int index, uint32_t* value) override;

 private:
  std::atomic<ICommunicationData*> m_Image{nullptr};
  std::mutex m_Lock;  // the history, held for one copy
  std::deque<SoeRecord> m_History;
};
