#include <gtest/gtest.h>

#include <vector>

#include <board/panel.h>

#include "core/frequency_limits.h"
#include "temp_device_dir.h"
#include "foundation/wire_conn_mgr.h"

namespace {

class RecordingQueue : public ISoeQueue {
 public:
  void PutSoeEvent(const SoeRecord& record) override { records.push_back(record); }
  void SignalSoeEvent() override { ++signals; }
  std::vector<SoeRecord> records;
  int signals = 0;
};

bool Lamp1() { return board::Lamps().Line(8 + kFrequencyLamp); }

class FrequencyLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Device.StorageCard();
    board::ResetDevices();
  }
  // type x 10 + begin, per queued record
  std::vector<int> Log() const {
    std::vector<int> out;
    for (const SoeRecord& r : m_Queue.records) out.push_back(r.type * 10 + r.begin);
    return out;
  }

  TempDeviceDir m_Device;
  RecordingQueue m_Queue;
  std::vector<SoeRecord> m_Distributed;
  CFrequencyLimits m_Limits{&m_Queue, [this](const SoeRecord& r) { m_Distributed.push_back(r); }};
  SYSTEMTIME m_Time{2026, 6, 1, 15, 8, 0, 0, 0};
};

TEST_F(FrequencyLimitsTest, StepAboveAndBack) {
  m_Limits.Check(50.0f, 50.2f, 49.8f, m_Time);
  EXPECT_TRUE(m_Queue.records.empty());
  m_Limits.Check(50.5f, 50.2f, 49.8f, m_Time);
  m_Limits.Check(50.6f, 50.2f, 49.8f, m_Time);
  EXPECT_TRUE(Lamp1());
  m_Limits.Check(50.0f, 50.2f, 49.8f, m_Time);
  EXPECT_FALSE(Lamp1());
  EXPECT_EQ(Log(), (std::vector<int>{11, 10}));
  EXPECT_EQ(m_Queue.signals, 2);
  ASSERT_EQ(m_Distributed.size(), 2u);
  EXPECT_EQ(m_Distributed[0].value, 50.5f);
  EXPECT_EQ(m_Distributed[1].value, 50.0f);
  EXPECT_EQ(m_Distributed[0].phase, 0);
  EXPECT_EQ(m_Distributed[0].harmOrder, 0);
  EXPECT_EQ(m_Distributed[0].time.wHour, 8);
}

TEST_F(FrequencyLimitsTest, CrossingsStraightThroughTheBandKeepTheLampOn) {
  m_Limits.Check(50.5f, 50.2f, 49.8f, m_Time);
  m_Limits.Check(49.5f, 50.2f, 49.8f, m_Time);  // over ends, under begins
  EXPECT_TRUE(Lamp1());
  m_Limits.Check(50.5f, 50.2f, 49.8f, m_Time);  // over begins, under ends
  EXPECT_TRUE(Lamp1());
  EXPECT_TRUE(m_Limits.IsActive(kSoeOverFrequency));
  EXPECT_FALSE(m_Limits.IsActive(kSoeUnderFrequency));
  EXPECT_EQ(Log(), (std::vector<int>{11, 10, 21, 11, 20}));
}

}  // namespace
