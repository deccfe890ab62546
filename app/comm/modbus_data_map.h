// The data map of the Modbus channel: what Pellan's requests read of the channel's image.
//   FC4 value i: value i of block 0 as its float bits (values 0..1263; frequency at 38).
//   FC1 coil k: 1 when state entry k is not 0 (k < 121), else 0.
//   FC2 record i: event i of the last 50, oldest first (layout in modbus_data_map.cpp).
// Pellan's server thread (one) reads; the channel's producers add events with TakeEvents and
// hand each completed real-time block over with TakeValues.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "Pellan.h"
#include "comm/latest_copy.h"
#include "comm/protocol_plugin.h"
#include "records/soe_record.h"

class CModbusDataMap final : public pellan::IMbDataSource {
 public:
  static constexpr size_t kHistory = 50;

  // The image read by the requests; set before the server starts, cleared after it stopped.
  // The values read 0 until the image's first block is taken.
  void SetImage(ICommunicationData* image);
  // Moves the image's queued events into the history (the oldest beyond 50 go) and sets the
  // state entry of each to its begin flag.
  void TakeEvents();
  // Copies block 0 of the image as the values the requests read; called by the block's writer
  // once the block is complete, so a request never sees a block being filled.
  void TakeValues();

  int GetSoeCount() override;
  int GetSoeRecord(int index, unsigned char* record) override;
  int GetBit(int address, unsigned char* bit) override;
  // Consecutive indexes (the values of one request) are read from one copy: the newest copy
  // is taken when a read does not follow the previous one.
  int GetValue(int index, uint32_t* value) override;

 private:
  std::atomic<ICommunicationData*> m_Image{nullptr};
  std::mutex m_Lock;  // the history, held for one copy
  std::deque<SoeRecord> m_History;
  LatestCopy<std::array<float, kImageBlockValues>> m_Values;  // a run of reads holds one
  int m_NextIndex = -1;                                       // the server thread's
};
