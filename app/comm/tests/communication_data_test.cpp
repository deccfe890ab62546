// The data image: what InitData puts there, the queue limits, the event points, the bounds of
// every indexed accessor and the storage the time value shares with the flags.
#include "comm/communication_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ce/debug.h"
#include "ce/text.h"
#include "foundation/param_mgr.h"
#include "foundation/setting_group_mgr.h"

namespace {

class CommunicationDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, CParamMgr::GetInstance());
    m_OldSink = ce::SetDebugSink([this](std::string_view line) { m_Lines.emplace_back(line); });
    ASSERT_EQ(1, m_Image.InitData());
  }
  void TearDown() override { ce::SetDebugSink(m_OldSink); }

  CommunicationData m_Image;
  std::vector<std::string> m_Lines;
  ce::DebugSink m_OldSink;
};

TEST_F(CommunicationDataTest, InitDataFillsStateIdentityAndHeaders) {
  EXPECT_EQ(std::vector<std::string>{"[IEC61850] CommunicationData::InitData() \r\n"}, m_Lines);
  WIRECONNPARAM wiring{};
  CParamMgr::GetInstance()->GetWireConnParam(&wiring);
  uint32_t state = 99;
  ASSERT_EQ(1, m_Image.GetStateValue(116, &state));
  EXPECT_EQ(static_cast<uint32_t>(wiring.PhyConnect), state);
  uint8_t flag = 0;
  ASSERT_EQ(1, m_Image.GetFlag(0, &flag));
  EXPECT_EQ(1, flag);

  // Slot 0 (corpName) holds the GBK form of the configured text; slot 8 the monitor id.
  LLN0PARAM lln0;
  CParamMgr::GetInstance()->GetLln0Param(&lln0);
  std::string gbk;
  ASSERT_TRUE(ce::Utf8ToGbk(lln0.corpName, &gbk));
  char text[256];
  ASSERT_EQ(1, m_Image.GetIdentityString(0, text, sizeof text));
  EXPECT_EQ(gbk, text);
  ASSERT_EQ(1, m_Image.GetIdentityString(8, text, sizeof text));
  EXPECT_EQ(lln0.monitorID, text);

  for (int which : {0, 1}) {
    BlockHeader header{};
    SYSTEMTIME time{1, 1, 1, 1, 1, 1, 1, 1};
    m_Image.GetBlockHeader(which, &header, &time);
    EXPECT_EQ(13, header.type);
    EXPECT_EQ(0, header.quality);
    EXPECT_EQ(0, time.wYear);
  }
  SoeRecord record;
  EXPECT_EQ(0, m_Image.GetSoeEvent(&record));
  QvvrReport report;
  EXPECT_EQ(0, m_Image.GetQvvrReport(&report));
  EXPECT_EQ(0, m_Image.GetUpdateFlag1());
  EXPECT_EQ(0, m_Image.GetUpdateFlag2());
}

TEST_F(CommunicationDataTest, QueuesHoldTheirCapacityInOrder) {
  for (int i = 0; i < 72; ++i) {
    SoeRecord record;
    record.type = i;
    ASSERT_EQ(1, m_Image.PutSoeEvent(&record)) << i;
  }
  SoeRecord extra;
  EXPECT_EQ(0, m_Image.PutSoeEvent(&extra));
  SoeRecord out;
  ASSERT_EQ(1, m_Image.GetSoeEvent(&out));
  EXPECT_EQ(0, out.type);
  EXPECT_EQ(1, m_Image.PutSoeEvent(&extra));
  ASSERT_EQ(1, m_Image.GetSoeEvent(&out));
  EXPECT_EQ(1, out.type);
  EXPECT_EQ(1, m_Image.ClearSoeEvents());
  EXPECT_EQ(0, m_Image.GetSoeEvent(&out));

  for (int i = 0; i < 24; ++i) {
    QvvrReport report;
    report.kind = static_cast<uint32_t>(i);
    ASSERT_EQ(1, m_Image.PutQvvrReport(&report)) << i;
  }
  QvvrReport report;
  EXPECT_EQ(0, m_Image.PutQvvrReport(&report));
  for (uint32_t i = 0; i < 24; ++i) {
    ASSERT_EQ(1, m_Image.GetQvvrReport(&report));
    EXPECT_EQ(i, report.kind);
  }
  EXPECT_EQ(0, m_Image.GetQvvrReport(&report));
}

TEST_F(CommunicationDataTest, EventPoints) {
  struct Case {
    int32_t type;
    int32_t order;
    int32_t point;
  };
  const Case cases[] = {{1, -1, 0},   {21, -1, 6},   {7, -1, 7},    {13, 2, 9},    {13, 50, 57},  {14, 2, 58},
                        {14, 3, 59},  {14, 50, 106}, {20, -1, 112}, {25, -1, 114}, {26, -1, 115}, {29, -1, 119},
                        {23, -1, -1}, {8, -1, -1},   {0, -1, -1},   {13, -1, -1},  {13, 1, -1},   {14, 51, -1}};
  for (const Case& c : cases) {
    SoeRecord record;
    record.type = c.type;
    record.harmOrder = c.order;
    EXPECT_EQ(c.point, m_Image.GetSoeIndex(&record)) << "type " << c.type << " order " << c.order;
  }
}

TEST_F(CommunicationDataTest, IndexedAccessorsRefuseOutOfRange) {
  uint32_t state = 0;
  EXPECT_EQ(0, m_Image.SetStateValue(121, 5));
  EXPECT_EQ(0, m_Image.SetStateValue(-1, 5));
  EXPECT_EQ(1, m_Image.SetStateValue(120, 0x42C80000));
  ASSERT_EQ(1, m_Image.GetStateValue(120, &state));
  EXPECT_EQ(0x42C80000u, state);

  float value = 0;
  m_Lines.clear();
  EXPECT_EQ(0, m_Image.GetArrayData(5, 0, &value));
  EXPECT_EQ(std::vector<std::string>{"[IEC61850] CommunicationData::GetArrayData() -> updt noe right! \r\n"}, m_Lines);
  m_Lines.clear();
  EXPECT_EQ(0, m_Image.GetArrayData(0, 1451, &value));
  EXPECT_EQ(0, m_Image.SetArrayData(4, 1451, 1.0f));
  EXPECT_TRUE(m_Lines.empty());
  EXPECT_EQ(1, m_Image.SetArrayData(4, 1450, 2.5f));
  ASSERT_EQ(1, m_Image.GetArrayData(4, 1450, &value));
  EXPECT_EQ(2.5f, value);
  EXPECT_EQ(2.5f, m_Image.GetArrayBlock(4)[1450]);
  EXPECT_EQ(nullptr, m_Image.GetArrayBlock(-1));
  EXPECT_EQ(nullptr, m_Image.GetArrayBlock(5));

  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(0, m_Image.SetRecordState(4, bytes, 5));
  EXPECT_EQ(0, m_Image.SetRecordState(9, bytes, 0));
  EXPECT_EQ(1, m_Image.SetRecordState(4, bytes, 4));
  uint8_t out[8] = {};
  ASSERT_EQ(1, m_Image.GetRecordState(0, out, 8));
  EXPECT_EQ(0, std::memcmp(out + 4, bytes, 4));

  uint8_t flag = 0;
  EXPECT_EQ(0, m_Image.SetFlag(20, 1));
  EXPECT_EQ(0, m_Image.GetFlag(20, &flag));

  ChangedIndexList indexes{};
  indexes.count = 1;
  indexes.entries[0] = 33;
  ChangedPairList pairs{};
  m_Image.SetGroupChangedLists(0, &indexes, &pairs);
  m_Image.SetGroupChangedLists(5, &indexes, &pairs);
  for (int32_t group = 1; group <= 4; ++group) {
    ChangedIndexList read{};
    read.count = -1;
    m_Image.GetGroupChangedLists(group, &read, &pairs);
    EXPECT_EQ(0, read.count) << group;
  }
}

TEST_F(CommunicationDataTest, IdentityStrings) {
  EXPECT_EQ(0, m_Image.SetIdentityString(15, "x"));
  ASSERT_EQ(1, m_Image.SetIdentityString(3, "110kV"));
  char buffer[6];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(0, m_Image.GetIdentityString(3, buffer, 5));
  EXPECT_EQ(std::string(5, '\0'), std::string(buffer, 5));
  EXPECT_EQ('x', buffer[5]);
  ASSERT_EQ(1, m_Image.GetIdentityString(3, buffer, 6));
  EXPECT_STREQ("110kV", buffer);

  // 255 bytes fit with the terminator; 256 leave the slot empty.
  const std::string fits(255, 'a');
  ASSERT_EQ(1, m_Image.SetIdentityString(3, fits.c_str()));
  char big[300];
  ASSERT_EQ(1, m_Image.GetIdentityString(3, big, sizeof big));
  EXPECT_EQ(fits, big);
  const std::string tooLong(256, 'b');
  ASSERT_EQ(1, m_Image.SetIdentityString(3, tooLong.c_str()));
  ASSERT_EQ(1, m_Image.GetIdentityString(3, big, sizeof big));
  EXPECT_STREQ("", big);
}

TEST_F(CommunicationDataTest, TimeValueSharesTheFlagsFourToNineteen) {
  const SYSTEMTIME time{0x1234, 5, 0, 17, 6, 7, 8, 9};
  ASSERT_EQ(1, m_Image.SetTimeStamp(time));
  uint8_t flag = 0;
  ASSERT_EQ(1, m_Image.GetFlag(4, &flag));
  EXPECT_EQ(0x34, flag);
  ASSERT_EQ(1, m_Image.GetFlag(5, &flag));
  EXPECT_EQ(0x12, flag);
  ASSERT_EQ(1, m_Image.SetFlag(19, 0x03));
  SYSTEMTIME read{};
  ASSERT_EQ(1, m_Image.GetTimeStamp(&read));
  EXPECT_EQ(0x0309, read.wMilliseconds);
  ASSERT_EQ(1, m_Image.GetFlag(0, &flag));
  EXPECT_EQ(1, flag);
}

TEST_F(CommunicationDataTest, HeadersRealTimeAndStatistics) {
  const SYSTEMTIME t0{2024, 1, 0, 2, 3, 4, 5, 0};
  const SYSTEMTIME t3{2025, 1, 0, 2, 3, 4, 5, 0};
  m_Image.SetBlockHeader(0, BlockHeader{13, 0x40, 0}, t0);
  BlockHeader header{};
  SYSTEMTIME time{};
  m_Image.GetBlockHeader(0, &header, &time);
  EXPECT_EQ(0x40, header.quality);
  EXPECT_EQ(2024, time.wYear);
  m_Image.GetBlockHeader(1, &header, &time);
  EXPECT_EQ(0, header.quality);
  m_Image.SetBlockHeader(3, BlockHeader{13, 0x40, 0}, t3);
  m_Image.GetBlockHeader(1, &header, &time);
  EXPECT_EQ(0x40, header.quality);
  EXPECT_EQ(2025, time.wYear);
}

TEST_F(CommunicationDataTest, SettingGroupSlotsForwardAndRefuseBadValues) {
  const CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  ASSERT_NE(nullptr, groups);
  EXPECT_EQ(groups->GetGroupNum(), m_Image.GetSettingGroupCount());
  EXPECT_EQ(groups->GetActiveGroup(), m_Image.GetActiveSettingGroup());
  EXPECT_FLOAT_EQ(groups->GetValue("PtRatio"), m_Image.GetActiveSetting(u"PtRatio"));
  EXPECT_FLOAT_EQ(-0.1f, m_Image.GetActiveSetting(u"NoSuchKey"));
  EXPECT_EQ(0, m_Image.SetActiveSetting(u"NoSuchKey", 1.0f));
  EXPECT_EQ(0, m_Image.SetActiveSetting(u"H3VLmt", 1000.0f));
  EXPECT_EQ(1, m_Image.SetActiveSetting(u"H3VLmt", 3.5f));
  EXPECT_FLOAT_EQ(3.5f, m_Image.GetActiveSetting(u"H3VLmt"));
  m_Image.SetEditSettingGroup(2);
  EXPECT_EQ(2, m_Image.GetEditSettingGroup());
}

}  // namespace
