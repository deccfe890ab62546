// The COMTRADE object: writing and reading back record sets, the work buffer and its flushes,
// index checks and the failure paths.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "ComtradeTestUtil.h"

namespace {

// Everything written comes back: header, channels, rates, times, INF text and samples.
TEST(ComtradeObject, RoundTripOfAVoltageEvent) {
  TempFolder dir;
  ComtradePtr w = MakeComtrade();
  SetVoltageEventHeader(w.get());
  w->SetFileName(dir.Path(), "event");
  w->SetInfText("[ComtradeEvent]\r\nEventType=2\r\n");
  AnalogSamples samples(6, 1000);
  samples.Attach(w.get());
  w->AppendSamples(6400.0f, 600, 1);
  for (auto& ch : samples.channels) ch.erase(ch.begin(), ch.begin() + 600);
  samples.Attach(w.get());
  w->AppendSamples(6400.0f, 400, 0);
  ASSERT_EQ(w->Save(), 1);

  ComtradePtr r = MakeComtrade();
  r->SetFileName(dir.Path(), "event");
  ASSERT_EQ(r->Load(), 1);
  EXPECT_STREQ(r->GetStationName(), "Substation 1");
  EXPECT_STREQ(r->GetRecDevId(), "KX420");
  EXPECT_EQ(r->GetRevisionYear(), 1999);
  EXPECT_EQ(r->GetLineFrequency(), 50.0f);
  EXPECT_EQ(r->GetTimeMultiplier(), 1.0f);
  EXPECT_EQ(r->GetFileType(), 0);
  EXPECT_EQ(r->GetInfText(), "[ComtradeEvent]\r\nEventType=2\r\n");
  const SYSTEMTIME start = MakeTime(2010, 3, 5, 14, 7, 9, 250);
  EXPECT_EQ(std::memcmp(r->GetStartTime(), &start, sizeof start), 0);
  EXPECT_EQ(r->GetTriggerTime()->wMilliseconds, 350);
  int32_t analog = -1, digital = -1;
  r->GetChannelCount(&analog, &digital);
  EXPECT_EQ(analog, 6);
  EXPECT_EQ(digital, 0);
  for (int ch = 0; ch < 6; ++ch) {
    ComtradeAnalogChannel a, b;
    ASSERT_EQ(w->GetAnalogChannel(ch, &a), 1);
    ASSERT_EQ(r->GetAnalogChannel(ch, &b), 1);
    EXPECT_EQ(b.index, a.index);
    EXPECT_EQ(b.channelId, a.channelId);
    EXPECT_EQ(b.phase, a.phase);
    EXPECT_EQ(b.unit, a.unit);
    EXPECT_NEAR(b.a, a.a, 5e-7);  // six decimals on file
    EXPECT_EQ(b.min, -32767);
    EXPECT_EQ(b.max, 32767);
    EXPECT_EQ(b.psFlag, 0);
  }
  ComtradeSampleRate rate;
  ASSERT_EQ(r->GetSampleRate(0, &rate), 1);
  EXPECT_EQ(rate.rate, 6400.0f);
  EXPECT_EQ(rate.endSample, 1000);

  AnalogSamples expected(6, 1000);
  std::vector<std::vector<int16_t>> back(6, std::vector<int16_t>(1000, 0x7777));
  for (int ch = 0; ch < 6; ++ch) {
    ComtradeChannelData d{back[ch].data(), 2};
    ASSERT_EQ(r->SetAnalogData(ch, &d), 1);
  }
  EXPECT_EQ(r->ReadSamples(0, 1000), 1000);
  EXPECT_EQ(back, expected.channels);
  // A window in the middle, and a request past the end that yields what is there.
  std::vector<std::vector<int16_t>> part(6, std::vector<int16_t>(50));
  for (int ch = 0; ch < 6; ++ch) {
    ComtradeChannelData d{part[ch].data(), 2};
    r->SetAnalogData(ch, &d);
  }
  EXPECT_EQ(r->ReadSamples(990, 50), 10);
  EXPECT_EQ(part[3][9], expected.channels[3][999]);
  EXPECT_EQ(r->ReadSamples(1000, 5), 0);
}

TEST(ComtradeObject, RoundTripOfDigitalChannels) {
  TempFolder dir;
  ComtradePtr w = MakeComtrade();
  w->SetChannelCount(1, 20);
  std::vector<int16_t> analog(40);
  std::vector<std::vector<uint8_t>> states(20, std::vector<uint8_t>(40));
  for (int k = 0; k < 40; ++k) {
    analog[k] = static_cast<int16_t>(k * 100 - 2000);
    for (int ch = 0; ch < 20; ++ch) states[ch][k] = ((k + ch) % 3 == 0) ? 1 : 0;
  }
  ComtradeChannelData a{analog.data(), 2};
  w->SetAnalogData(0, &a);
  for (int ch = 0; ch < 20; ++ch) {
    ComtradeDigitalChannel rec;
    rec.index = ch + 2;
    rec.channelId = "D" + std::to_string(ch);
    rec.normalState = ch % 2;
    ASSERT_EQ(w->SetDigitalChannel(ch, &rec), 1);
    ComtradeChannelData d{states[ch].data(), 1};
    ASSERT_EQ(w->SetDigitalData(ch, &d), 1);
  }
  w->SetFileName(dir.Path(), "dig");
  w->AppendSamples(1000.0f, 40, 1);
  ASSERT_EQ(w->Save(), 1);

  ComtradePtr r = MakeComtrade();
  r->SetFileName(dir.Path(), "dig");
  ASSERT_EQ(r->Load(), 1);
  ComtradeDigitalChannel rec;
  ASSERT_EQ(r->GetDigitalChannel(19, &rec), 1);
  EXPECT_EQ(rec.index, 21);
  EXPECT_EQ(rec.channelId, "D19");
  EXPECT_EQ(rec.normalState, 1);
  std::vector<int16_t> analogBack(40);
  std::vector<std::vector<uint8_t>> statesBack(20, std::vector<uint8_t>(40, 9));
  ComtradeChannelData ab{analogBack.data(), 2};
  r->SetAnalogData(0, &ab);
  for (int ch = 0; ch < 20; ++ch) {
    ComtradeChannelData d{statesBack[ch].data(), 1};
    r->SetDigitalData(ch, &d);
  }
  EXPECT_EQ(r->ReadSamples(0, 40), 40);
  EXPECT_EQ(analogBack, analog);
  EXPECT_EQ(statesBack, states);
}

// A small caller buffer is flushed whenever it passes three quarters; the file holds every
// record once, in order; Release leaves the caller's buffer alone.
TEST(ComtradeObject, CallerBufferFlushesAndStaysTheCallers) {
  TempFolder dir;
  std::vector<uint8_t> buffer(20 * 10, 0xEE);
  ComtradePtr c(IComtrade::CreateObject());
  ASSERT_EQ(c->Init(buffer.data(), static_cast<int32_t>(buffer.size())), 1);
  SetVoltageEventHeader(c.get());
  c->SetFileName(dir.Path(), "small");
  AnalogSamples samples(6, 95);
  samples.Attach(c.get());
  c->AppendSamples(6400.0f, 95, 1);
  // 95 records through a buffer of 10: the full part of each pass reached the file already.
  EXPECT_EQ(ReadBytes(dir.Path() + "small.DAT").size() % 20, 0u);
  EXPECT_GE(ReadBytes(dir.Path() + "small.DAT").size(), 80u * 20);
  ASSERT_EQ(c->Save(), 1);
  const std::string dat = ReadBytes(dir.Path() + "small.DAT");
  ASSERT_EQ(dat.size(), 95u * 20);
  for (uint32_t n = 1; n <= 95; ++n) EXPECT_EQ(static_cast<uint8_t>(dat[(n - 1) * 20]), n);
  EXPECT_EQ(buffer[0], 91);  // the last pass, records 91..95, went through the caller's buffer
  c->Release();              // must not free it (ASan would report the vector's double free)
  EXPECT_EQ(buffer[0], 91);
}

// A caller buffer too small for one record: the append packs nothing and returns.
TEST(ComtradeObject, CallerBufferBelowOneRecord) {
  TempFolder dir;
  uint8_t buffer[19];
  ComtradePtr c(IComtrade::CreateObject());
  EXPECT_EQ(c->Init(buffer, 0), 0);
  ASSERT_EQ(c->Init(buffer, sizeof buffer), 1);
  SetVoltageEventHeader(c.get());
  AnalogSamples samples(6, 4);
  samples.Attach(c.get());
  c->SetFileName(dir.Path(), "tiny");
  c->AppendSamples(6400.0f, 4, 1);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "tiny.DAT"), "");
}

// Without a caller buffer the object's own buffer is 1 MiB whatever size is asked for: a larger
// request must not let the packer run past it.
TEST(ComtradeObject, OwnBufferUsesItsRealSize) {
  TempFolder dir;
  ComtradePtr c(IComtrade::CreateObject());
  ASSERT_EQ(c->Init(nullptr, 64 << 20), 1);
  c->SetChannelCount(8, 0);
  std::vector<int16_t> zero(1);
  ComtradeChannelData d{zero.data(), 0};
  for (int ch = 0; ch < 8; ++ch) c->SetAnalogData(ch, &d);
  c->SetFileName(dir.Path(), "big");
  c->AppendSamples(6400.0f, 200000, 1);  // 4.8 MB of records
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "big.DAT").size(), 200000u * 24);
}

// A new data file is created by its first flush even when appends continued it before, so an
// older file of the same name never keeps its bytes in front of the new records.
TEST(ComtradeObject, NewSetReplacesAnOldDataFileOfTheSameName) {
  TempFolder dir;
  WriteBytes(dir.Path() + "set.DAT", std::string(1000, 'x'));
  ComtradePtr c = MakeComtrade();
  c->SetFileName(dir.Path(), "set");
  c->AppendSamples(6400.0f, 3, 0);  // restart 0 right after SetFileName starts a new file
  c->AppendSamples(6400.0f, 3, 0);
  ASSERT_EQ(c->Save(), 1);
  const std::string dat = ReadBytes(dir.Path() + "set.DAT");
  ASSERT_EQ(dat.size(), 6u * 8);
  EXPECT_EQ(dat[0], 1);
  EXPECT_EQ(dat[40], 6);
  // The next set on the same object starts numbering from 1 again.
  c->SetFileName(dir.Path(), "set2");
  c->AppendSamples(6400.0f, 1, 0);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "set2.DAT")[0], 1);
}

// Records of a set that was never saved do not end up in the next set's file.
TEST(ComtradeObject, UnsavedRecordsDoNotLeakIntoTheNextSet) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetFileName(dir.Path(), "a");
  c->AppendSamples(6400.0f, 10, 1);
  c->SetFileName(dir.Path(), "b");
  c->AppendSamples(6400.0f, 2, 1);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "b.DAT").size(), 2u * 8);
}

// Changing the channel count alone already changes the CFG; a header loaded from a file is what
// the next append writes, not sections cached before the load.
TEST(ComtradeObject, CfgFollowsChannelCountAndLoadedHeader) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetChannelCount(0, 0);
  c->SetFileName(dir.Path(), "one");
  c->AppendSamples(50.0f, 0, 1);
  c->SetChannelCount(0, 2);
  uint8_t s[2] = {};
  ComtradeChannelData d{s, 1};
  c->SetDigitalData(0, &d);
  c->SetDigitalData(1, &d);
  c->AppendSamples(50.0f, 1, 1);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_NE(ReadBytes(dir.Path() + "one.CFG").find("2,0A,2D\r\n0,,,,0\r\n0,,,,0\r\n"), std::string::npos);

  ComtradePtr other = MakeComtrade();
  other->SetStationName("Other");
  other->SetFileName(dir.Path(), "two");
  other->AppendSamples(50.0f, 0, 1);
  ASSERT_EQ(other->Save(), 1);

  c->SetFileName(dir.Path(), "two");
  ASSERT_EQ(c->Load(), 1);
  c->SetFileName(dir.Path(), "three");
  c->AppendSamples(50.0f, 0, 1);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "three.CFG"), ReadBytes(dir.Path() + "two.CFG"));
}

TEST(ComtradeObject, AsciiFileTypeWritesAndReadsNoSamples) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetFileType(1);
  c->SetChannelCount(1, 0);
  int16_t v[4] = {1, 2, 3, 4};
  ComtradeChannelData d{v, 2};
  c->SetAnalogData(0, &d);
  c->SetFileName(dir.Path(), "asc");
  c->AppendSamples(100.0f, 4, 1);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "asc.DAT"), "");
  ASSERT_EQ(c->Load(), 1);
  EXPECT_EQ(c->GetFileType(), 1);
  EXPECT_EQ(c->ReadSamples(0, 4), 0);
}

// Bad arguments fail cleanly and change nothing.
TEST(ComtradeObject, BadArgumentsAreRefused) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetChannelCount(2, 1);
  ComtradeAnalogChannel a;
  ComtradeDigitalChannel dg;
  ComtradeChannelData d;
  ComtradeSampleRate r;
  for (int32_t index : {-1, 2, INT32_MAX}) {
    EXPECT_EQ(c->SetAnalogChannel(index, &a), 0);
    EXPECT_EQ(c->GetAnalogChannel(index, &a), 0);
    EXPECT_EQ(c->SetAnalogData(index, &d), 0);
    EXPECT_EQ(c->GetAnalogData(index, &d), 0);
  }
  EXPECT_EQ(c->SetDigitalChannel(1, &dg), 0);
  EXPECT_EQ(c->GetDigitalChannel(1, &dg), 0);
  EXPECT_EQ(c->SetDigitalData(1, &d), 0);
  EXPECT_EQ(c->GetDigitalData(-1, &d), 0);
  EXPECT_EQ(c->GetSampleRate(0, &r), 0);
  c->SetChannelCount(-1, 0);
  int32_t na = 0, nd = 0;
  c->GetChannelCount(&na, &nd);
  EXPECT_EQ(na, 2);
  EXPECT_EQ(nd, 1);

  // No data references yet, a zero rate, a negative count: nothing is appended.
  c->SetFileName(dir.Path(), "bad");
  c->AppendSamples(6400.0f, 10, 1);
  EXPECT_EQ(c->GetSampleRateCount(), 0);
  int16_t zero = 0;
  uint8_t off = 0;
  ComtradeChannelData za{&zero, 0}, zd{&off, 0};
  c->SetAnalogData(0, &za);
  c->SetAnalogData(1, &za);
  c->SetDigitalData(0, &zd);
  for (float rate : {0.0f, -50.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    c->AppendSamples(rate, 10, 1);
    EXPECT_EQ(c->GetSampleRateCount(), 0);
  }
  c->AppendSamples(6400.0f, -1, 1);
  EXPECT_EQ(c->GetSampleRateCount(), 0);
  c->AppendSamples(6400.0f, 10, 1);
  ASSERT_EQ(c->GetSampleRateCount(), 1);
  c->AppendSamples(6400.0f, INT32_MAX, 0);  // the end sample would overflow
  ASSERT_EQ(c->GetSampleRate(0, &r), 1);
  EXPECT_EQ(r.endSample, 10);
  EXPECT_EQ(c->ReadSamples(-1, 5), 0);
}

// A set without a fixed rate reads back with its one entry {0, last sample}. Runs that cannot
// be stamped are refused whole: the entry and the data file stay as they were.
TEST(ComtradeObject, RunsApartInTimeAndTheirRefusals) {
  TempFolder dir;
  int16_t zero[4] = {};
  const struct {
    const char* name;
    float multiplier;
    bool fixedFirst;  // the file was started by AppendSamples
    double start;     // of the second run, microseconds
  } refused[] = {
      {"a file of a fixed rate", 1.0f, true, 1e6},
      {"no time multiplier", 0.0f, false, 1e6},
      {"a negative multiplier", -1.0f, false, 1e6},
      {"starts before the last record", 1.0f, false, 300.0},
      {"starts at the last record", 1.0f, false, 468.75},
      {"a negative start", 1.0f, false, -1.0},
      {"no start", 1.0f, false, std::numeric_limits<double>::quiet_NaN()},
      {"stamps beyond 32 bits", 1.0f, false, 4294967295.0},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("r") + std::to_string(&c - refused);
    ComtradePtr w = MakeComtrade();
    w->SetTimeMultiplier(c.multiplier);
    w->SetChannelCount(1, 0);
    ComtradeChannelData d{zero, 2};
    w->SetAnalogData(0, &d);
    w->SetFileName(dir.Path(), name);
    if (c.fixedFirst) {
      w->AppendSamples(6400.0f, 4, 1);
    } else {
      // With no multiplier even the first run cannot be stamped: the file stays empty.
      w->AppendSamplesAt(6400.0f, 4, 0.0, 1);
    }
    const int32_t before = c.multiplier > 0 ? 4 : 0;
    w->AppendSamplesAt(6400.0f, 4, c.start, 0);
    ComtradeSampleRate rate;
    EXPECT_EQ(w->GetSampleRate(0, &rate), before > 0 ? 1 : 0);
    EXPECT_EQ(rate.endSample, before);
    ASSERT_EQ(w->Save(), 1);
    EXPECT_EQ(ReadBytes(dir.Path() + name + ".DAT").size(), static_cast<size_t>(before) * 10);
  }

  ComtradePtr w = MakeComtrade();
  SetVoltageEventHeader(w.get());
  AnalogSamples samples(6, 300);
  samples.Attach(w.get());
  w->SetFileName(dir.Path(), "gap");
  w->AppendSamplesAt(6400.0f, 200, 0.0, 1);
  for (auto& ch : samples.channels) ch.erase(ch.begin(), ch.begin() + 200);
  samples.Attach(w.get());
  w->AppendSamplesAt(6400.0f, 100, 3e6, 0);
  ASSERT_EQ(w->Save(), 1);
  ComtradePtr r = MakeComtrade();
  r->SetFileName(dir.Path(), "gap");
  ASSERT_EQ(r->Load(), 1);
  ASSERT_EQ(r->GetSampleRateCount(), 1);
  ComtradeSampleRate rate;
  ASSERT_EQ(r->GetSampleRate(0, &rate), 1);
  EXPECT_EQ(rate.rate, 0.0f);
  EXPECT_EQ(rate.endSample, 300);
  const std::string dat = ReadBytes(dir.Path() + "gap.DAT");
  ASSERT_EQ(dat.size(), 300u * 20);
  uint32_t stamp[2];
  std::memcpy(&stamp[0], dat.data() + 199 * 20 + 4, 4);
  std::memcpy(&stamp[1], dat.data() + 200 * 20 + 4, 4);
  EXPECT_EQ(stamp[0], 31094u);  // 199 x 156.25, rounded
  EXPECT_EQ(stamp[1], 3000000u);
}

TEST(ComtradeObject, FailedWritesAreReported) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetFileName(dir.Path() + "missing-folder/", "x");
  c->AppendSamples(50.0f, 2, 1);
  EXPECT_EQ(c->Save(), 0);
  EXPECT_EQ(c->Load(), 0);
  c->SetFileName(dir.Path(), "x");
  c->AppendSamples(50.0f, 2, 1);
  std::filesystem::create_directory(dir.Path() + "x.DAT");  // the DAT cannot be opened
  EXPECT_EQ(c->Save(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "x.CFG"));
}

// The object can be re-initialised after Release and used again; operations on a released
// object fail without touching memory.
TEST(ComtradeObject, ReleaseAndReinit) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetChannelCount(3, 0);
  c->Release();
  int32_t na = -1, nd = -1;
  c->GetChannelCount(&na, &nd);
  EXPECT_EQ(na, 0);
  c->SetFileName(dir.Path(), "r");
  c->AppendSamples(50.0f, 4, 1);  // no work buffer: nothing packed
  EXPECT_EQ(c->ReadSamples(0, 4), 0);
  ASSERT_EQ(c->Init(nullptr, 1048576), 1);
  EXPECT_EQ(c->GetRevisionYear(), 1999);
  EXPECT_EQ(c->GetLineFrequency(), 50.0f);
  c->SetFileName(dir.Path(), "r");
  c->AppendSamples(50.0f, 4, 1);
  ASSERT_EQ(c->Save(), 1);
  EXPECT_EQ(ReadBytes(dir.Path() + "r.DAT").size(), 32u);
}

}  // namespace
