// What the record classes put into their main collections, and what they read back.
#include <cstring>
#include <vector>

#include "OpenPool.h"
#include "RecordContainer.h"
#include "RecordDataSource.h"
#include "RecordMonitorSettings.h"
#include "RecordObservation.h"

namespace {

class Records : public OpenPool {
 protected:
  PQDIF_R_General* General(INT4 kind) {
    PQDIF_R_General* r = m_Pool->GetRecordObject(kind);
    r->SetMainCollection(Collection());
    return r;
  }
  static std::vector<GUID> Tags(PQDIF_E_Collection* c) {
    std::vector<GUID> tags;
    for (INT4 i = 0; i < c->GetCount(); ++i) tags.push_back(c->GetAt(i)->GetTag());
    return tags;
  }
  static void ExpectTags(PQDIF_E_Collection* c, std::initializer_list<GUID> want) {
    const std::vector<GUID> got = Tags(c);
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (const GUID& g : want) EXPECT_TRUE(IsGuidEqual(got[i++], g)) << "child " << i - 1;
  }
};

TEST_F(Records, ContainerTagsFollowTheUnsetMarkers) {
  PQDIF_R_General* r = General(kRecordContainer);
  PQDIFContainerInfo info;
  std::strcpy(info.fileName, kPqdifUnsetText);
  std::strcpy(info.title, kPqdifUnsetText);
  info.timesSaved = 1;
  ASSERT_TRUE(PQDIF_R_Container(*r).SetInfo(&info));
  ExpectTags(r->GetMainCollection(), {tagVersionInfo, tagCreation, tagLanguage, tagLastSaved, tagTimesSaved,
                                      tagCompressionAlgorithmID, tagCompressionStyleID});
  UINT4 style = 0, algorithm = 0;
  EXPECT_TRUE(PQDIF_R_Container(*r).GetCompression(&style, &algorithm));
  EXPECT_EQ(style, 2u);
  EXPECT_EQ(algorithm, 1u);

  PQDIF_R_General* r0 = General(kRecordContainer);
  info.timesSaved = 0;
  std::strcpy(info.fileName, "x");
  ASSERT_TRUE(PQDIF_R_Container(*r0).SetInfo(&info));
  EXPECT_EQ(r0->GetMainCollection()->GetCount(), 7);  // file name in, times saved out
  PQDIFContainerInfo update = info;
  std::strcpy(update.language, "English");
  update.creation = {1, 2.0};
  EXPECT_FALSE(PQDIF_R_Container(*r0).UpdateInfo(&update));  // no times-saved element
  PQDIFContainerInfo back;
  std::strcpy(back.title, "keep");
  EXPECT_FALSE(PQDIF_R_Container(*r0).GetInfo(&back));
  EXPECT_STREQ(back.language, "English");
  EXPECT_EQ(back.creation.day, 1u);
  EXPECT_STREQ(back.title, "keep");
  char name[8];
  EXPECT_TRUE(r0->GetMainCollection()->GetVectorString(tagFileName, name, sizeof name));
  EXPECT_STREQ(name, "x");
}

TEST_F(Records, DataSourceDefinitions) {
  PQDIF_R_General* r = General(kRecordDataSource);
  PQDIF_R_DataSource ds(*r);
  PQDIFChannelDefnInfo ch;
  EXPECT_EQ(ds.AddChannelDefn(&ch), -1);
  EXPECT_EQ(ds.GetChannelDefnCount(), -1);
  PQDIFDataSourceInfo info;
  std::strcpy(info.owner, kPqdifUnsetText);
  ASSERT_TRUE(ds.SetInfo(&info));
  EXPECT_EQ(r->GetMainCollection()->GetCount(), 9);
  EXPECT_EQ(ds.GetChannelDefnCount(), 0);
  EXPECT_EQ(ds.AddChannelDefn(&ch), 0);
  ch.name[0] = '\0';
  EXPECT_EQ(ds.AddChannelDefn(&ch), 1);
  EXPECT_EQ(r->FindVectorInCollection(ds.GetChannelDefn(1), tagChannelName), nullptr);
  EXPECT_EQ(ds.AddChannelDefn(&ch), 2);
  PQDIFSeriesDefnInfo s;
  s.nominalQuantity = 0.0;
  EXPECT_EQ(ds.AddSeriesDefn2(5, &s), -1);
  EXPECT_EQ(ds.AddSeriesDefn2(1, &s), 0);
  EXPECT_EQ(ds.AddSeriesDefn2(1, &s), 1);
  PQDIFSeriesDefnInfo back;
  ASSERT_TRUE(ds.GetSeriesDefn2(1, 0, &back));
  EXPECT_EQ(back.greekPrefix, 6u);
  REAL8 nominal = 0.0;
  EXPECT_FALSE(ds.GetSeriesDefnNominal(1, 0, &nominal));
  EXPECT_EQ(nominal, -1.0);
  EXPECT_TRUE(ds.SetSeriesDefnNominal(1, 0, 230.0));
  EXPECT_TRUE(ds.GetSeriesDefnNominal(1, 0, &nominal));
  EXPECT_EQ(nominal, 230.0);
  UINT4 method = 0;
  EXPECT_TRUE(ds.GetSeriesDefnStorageMethod(1, 1, &method));
  EXPECT_EQ(method, 1u);
}

TEST_F(Records, MonitorSettingsAndChannelSettings) {
  PQDIF_R_General* r = General(kRecordMonitorSettings);
  PQDIF_R_MonitorSettings ms(*r);
  PQDIFMonitorSettingsInfo info;
  info.nominalFrequency = 50.0;
  info.physicalConnection = 4;
  info.useCalibration = true;
  ASSERT_TRUE(ms.SetRecordBodyLevelOne(&info));
  ExpectTags(r->GetMainCollection(), {tagEffective, tagTimeInstalled, tagUseCalibration, tagUseTransducer,
                                      tagNominalFrequency, tagSettingPhysicalConnection, tagChannelSettingsArray});
  INT4 flag = 0;
  EXPECT_TRUE(r->GetMainBOOL4(tagUseCalibration, &flag));
  EXPECT_EQ(flag, 1);

  PQDIFChannelSettingInfo empty;
  EXPECT_EQ(ms.AddChannelSetting(&empty), 0);
  EXPECT_EQ(ms.GetChannelSetting(0)->GetCount(), 0);
  PQDIFChannelSettingInfo some;
  some.channelDefnIdx = 2;
  some.fullScale = 0.0;
  some.triggerHigh = 1.5;
  EXPECT_EQ(ms.AddChannelSetting(&some), 1);
  ExpectTags(ms.GetChannelSetting(1), {tagChannelDefnIdx, tagFullScale, tagTriggerHigh});

  PQDIF_R_General* r2 = General(kRecordMonitorSettings);
  PQDIFMonitorSettingsInfo plain;
  plain.nominalFrequency = 0.0;
  ASSERT_TRUE(PQDIF_R_MonitorSettings(*r2).SetRecordBodyLevelOne(&plain));
  EXPECT_EQ(r2->GetMainCollection()->GetCount(), 5);
}

class Observation : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    m_DataSource = General(kRecordDataSource);
    PQDIF_R_DataSource ds(*m_DataSource);
    PQDIFDataSourceInfo info;
    ASSERT_TRUE(ds.SetInfo(&info));
    PQDIFChannelDefnInfo ch;
    ASSERT_EQ(ds.AddChannelDefn(&ch), 0);
    for (UINT4 method : {1u, 2u, 4u}) {
      PQDIFSeriesDefnInfo s;
      s.storageMethod = method;
      ds.AddSeriesDefn2(0, &s);
    }
    m_Obs = m_Pool->GetObservationObject();
    m_Obs->SetDataSource(m_DataSource);
    m_Obs->SetMainCollection(Collection());
  }
  PQDIF_R_General* m_DataSource = nullptr;
  PQDIF_R_Observation* m_Obs = nullptr;
};

TEST_F(Observation, PeriodicInfoAndChannels) {
  PQDIFObservationInfo info;
  info.triggerMethod = 2;
  info.duration = 0.0;
  info.triggerChannelCount = 2;
  info.triggerChannelIdx[1] = 9;
  ASSERT_TRUE(m_Obs->SetInfo(&info));
  ExpectTags(m_Obs->GetMainCollection(), {tagObservationName, tagTimeCreate, tagTimeStart, tagTriggerMethodID,
                                          tagTimeTriggered, tagChannelTriggerIdx, tagChannelInstances});
  PQDIFObservationInfo back;
  back.duration = 4.0;
  EXPECT_TRUE(m_Obs->GetInfo(&back));
  EXPECT_EQ(back.duration, 4.0);  // periodic read-back leaves it alone

  PQDIFChannelInstInfo ci;
  ci.channelDefnIdx = 0;
  EXPECT_EQ(m_Obs->AddChannel(&ci), 0);
  ci.frequency = 50.0;
  ci.groupId = 2;
  EXPECT_EQ(m_Obs->AddChannel(&ci), 1);
  REAL8 f = 0.0;
  INT2 g = 7;
  EXPECT_TRUE(m_Obs->GetChannelFrequencyAndGroup(0, &f, &g));
  EXPECT_EQ(f, -1.0);
  EXPECT_EQ(g, 7);
  EXPECT_TRUE(m_Obs->GetChannelFrequencyAndGroup(-1, &f, &g));
  UINT4 idx = 0;
  EXPECT_FALSE(m_Obs->GetChannelDefnIdx(2, &idx));
  EXPECT_EQ(idx, 0xFFFFFFFFu);
  EXPECT_EQ(m_Obs->GetSeriesCount(2), 0);

  const REAL8 values[3] = {1, 2, 3};
  PQDIFSeriesInstInfo si;
  si.values = values;
  si.valueCount = 3;
  EXPECT_EQ(m_Obs->AddSeriesInst(1, &si), 0);   // values
  EXPECT_EQ(m_Obs->AddSeriesInst(1, &si), 1);   // scaled only: offset and scale, no values
  EXPECT_EQ(m_Obs->AddSeriesInst(1, &si), 2);   // increment
  EXPECT_EQ(m_Obs->AddSeriesInst(1, &si), -1);  // no fourth series definition
  EXPECT_NE(m_Log.find("从DataSource中获取存储方式信息失败"), std::string::npos);
  PQDIF_E_Collection* series = static_cast<PQDIF_E_Collection*>(
      static_cast<PQDIF_E_Collection*>(
          static_cast<PQDIF_E_Collection*>(m_Obs->GetMainCollection()->Find(tagChannelInstances, kElementCollection))
              ->GetAt(1))
          ->Find(tagSeriesInstances, kElementCollection));
  ExpectTags(static_cast<PQDIF_E_Collection*>(series->GetAt(1)), {tagSeriesOffset, tagSeriesScale});

  PQDIFSeriesInstInfo none;
  none.valueCount = 0;
  EXPECT_EQ(m_Obs->AddSeriesInst(0, &none), -1);
  EXPECT_NE(m_Log.find("数组长度 nValues <= 0"), std::string::npos);
  PQDIFSeriesInstInfo shared;
  shared.shared = true;
  shared.shareChannelIdx = 2;
  shared.shareSeriesIdx = 5;
  EXPECT_EQ(m_Obs->AddSeriesInst(0, &shared), 0);
  PQDIFSeriesShareInfo out{};
  EXPECT_TRUE(m_Obs->GetSeriesShare(0, 0, &out));
  EXPECT_EQ(out.shareSeriesIdx, 5);
  shared.shareChannelIdx = 0xFFFFFFFFu;
  EXPECT_EQ(m_Obs->AddSeriesInst(0, &shared), -1);
}

TEST_F(Observation, EmptyNameRefusesThePeriodicObservation) {
  PQDIFObservationInfo info;
  info.triggerMethod = 2;
  info.name[0] = '\0';
  EXPECT_FALSE(m_Obs->SetInfo(&info));
  EXPECT_NE(m_Log.find("PQDIF_R_Observation::SetInfo() -->SetVectorString Return Failed!\r\n"), std::string::npos);
}

TEST_F(Observation, SeriesHelpersAndExpansion) {
  PQDIFObservationInfo info;
  info.triggerMethod = 2;
  info.timeStart = {45000, 86000.0};
  ASSERT_TRUE(m_Obs->SetInfo(&info));
  PQDIFChannelInstInfo ci;
  ci.channelDefnIdx = 0;
  ASSERT_EQ(m_Obs->AddChannel(&ci), 0);
  const REAL8 two[2] = {5.0, 6.0};
  EXPECT_EQ(m_Obs->AddSeriesArray(0, 2, two), 0);
  EXPECT_EQ(m_Obs->AddSeriesArray(0, 2, two), 1);
  EXPECT_EQ(m_Obs->AddSeriesScale(0, 10.0, 0.5, 3), 3);  // the count, not the index
  REAL8 scale = 0.0, offset = 0.0;
  EXPECT_TRUE(m_Obs->GetSeriesScaleOffset(0, 2, &scale, &offset));
  EXPECT_EQ(scale, 0.5);
  EXPECT_EQ(m_Obs->GetSeriesValueCount(0, 2), 3);
  REAL8 buffer[3] = {};
  PQDIF_R_Observation::SeriesValues out{0, buffer, 3, 0};
  EXPECT_TRUE(m_Obs->GetSeriesValues(0, 2, &out));
  EXPECT_EQ(buffer[2], 11.0);
  EXPECT_FALSE(m_Obs->IsSeriesShared(0, 0));

  // Increment runs: 2 runs, (3 steps of +1), (2 steps of +10); scaled by 2 and offset 1.
  PQDIF_E_Vector* runs = Vector();
  const REAL8 r[5] = {2, 3, 1, 2, 10};
  runs->SetValuesREAL8(r, 5);
  INT4 n = 0;
  auto values = PQDIF_R_Observation::ExpandSeriesValues(0, 4 | 2, 0, 2.0, 1.0, runs, &n);
  ASSERT_EQ(n, 5);
  const REAL8 want[5] = {1, 3, 5, 7, 27};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i], want[i]) << i;
  EXPECT_EQ(PQDIF_R_Observation::ExpandSeriesValues(0, 2, 0, 1.0, 0.0, runs, &n), nullptr);

  TIMESTAMPPQDIF times[2];
  const REAL8 offsets[2] = {0.0, 800.0};
  ASSERT_TRUE(m_Obs->GetSampleTimes(times, offsets, 2));
  EXPECT_EQ(times[1].day, 45001u);
  EXPECT_DOUBLE_EQ(times[1].sec, 400.0);
}

TEST(TimeStampArithmetic, SecondsCarryIntoDays) {
  const struct {
    TIMESTAMPPQDIF in;
    REAL8 add;
    TIMESTAMPPQDIF out;
  } cases[] = {
      {{100, 86000.0}, 800.0, {101, 400.0}},
      {{100, 10.0}, -20.0, {99, 86390.0}},
      {{100, 86000.0}, 400.0, {100, 86400.0}},
      {{0, 10.0}, -20.0, {0, 0.0}},
      {{4294967295u, 86000.0}, 800.0, {4294967295u, 86399.999999}},
  };
  for (const auto& c : cases) {
    const TIMESTAMPPQDIF r = TsAddSeconds(c.in, c.add);
    EXPECT_EQ(r.day, c.out.day);
    EXPECT_DOUBLE_EQ(r.sec, c.out.sec);
  }
}

}  // namespace
