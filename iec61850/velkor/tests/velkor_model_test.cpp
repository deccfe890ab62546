// Velkor.so over the channel's data image, seen by a station through its port: every object of
// velkor.model against the image position it names, events to indications, voltage-event
// reports to QVVR1, the recording control and state, setting groups, a Detach that lets the
// image go at once, publications while a filler keeps refilling the blocks, and the bound on
// reports no station takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ce/time.h"
#include "comm/communication_data.h"
#include "comm/fluctuation_record.h"
#include "comm/protocol_library.h"
#include "records/qvvr_report.h"
#include "records/soe_record.h"
#include "station_client.h"
#include "tq61850c/sim.h"

namespace {

std::mutex g_RequestLock;
std::vector<RemoteRequest> g_Requests;
int32_t g_RequestResult = 1;

int32_t Record(const RemoteRequest* request) {
  std::lock_guard g(g_RequestLock);
  g_Requests.push_back(*request);
  return g_RequestResult;
}

int32_t Command(const RemoteRequest& r) {
  int32_t command = 0;
  std::memcpy(&command, r.data, 4);
  return command;
}

// The objects of velkor.model with their "cfg Bind" sources, by reference.
std::map<std::string, std::string> ModelSources() {
  std::ifstream in(std::string(std::getenv("KX_PROGRAM_DIR")) + "/velkor.model");
  std::map<std::string, std::string> refByAddr, sources;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, a, b, c, d, e;
    words >> kind >> a >> b >> c >> d >> e;
    if (kind == "obj" && !e.empty()) refByAddr[e] = b;
    if (kind == "cfg" && a == "Bind") sources[refByAddr.at(b)] = line.substr(line.find(b) + b.size() + 1);
  }
  return sources;
}

SYSTEMTIME Time(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute, uint16_t second) {
  return SYSTEMTIME{year, month, 0, day, hour, minute, second, 0};
}

std::string Iso(const SYSTEMTIME& t) {
  char out[48];  // the widest fields (65535) fit
  std::snprintf(out, sizeof out, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond, t.wMilliseconds);
  return out;
}

SYSTEMTIME LocalToUtc(const SYSTEMTIME& local) {
  ce::FileTime ft = 0, utc = 0;
  SYSTEMTIME out{};
  EXPECT_TRUE(ce::SystemTimeToFileTime(local, &ft) && ce::LocalFileTimeToFileTime(ft, &utc) &&
              ce::FileTimeToSystemTime(utc, &out));
  return out;
}

class VelkorModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, m_Library.Load(VELKOR_PATH)) << m_Library.Error();
    m_Image = new CommunicationData;
    ASSERT_EQ(1, m_Image->InitData());
    m_Image->SetIdentityString(2, "Station North");
    m_Image->SetStateValue(5, 1);
    m_Plugin = m_Library.Exports().create();
    ASSERT_NE(nullptr, m_Plugin);
    ASSERT_EQ(1, m_Plugin->Attach(m_Image, &Record, 0));
    ASSERT_EQ(1, m_Plugin->StartServer());
    m_Station = std::make_unique<StationClient>();
    ASSERT_TRUE(m_Station->Connected());
    std::lock_guard g(g_RequestLock);
    g_Requests.clear();
    g_RequestResult = 1;
  }
  void TearDown() override {
    m_Station.reset();
    if (m_Plugin) {
      EXPECT_EQ(1, m_Plugin->StopServer());
      EXPECT_EQ(1, m_Plugin->Detach());
      m_Library.Exports().free(m_Plugin);
    }
    delete m_Image;
  }
  std::string Read(const std::string& ref) { return m_Station->Ask("read PQM " + ref); }
  std::vector<RemoteRequest> Requests() {
    std::lock_guard g(g_RequestLock);
    return g_Requests;
  }

  CProtocolLibrary m_Library;
  CommunicationData* m_Image = nullptr;
  IProtocolPlugin* m_Plugin = nullptr;
  std::unique_ptr<StationClient> m_Station;
};

TEST_F(VelkorModelTest, EveryValueObjectShowsItsImagePosition) {
  for (int32_t block = 0; block < kImageBlockCount; ++block) {
    float* values = m_Image->GetArrayBlock(block);
    for (uint32_t i = 0; i < kImageBlockValues; ++i) values[i] = block * 10000.0f + i + 0.25f;
  }
  const SYSTEMTIME realTime = Time(2026, 3, 1, 10, 0, 3), interval = Time(2026, 3, 1, 10, 10, 0);
  m_Image->SetBlockHeader(0, BlockHeader{kBlockHeaderType, kQualityVoltageEvent, 0}, realTime);
  m_Image->SetBlockHeader(1, BlockHeader{kBlockHeaderType, 0, 0}, interval);
  m_Plugin->NotifyDataChanged(kChangeRealTime);
  m_Plugin->NotifyDataChanged(kChangeStatistics);

  int checked = 0;
  for (const auto& [ref, source] : ModelSources()) {
    std::istringstream words(source);
    std::string kind;
    int block = -1, index = -1;
    words >> kind >> block >> index;
    if (kind == "block") {
      EXPECT_FLOAT_EQ(block * 10000.0f + index + 0.25f, std::stof(Read(ref))) << ref << " <- " << source;
      ++checked;
    } else if (kind == "time") {
      EXPECT_EQ(Iso(block == 0 ? realTime : LocalToUtc(interval)), Read(ref)) << ref;
    } else if (kind == "quality") {
      EXPECT_EQ(block == 0 ? "0x0003" : "0x0000", Read(ref)) << ref;
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_EQ("error no such object", m_Station->Ask("read PQM MMXU1.Nothing.mag.f"));
}

TEST_F(VelkorModelTest, TheStartShowsIdentityTextsAndTheStateTable) {
  EXPECT_EQ("Station North", Read("LLN0.DevInfo.stationName"));
  EXPECT_EQ("true", Read("GGIO1.Ind6.stVal"));
  EXPECT_EQ("false", Read("GGIO1.Ind7.stVal"));
  EXPECT_EQ("1", Read("MMXU1.Beh.stVal"));
}

struct EventCase {
  int32_t type, order, begin;
  int entry;  // -1: no data point
};

TEST_F(VelkorModelTest, EventsSetTheirStateEntryAndIndicationWithTheEventTime) {
  const EventCase cases[] = {{1, -1, 1, 0},    {13, 2, 1, 9}, {14, 50, 1, 106},
                             {26, -1, 1, 115}, {1, -1, 0, 0}, {23, -1, 1, -1}};
  const SYSTEMTIME when = Time(2026, 5, 6, 7, 8, 9);
  for (const EventCase& c : cases) {
    SoeRecord record;
    record.time = when;
    record.type = c.type;
    record.harmOrder = c.order;
    record.begin = c.begin;
    ASSERT_EQ(1, m_Image->PutSoeEvent(&record));
  }
  m_Plugin->NotifyDataChanged(kChangeSoeQueued);
  const std::vector<std::string> reports = m_Station->Reports();
  // Entry 0 began and ended: both reports, in order.
  EXPECT_EQ((std::vector<std::string>{"PQM GGIO1.Ind1.stVal true", "PQM GGIO1.Ind10.stVal true",
                                      "PQM GGIO1.Ind107.stVal true", "PQM GGIO1.Ind116.stVal true",
                                      "PQM GGIO1.Ind1.stVal false"}),
            reports);
  for (const EventCase& c : cases) {
    if (c.entry < 0) continue;
    uint32_t state = 99;
    ASSERT_EQ(1, m_Image->GetStateValue(c.entry, &state));
    EXPECT_EQ(c.entry == 0 ? 0u : 1u, state) << c.entry;
    EXPECT_EQ(Iso(LocalToUtc(when)), Read("GGIO1.Ind" + std::to_string(c.entry + 1) + ".t"));
  }
}

TEST_F(VelkorModelTest, VoltageEventReportsReachQvvr) {
  QvvrReport begin, end;
  begin.kind = end.kind = 2;
  begin.beginEnd = 0;
  begin.time = Time(2026, 5, 6, 7, 8, 9);
  end.beginEnd = 1;
  end.time = Time(2026, 5, 6, 7, 8, 10);
  end.magnitude = 45.5f;
  end.duration = 0.12f;
  ASSERT_EQ(1, m_Image->PutQvvrReport(&begin));
  ASSERT_EQ(1, m_Image->PutQvvrReport(&end));
  m_Plugin->NotifyDataChanged(kChangeQvvrQueued);
  EXPECT_EQ((std::vector<std::string>{"PQM QVVR1.VarStr.stVal true", "PQM QVVR1.VarStr.stVal false"}),
            m_Station->Reports());
  EXPECT_EQ("2026-05-06T07:08:10.000Z", Read("QVVR1.VarStr.t"));
  EXPECT_EQ("45.5", Read("QVVR1.VVa.mag.f"));
  EXPECT_EQ("0.12", Read("QVVR1.VVTm.mag.f"));
}

TEST_F(VelkorModelTest, TheRecordingControlStartsAndStopsAndItsStateIsShown) {
  EXPECT_EQ("ok", m_Station->Ask("operate PQM RDRE1.RcdTrg BOOLEAN true"));
  EXPECT_EQ("ok", m_Station->Ask("operate PQM RDRE1.RcdTrg BOOLEAN false"));
  // Neither true nor false: refused, nothing operated.
  for (const char* value : {"maybe", "2", "true1", "truefalse"})
    EXPECT_EQ("error value does not convert to BOOLEAN",
              m_Station->Ask(std::string("operate PQM RDRE1.RcdTrg BOOLEAN ") + value));
  g_RequestResult = 0;  // the recording cannot start: blocked by process (9)
  EXPECT_EQ("refused 9", m_Station->Ask("operate PQM RDRE1.RcdTrg BOOLEAN true"));
  const std::vector<RemoteRequest> requests = Requests();
  ASSERT_EQ(3u, requests.size());
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(3, requests[i].type);
  EXPECT_EQ(2, Command(requests[0]));
  EXPECT_EQ(3, Command(requests[1]));
  // Only the recording control is served.
  EXPECT_EQ("error no such object", m_Station->Ask("operate PQM GGIO1.Ind1 BOOLEAN true"));

  const RecordStateBlock state{1, 1, {0, 0}, 7};
  ASSERT_EQ(1, m_Image->SetRecordState(0, &state, sizeof state));
  m_Plugin->NotifyDataChanged(kChangeRecordState);
  EXPECT_EQ(std::vector<std::string>{"PQM RDRE1.RcdStr.stVal true"}, m_Station->Reports());
  EXPECT_EQ("7", Read("RDRE1.FltNum.stVal"));
}

TEST_F(VelkorModelTest, SettingGroupsGoThroughTheImage) {
  EXPECT_EQ("90", m_Station->Ask("sgget PQM QVVR1.DipStrVal.setMag.f 1"));
  EXPECT_EQ("ok", m_Station->Ask("sgselect PQM 2"));
  EXPECT_EQ(2, m_Image->GetActiveSettingGroup());
  ASSERT_EQ(1u, Requests().size());
  EXPECT_EQ(4, Requests()[0].type);

  EXPECT_EQ("ok", m_Station->Ask("sgedit PQM 3"));
  EXPECT_EQ("ok", m_Station->Ask("sgset PQM QVVR1.DipStrVal.setMag.f 3 85"));
  EXPECT_FLOAT_EQ(85.0f, m_Image->GetEditSetting(u"DipStrVal"));
  EXPECT_EQ("85", m_Station->Ask("sgget PQM QVVR1.DipStrVal.setMag.f 3"));
  EXPECT_EQ("refused", m_Station->Ask("sgset PQM QVVR1.DipStrVal.setMag.f 4 80"));  // not the edit group
  EXPECT_EQ("ok", m_Station->Ask("sgconfirm PQM 3"));
  EXPECT_EQ(1u, Requests().size());  // group 3 is not active: nothing to apply
  EXPECT_EQ("ok", m_Station->Ask("sgset PQM QVVR1.DipStrVal.setMag.f 3 90"));

  EXPECT_EQ("ok", m_Station->Ask("sgselect PQM 1"));
  EXPECT_EQ(1, m_Image->GetActiveSettingGroup());
  EXPECT_EQ("error bad argument", m_Station->Ask("sgselect PQM 5"));
}

TEST_F(VelkorModelTest, TheFluctuationRecordIsCopiedBeforePushReturns) {
  auto* record = new FluctuationRecord{};
  record->pst[1] = 1.25f;
  record->plt[2] = 0.75f;
  EXPECT_EQ(1, m_Plugin->PushFluctuation(record));
  delete record;
  EXPECT_EQ("1.25", Read("MFLK1.PhPst.phsB.cVal.mag.f"));
  EXPECT_EQ("0.75", Read("MFLK1.PhPlt.phsC.cVal.mag.f"));
}

TEST_F(VelkorModelTest, MalformedStationRequestsGetAClearError) {
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"", "error usage"},
      {"read PQM", "error usage"},
      {"jump PQM LLN0.Beh.stVal", "error usage"},
      {"read NOLD MMXU1.Hz.mag.f", "error no such object"},
      {"write PQM MMXU1.Hz.mag.f FLOAT32 fifty", "error value does not convert to FLOAT32"},
      {"write PQM MMXU1.Hz.mag.f FLOAT32 50x", "error value does not convert to FLOAT32"},
      {"write PQM RDRE1.FltNum.stVal INT32 7.5", "error value does not convert to INT32"},
      {"write PQM MMXU1.Hz.mag.f NOTYPE 1", "error value does not convert to NOTYPE"},
      {"write PQM MMXU1.Hz.mag.f FLOAT32 50", "error access refused"},                    // a measurement
      {"write PQM LLN0.DevInfo.stationName VisString255 Other", "error access refused"},  // the device's text
      {"operate PQM RDRE1.RcdTrg FLOAT32 1", "error data does not fit the object"},
      {"sgselect PQM 0", "error usage"},
      {"sgselect PQM 256", "error usage"},
      {"sgget PQM MMXU1.Hz.mag.f 1", "error data does not fit the object"},
      {"sgset PQM QVVR1.DipStrVal.setMag.f 1 x", "error value does not convert to FLOAT32"},
      {"sgset PQM QVVR1.DipStrVal.setMag.f 1 90%", "error value does not convert to FLOAT32"},
  };
  for (const auto& c : cases) {
    const std::string answer = m_Station->Ask(c.line);
    EXPECT_EQ(0u, answer.rfind(c.answer, 0)) << c.line << " -> " << answer;
  }
  // A line longer than the port takes is refused as a whole; the connection goes on.
  EXPECT_EQ("error line too long", m_Station->Ask(std::string(5000, 'x')));
  EXPECT_EQ("1", m_Station->Ask("read PQM LLN0.Beh.stVal"));
}

TEST_F(VelkorModelTest, TheImageCanGoAsSoonAsDetachReturns) {
  for (int i = 0; i < 200; ++i) m_Plugin->NotifyDataChanged(i % 2 ? kChangeRealTime : kChangeStatistics);
  EXPECT_EQ(1, m_Plugin->Detach());
  delete m_Image;
  m_Image = nullptr;
  for (int i = 0; i < 200; ++i) m_Plugin->NotifyDataChanged(kChangeRealTime);
  EXPECT_EQ("refused", m_Station->Ask("sgselect PQM 2"));  // served, without an image
}

// One update as a filler writes it: each value block cleared, then every value set to the update
// number `n`; odd updates mark both headers questionable and list only the values below index
// 30, even ones list every value.
void WriteUpdate(ICommunicationData* image, int n) {
  const bool odd = n % 2 != 0;
  ChangedIndexList indexes{};
  ChangedPairList pairs{};
  if (odd) {
    for (indexes.count = 0; indexes.count < 30; ++indexes.count) indexes.entries[indexes.count] = indexes.count;
  } else {
    pairs.entries[0] = ChangedPair{0, (kImageBlockValues + 2) / 3};
    pairs.count = 1;
  }
  const BlockHeader header{kBlockHeaderType, odd ? kQualityVoltageEvent : uint8_t{0}, 0};
  const SYSTEMTIME time = Time(2026, 3, 1, 10, 10, 0);
  for (int32_t block = 0; block < kImageBlockCount; ++block) {
    float* values = image->GetArrayBlock(block);
    std::fill(values, values + kImageBlockValues, 0.0f);
    std::fill(values, values + kImageBlockValues, static_cast<float>(n));
    image->SetBlockHeader(block, header, time);
    if (block == 0) image->SetChangedLists(&indexes, &pairs);
    else image->SetGroupChangedLists(block, &indexes, &pairs);
  }
}

// Where a report's object takes its value from.
struct ReportSource {
  bool quality = false;
  int block = -1, index = -1;
};

// The block values of one publication of one block, with the quality reported just before them.
struct Publication {
  int block = -1;
  std::vector<std::string> refs, values;
  std::string quality;
};

// Splits the reports into publications: each block publishes its changed values in the order
// of `position`, after its quality when that changed.
std::vector<Publication> SplitPublications(const std::vector<std::string>& reports,
                                           const std::map<std::string, ReportSource>& sources,
                                           const std::map<std::string, int>& position) {
  std::vector<Publication> out;
  std::string quality[kImageBlockCount];
  bool starts = true;  // a quality report starts a publication
  int last = -1;
  for (const std::string& report : reports) {
    std::istringstream words(report);
    std::string ld, ref, value;
    words >> ld >> ref >> value;
    const auto source = sources.find(ref);
    if (source == sources.end()) continue;
    const ReportSource& s = source->second;
    if (s.quality) {
      quality[s.block] = value;
      starts = true;
      continue;
    }
    const int at = position.at(ref);
    if (starts || out.back().block != s.block || at <= last) {
      out.push_back({s.block, {}, {}, quality[s.block]});
      quality[s.block].clear();
    }
    out.back().refs.push_back(ref);
    out.back().values.push_back(value);
    starts = false;
    last = at;
  }
  return out;
}

// A filler keeps refilling every block while the worker publishes: each publication shows the
// values, quality and changed lists of one completed update.
TEST_F(VelkorModelTest, EachPublicationShowsOneCompletedUpdate) {
  std::map<std::string, ReportSource> sources;
  size_t values = 0;
  for (const auto& [ref, source] : ModelSources()) {
    std::istringstream words(source);
    std::string kind;
    ReportSource s;
    words >> kind >> s.block >> s.index;
    s.quality = kind == "quality";
    if (kind == "block" || s.quality) sources[ref] = s;
    values += kind == "block";
  }
  // The publishing order, from one update that lists every value.
  WriteUpdate(m_Image, 2);
  m_Plugin->NotifyDataChanged(kChangeRealTime);
  m_Plugin->NotifyDataChanged(kChangeStatistics);
  std::map<std::string, int> position;
  for (const std::string& report : m_Station->Reports()) {
    const std::string ref = report.substr(4, report.find(' ', 4) - 4);
    if (sources.count(ref) && !sources[ref].quality) position.emplace(ref, static_cast<int>(position.size()));
  }
  ASSERT_EQ(values, position.size());

  std::atomic<bool> stop{false};
  std::thread filler([&] {
    for (int n = 3; !stop; ++n) {
      WriteUpdate(m_Image, n);
      m_Plugin->NotifyDataChanged(kChangeRealTime);
      m_Plugin->NotifyDataChanged(kChangeStatistics);
    }
  });
  // The stack keeps only the newest reports no station took: after it dropped some, the first
  // publication of a batch may have lost its head; every other one is whole.
  std::vector<std::vector<std::string>> batches;
  size_t taken = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (taken < 200 * position.size() && std::chrono::steady_clock::now() < deadline) {
    batches.push_back(m_Station->Reports());
    taken += batches.back().size();
  }
  stop = true;
  filler.join();
  batches.push_back(m_Station->Reports());
  const std::string dropped = m_Station->Ask("dropped");
  const std::string reportsDropped = dropped.substr(dropped.find(' ') + 1);
  RecordProperty("reports_dropped", reportsDropped);

  int blockZero = 0;
  for (const std::vector<std::string>& batch : batches) {
    const std::vector<Publication> publications = SplitPublications(batch, sources, position);
    for (size_t i = 0; i < publications.size(); ++i) {
      const Publication& p = publications[i];
      const int n = std::stoi(p.values.front());
      SCOPED_TRACE("block " + std::to_string(p.block) + " update " + std::to_string(n));
      for (const std::string& v : p.values) ASSERT_EQ(p.values.front(), v);
      std::vector<std::string> listed;
      for (const auto& [ref, s] : sources)
        if (!s.quality && s.block == p.block && (n % 2 == 0 || s.index < 30)) listed.push_back(ref);
      std::sort(listed.begin(), listed.end(),
                [&](const std::string& a, const std::string& b) { return position.at(a) < position.at(b); });
      const std::vector<std::string> tail(listed.end() - std::min(p.refs.size(), listed.size()), listed.end());
      ASSERT_EQ(i == 0 && reportsDropped != "0" ? tail : listed, p.refs);
      if (!p.quality.empty()) {
        ASSERT_EQ(n % 2 ? "0x0003" : "0x0000", p.quality);
      }
      blockZero += p.block == 0;
    }
  }
  EXPECT_GT(blockZero, 10);
}

// Reports no station takes stay bounded: the stack keeps the newest, and `dropped` counts the
// others after the queue's change codes.
TEST_F(VelkorModelTest, ReportsNoStationTakesAreBoundedAndCounted) {
  std::string dropped = m_Station->Ask("dropped");
  ASSERT_EQ("0 0", dropped);
  for (int n = 2; dropped == "0 0" && n < 100000; n += 2) {
    WriteUpdate(m_Image, n);  // every value of each block changes
    m_Plugin->NotifyDataChanged(kChangeRealTime);
    m_Plugin->NotifyDataChanged(kChangeStatistics);
    dropped = m_Station->Ask("dropped");  // answered once both codes were published
  }
  ASSERT_EQ(0u, dropped.rfind("0 ", 0)) << dropped;
  EXPECT_EQ(kTqSimMaxReports, m_Station->Reports().size());
  EXPECT_EQ(dropped, m_Station->Ask("dropped")) << "taken reports are not counted";
  EXPECT_EQ(std::vector<std::string>{}, m_Station->Reports());
}

}  // namespace
