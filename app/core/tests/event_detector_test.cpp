#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/event_detector.h"
#include "core/event_time.h"
#include "foundation/wire_conn_mgr.h"

namespace {

class FakeOutput : public IEventOutput {
 public:
  void DistributeQvvrReport(const QvvrReport& report) override { reports.push_back(report); }
  int ReportRecordState(int32_t state, bool advance) override {
    states.push_back(state * 10 + (advance ? 1 : 0));
    return 1;
  }
  void PutComtradeEvent(ComtradeEventRecord&& record) override { records.push_back(std::move(record)); }
  int IsMemoryEnough() override { return memory; }
  uint32_t GetRecordNumber() override { return 41; }

  std::vector<QvvrReport> reports;
  std::vector<int> states;  // state x 10 + advance
  std::vector<ComtradeEventRecord> records;
  int memory = 1;
};

constexpr float kNominalU = 100.0f;
constexpr float kNominalI = 10.0f;

// Feeds quarter values: L1 voltage (or current) from a list, every other phase nominal.
class EventDetectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Wiring.InitMode(4, 1);
    DetectionParams params;
    params.nominalU = kNominalU;
    params.nominalI = kNominalI;
    params.intr = 0.1f;
    params.dip = 0.9f;
    params.swell = 1.1f;
    params.overCurrent = 1.2f;
    m_Detector.SetParams(params);
    m_Detector.SetEventReportsEnabled(true);
    m_Live.assign(kLiveWaveSize, 0);
    m_Base = {2026, 6, 0, 15, 12, 0, 0, 0};
  }

  // Values per quarter; the list is padded with nominal values to whole blocks.
  void FeedVoltage(std::vector<float> l1) { Feed(l1, {}); }
  void FeedCurrent(std::vector<float> i1) { Feed({}, i1); }
  void Nominal(int quarters) { Feed(std::vector<float>(quarters, kNominalU), {}); }

  void Feed(std::vector<float> u1, std::vector<float> i1) {
    const size_t n = std::max(u1.size(), i1.size());
    u1.resize(n, kNominalU);
    i1.resize(n, kNominalI);
    for (size_t at = 0; at < n; at += 4) {
      DetectionBlock block;
      for (int q = 0; q < 4; ++q) {
        const size_t k = at + q;
        for (int p = 0; p < 3; ++p) {
          block.u[p][q] = p == 0 && k < n ? u1[k] : (p == 0 ? kNominalU : m_OtherPhases);
          block.i[p][q] = p == 0 && k < n ? i1[k] : kNominalI;
        }
      }
      // Each channel's live values carry the block number and the channel.
      for (int c = 0; c < 6; ++c) {
        for (int j = 0; j < 256; ++j) m_Live[c * 256 + j] = static_cast<int16_t>(m_Blocks * 10 + c);
      }
      block.liveWave = m_Live.data();
      block.previousTime = BlockTime(m_Blocks - 1);
      block.latestTime = BlockTime(m_Blocks);
      m_Detector.Detect(block);
      for (int c = 0; c < 6; ++c) {
        for (int j = 0; j < 64; ++j) m_Live[1536 + c * 64 + j] = static_cast<int16_t>(m_Blocks * 10 + c);
      }
      ++m_Blocks;
    }
  }

  SYSTEMTIME BlockTime(int block) const {
    SYSTEMTIME t = m_Base;
    AddMilliseconds(&t, 40LL * (block + 100));
    return t;
  }

  FakeOutput m_Output;
  CWireConnMgr m_Wiring;
  CEventDetector m_Detector{&m_Output, &m_Wiring};
  std::vector<int16_t> m_Live;
  SYSTEMTIME m_Base{};
  int m_Blocks = 0;
  float m_OtherPhases = kNominalU;
};

TEST_F(EventDetectorTest, DipOf100msGivesReportPairAndRecord) {
  Nominal(8);
  FeedVoltage({100, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40});
  Nominal(16);
  ASSERT_EQ(m_Output.reports.size(), 2u);
  const QvvrReport& begin = m_Output.reports[0];
  const QvvrReport& end = m_Output.reports[1];
  EXPECT_EQ(begin.kind, 2u);
  EXPECT_EQ(begin.beginEnd, 0);
  EXPECT_EQ(end.kind, 2u);
  EXPECT_EQ(end.beginEnd, 1);
  EXPECT_FLOAT_EQ(end.magnitude, 40.0f);
  EXPECT_FLOAT_EQ(end.duration, 0.1f);
  EXPECT_EQ(m_Output.states, (std::vector<int>{10, 1}));

  ASSERT_EQ(m_Output.records.size(), 1u);
  const ComtradeEventRecord& r = m_Output.records[0];
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.recordNumber, 41);
  EXPECT_EQ(r.pre, 4);
  EXPECT_EQ(r.post, 4);
  EXPECT_EQ(r.slotTotal, 4 + 10 + 2 + 4);
  for (int s = 0; s < r.slotTotal; ++s) {
    EXPECT_EQ(r.rms[0][0][s], s >= 4 && s < 14 ? 40.0f : 100.0f) << s;
  }
  // The trigger was quarter 1 of block 2: its waveform slot is quarter 0 of that block.
  EXPECT_EQ(r.wave[0][0][4 * kSlotSamples], 2 * 10 + 0);
  EXPECT_EQ(r.wave[1][2][4 * kSlotSamples], 2 * 10 + 5);
  EXPECT_EQ(r.wave[0][0][3 * kSlotSamples], 1 * 10 + 0);  // the kept tail of block 1
  SYSTEMTIME first = r.triggerTime;
  AddMilliseconds(&first, -40);
  EXPECT_EQ(std::memcmp(&first, &r.firstSampleTime, sizeof first), 0);
  EXPECT_EQ(std::memcmp(&r.triggerTime, &begin.time, sizeof begin.time), 0);
}

TEST_F(EventDetectorTest, DipDeepeningIntoInterruptionIsReportedOnceAsInterruption) {
  Nominal(4);
  FeedVoltage({40, 40, 5, 5, 5, 5, 40});
  Nominal(16);
  ASSERT_EQ(m_Output.reports.size(), 2u);
  EXPECT_EQ(m_Output.reports[0].kind, 3u);
  EXPECT_EQ(m_Output.reports[1].kind, 3u);
  EXPECT_FLOAT_EQ(m_Output.reports[1].magnitude, 5.0f);
  EXPECT_FLOAT_EQ(m_Output.reports[1].duration, 0.07f);
  ASSERT_EQ(m_Output.records.size(), 1u);
  EXPECT_EQ(m_Output.records[0].kind, 3);
}

TEST_F(EventDetectorTest, DipBeginWaitsForTheFourthValue) {
  Nominal(4);
  FeedVoltage({100, 50, 50, 50});
  EXPECT_TRUE(m_Output.reports.empty());
  FeedVoltage({50});
  ASSERT_EQ(m_Output.reports.size(), 1u);
  EXPECT_EQ(m_Output.reports[0].kind, 2u);
}

TEST_F(EventDetectorTest, SwellReportsAtOnceWithItsMaximum) {
  Nominal(4);
  FeedVoltage({115, 115, 115, 115});
  ASSERT_EQ(m_Output.reports.size(), 1u);
  EXPECT_EQ(m_Output.reports[0].kind, 1u);
  FeedVoltage({115, 100, 115, 115});  // one normal value between abnormal ones
  Nominal(16);
  ASSERT_EQ(m_Output.reports.size(), 2u);
  EXPECT_FLOAT_EQ(m_Output.reports[1].magnitude, 115.0f);
  EXPECT_FLOAT_EQ(m_Output.reports[1].duration, 0.08f);
  // The begin report carries this event's start time (block 1, quarter 0: block 0's stamp).
  ASSERT_EQ(m_Output.records.size(), 1u);
  const SYSTEMTIME start = BlockTime(0);
  EXPECT_EQ(std::memcmp(&m_Output.reports[0].time, &start, sizeof start), 0);
  EXPECT_EQ(std::memcmp(&m_Output.records[0].triggerTime, &start, sizeof start), 0);
  SYSTEMTIME end = start;
  AddMilliseconds(&end, 80);
  EXPECT_EQ(std::memcmp(&m_Output.reports[1].time, &end, sizeof end), 0);
}

TEST_F(EventDetectorTest, InterruptionBeforeAnyEarlierEventIsRecorded) {
  std::vector<float> values(200, 2.0f);  // 2 s at 0.02 of nominal
  FeedVoltage(values);
  Nominal(16);
  ASSERT_EQ(m_Output.reports.size(), 2u);
  EXPECT_EQ(m_Output.reports[0].kind, 3u);
  EXPECT_FLOAT_EQ(m_Output.reports[1].duration, 2.0f);
  ASSERT_EQ(m_Output.records.size(), 1u);
}

struct LongEventRow {
  const char* name;
  float level;  // L1 in percent of nominal, plus a ripple of up to 1.5
  int quarters;
  uint32_t kind;
  float magnitude;
};

// Events longer than the event window and the long history together: the duration and end time
// follow every value; the record keeps the window's first and latest slots and the long history
// the first 6000 values of the middle.
TEST_F(EventDetectorTest, LongEventsKeepTheirWholeDuration) {
  const LongEventRow rows[] = {{"swell of 62 s", 115, 6200, kEventSwell, 116.5f},
                               {"dip of 70 s", 50, 7000, kEventDip, 50},
                               {"interruption of 3 min", 2, 18000, kEventInterruption, 2}};
  for (const LongEventRow& row : rows) {
    SCOPED_TRACE(row.name);
    m_Output = FakeOutput();
    std::vector<float> values(row.quarters);
    for (int k = 0; k < row.quarters; ++k) values[k] = row.level + 0.5f * static_cast<float>(k % 4);
    Nominal(8);
    FeedVoltage(values);
    Nominal(16);
    ASSERT_EQ(m_Output.reports.size(), 2u);
    const QvvrReport& end = m_Output.reports[1];
    EXPECT_EQ(end.kind, row.kind);
    EXPECT_FLOAT_EQ(end.duration, row.quarters / 100.0f);
    EXPECT_FLOAT_EQ(end.magnitude, row.magnitude);
    SYSTEMTIME endTime = m_Output.reports[0].time;
    AddMilliseconds(&endTime, 10LL * row.quarters);
    EXPECT_EQ(std::memcmp(&end.time, &endTime, sizeof endTime), 0);

    ASSERT_EQ(m_Output.records.size(), 1u);
    const ComtradeEventRecord& r = m_Output.records[0];
    const int pre = r.pre, post = r.post;
    // Every value of the event (with its two normal ones) is in a slot or in the middle.
    EXPECT_EQ(r.slotTotal + r.longCount, pre + row.quarters + 2 + post);
    // The window's first slots and latest slots: the event's first and last values.
    EXPECT_EQ(r.rms[0][0][pre], values[0]);
    EXPECT_EQ(r.rms[0][0][r.slotTotal - post - 3], values.back());
    EXPECT_EQ(r.rms[0][0][r.slotTotal - post - 1], kNominalU);
    // The middle begins where the window's first part ends.
    const int middle = r.slotTotal - post - 10 - pre;
    EXPECT_TRUE(std::equal(r.longRms[0][0].begin(), r.longRms[0][0].end(), values.begin() + middle));
  }
}

TEST_F(EventDetectorTest, FirstDipWithReportsDisabledIsIgnored) {
  m_Detector.SetEventReportsEnabled(false);
  Nominal(4);
  FeedVoltage({50});
  Nominal(16);
  EXPECT_TRUE(m_Output.records.empty());
  FeedVoltage({50, 50, 50, 50});
  Nominal(16);
  EXPECT_EQ(m_Output.records.size(), 1u);
}

TEST_F(EventDetectorTest, SinglePhaseWiringIgnoresUnmeasuredPhases) {
  m_Wiring.InitMode(1, 1);
  m_OtherPhases = 20.0f;  // far below the dip threshold, but not measured
  Nominal(8);
  EXPECT_TRUE(m_Output.records.empty());
  FeedVoltage({60, 60, 60, 60, 60});
  Nominal(16);
  ASSERT_EQ(m_Output.records.size(), 1u);
  const ComtradeEventRecord& r = m_Output.records[0];
  EXPECT_FLOAT_EQ(r.min, 60.0f);
  EXPECT_FLOAT_EQ(r.max, 100.0f);
  for (int s = 0; s < r.slotTotal; ++s) {
    EXPECT_EQ(r.rms[0][1][s], 0.0f);
    EXPECT_EQ(r.wave[0][2][s * kSlotSamples], 0);
  }
}

TEST_F(EventDetectorTest, OverCurrentGivesRecordWithoutReports) {
  Nominal(4);
  FeedCurrent({15, 15, 15});
  Nominal(20);
  EXPECT_TRUE(m_Output.reports.empty());
  ASSERT_EQ(m_Output.records.size(), 1u);
  EXPECT_EQ(m_Output.records[0].kind, 4);
  EXPECT_EQ(m_Output.records[0].recordNumber, 0);
  EXPECT_EQ(m_Output.records[0].rms[1][0][4], 15.0f);
}

TEST_F(EventDetectorTest, LongOverCurrentCountsItsMiddle) {
  Nominal(4);
  std::vector<float> values(500);
  for (size_t k = 0; k < values.size(); ++k) values[k] = 15.0f + static_cast<float>(k) / 100.0f;
  FeedCurrent(values);
  Nominal(20);
  ASSERT_EQ(m_Output.records.size(), 1u);
  const ComtradeEventRecord& r = m_Output.records[0];
  EXPECT_EQ(r.slotTotal + r.longCount, r.pre + 500 + 2 + r.post);
  // The middle lies between the window's first part and its latest slots.
  const int head = r.slotTotal - r.post - kEventTailSlots;
  EXPECT_EQ(r.rms[1][0][head - 1], values[head - 1 - r.pre]);
  EXPECT_EQ(r.rms[1][0][head], values[head - r.pre + r.longCount]);
  EXPECT_EQ(r.rms[1][0][r.slotTotal - r.post - 3], values.back());
}

struct SummaryRow {
  int kind;
  int phase;
  float max, min, mean;
};

TEST_F(EventDetectorTest, CurrentEventSummaryFollowsItsLastSlot) {
  m_Wiring.InitMode(1, 1);                           // L2 and L3 unmeasured: zero histories
  EXPECT_EQ(m_Detector.SummariseCurrentEvent(), 0);  // no event yet
  Nominal(8);
  FeedCurrent({15, 20, 31, 10, 10});
  Nominal(16);
  ASSERT_EQ(m_Output.records.size(), 1u);
  // 4 pre-trigger, 3 over-current, 2 normal and 4 post-trigger slots.
  const int n = m_Detector.GetSlotTotal(1);
  ASSERT_EQ(n, 13);
  ASSERT_EQ(m_Detector.SummariseCurrentEvent(), 1);
  const SummaryRow rows[] = {{1, 0, 31, 10, 166.0f / 13}, {1, 1, 0, 0, 0}, {0, 0, 100, 100, 100}, {0, 2, 0, 0, 0}};
  for (const SummaryRow& row : rows) {
    const std::vector<float>& rms = m_Detector.GetEventRms(1, row.kind, row.phase);
    EXPECT_EQ(rms[n], row.max) << row.kind << row.phase;
    EXPECT_EQ(rms[n + 1], row.min) << row.kind << row.phase;
    EXPECT_FLOAT_EQ(rms[n + 2], row.mean) << row.kind << row.phase;
  }
  // The event's own slots are untouched.
  EXPECT_TRUE(std::equal(m_Output.records[0].rms[1][0].begin(), m_Output.records[0].rms[1][0].begin() + n,
                         m_Detector.GetEventRms(1, 1, 0).begin()));
}

TEST_F(EventDetectorTest, LowMemoryAtTheEndStillLetsTheNextBeginThrough) {
  Nominal(4);
  m_Output.memory = 0;
  FeedVoltage({115, 115});
  Nominal(16);
  EXPECT_TRUE(m_Output.records.empty());
  ASSERT_EQ(m_Output.reports.size(), 1u);
  m_Output.memory = 1;
  FeedVoltage({115, 115});
  Nominal(16);
  ASSERT_EQ(m_Output.reports.size(), 3u);
  EXPECT_EQ(m_Output.reports[1].beginEnd, 0);
  EXPECT_EQ(m_Output.reports[2].beginEnd, 1);
}

TEST_F(EventDetectorTest, OutOfRangeTriggerLengthsStayWithinTheHistories) {
  DetectionParams params = m_Detector.GetParams();
  params.pre = 1000;
  params.post = 1000;
  m_Detector.SetParams(params);
  EXPECT_EQ(m_Detector.GetParams().pre, 40);
  EXPECT_EQ(m_Detector.GetParams().post, 321 - 201 - 40);
  std::vector<float> values(400, 50.0f);  // longer than the window: the middle goes long
  Nominal(44);
  FeedVoltage(values);
  Nominal(200);
  ASSERT_EQ(m_Output.records.size(), 1u);
  const ComtradeEventRecord& r = m_Output.records[0];
  EXPECT_EQ(r.slotTotal, kEventSlots);
  EXPECT_GT(r.longCount, 0);
  ASSERT_EQ(m_Output.reports.size(), 2u);
  EXPECT_FLOAT_EQ(m_Output.reports[1].duration, 4.0f);

  params.pre = -5;
  params.post = -5;
  m_Detector.SetParams(params);
  EXPECT_EQ(m_Detector.GetParams().pre, 1);
  EXPECT_EQ(m_Detector.GetParams().post, 0);
}

}  // namespace
