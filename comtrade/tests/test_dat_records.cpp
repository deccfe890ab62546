// Binary DAT records against bytes worked out by hand: u32 sample number, u32 time stamp,
// i16 per analog channel, u16 status word per 16 digital channels, little-endian.
#include <gtest/gtest.h>

#include "ComtradeTestUtil.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

uint32_t U32At(const std::string& s, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[offset + i]);
  return v;
}

// Writes one data file of `count` records with the data references already attached.
std::string WriteDat(IComtrade* c, const TempFolder& dir, float rate, int count) {
  c->SetFileName(dir.Path(), "d");
  c->AppendSamples(rate, count, 1);
  EXPECT_EQ(c->Save(), 1);
  return ReadBytes(dir.Path() + "d.DAT");
}

TEST(DatRecords, NoChannelsGivesEightByteRecordsWithRoundedStamps) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  EXPECT_EQ(WriteDat(c.get(), dir, 6400.0f, 5), Bytes({1, 0, 0, 0, 0,    0,    0, 0,     // n 1, 0 us
                                                       2, 0, 0, 0, 0x9C, 0,    0, 0,     // n 2, 156.25 -> 156 us
                                                       3, 0, 0, 0, 0x39, 0x01, 0, 0,     // n 3, 312.5 -> 313 us
                                                       4, 0, 0, 0, 0xD5, 0x01, 0, 0,     // n 4, 468.75 -> 469 us
                                                       5, 0, 0, 0, 0x71, 0x02, 0, 0}));  // n 5, 625 us
}

// The stamps follow the sample number: three seconds at 6400 samples/s end on 3,000,000 us, not
// on 156 x 19200 = 2,995,200 us.
TEST(DatRecords, StampsDoNotDrift) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  const std::string dat = WriteDat(c.get(), dir, 6400.0f, 19201);
  ASSERT_EQ(dat.size(), 19201u * 8);
  EXPECT_EQ(U32At(dat, 19200 * 8), 19201u);
  EXPECT_EQ(U32At(dat, 19200 * 8 + 4), 3000000u);
}

// -32768 marks a missing sample in binary data: a raw -32768 is written as -32767.
TEST(DatRecords, SixAnalogChannels) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetChannelCount(6, 0);
  int16_t v[6][2] = {{1, -1}, {0x1234, 0}, {-32768, 32767}, {0, 0}, {-2, 2}, {0x0102, 0x7F00}};
  for (int ch = 0; ch < 6; ++ch) {
    ComtradeChannelData d{v[ch], 2};
    ASSERT_EQ(c->SetAnalogData(ch, &d), 1);
  }
  EXPECT_EQ(WriteDat(c.get(), dir, 1000.0f, 2),
            Bytes({1, 0, 0, 0, 0,    0,    0, 0, 0x01, 0x00, 0x34, 0x12, 0x01, 0x80, 0, 0, 0xFE, 0xFF, 0x02, 0x01,
                   2, 0, 0, 0, 0xE8, 0x03, 0, 0, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x7F, 0, 0, 0x02, 0x00, 0x00, 0x7F}));
}

// Eight channels taken from one interleaved block: channel ch of sample k at ch x 2 + k x 16.
TEST(DatRecords, EightAnalogChannelsWithStride) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetChannelCount(8, 0);
  int16_t block[2][8] = {{-32768, 32767, 0, -1, 256, 1, -2, 0x55AA}, {7, 6, 5, 4, 3, 2, 1, 0}};
  for (int ch = 0; ch < 8; ++ch) {
    ComtradeChannelData d{&block[0][ch], 16};
    ASSERT_EQ(c->SetAnalogData(ch, &d), 1);
  }
  EXPECT_EQ(WriteDat(c.get(), dir, 6400.0f, 2),
            Bytes({1,    0,    0,    0,    0,    0,    0,    0,    0x01, 0x80, 0xFF, 0x7F, 0,    0, 0xFF, 0xFF,
                   0x00, 0x01, 0x01, 0x00, 0xFE, 0xFF, 0xAA, 0x55, 2,    0,    0,    0,    0x9C, 0, 0,    0,
                   7,    0,    6,    0,    5,    0,    4,    0,    3,    0,    2,    0,    1,    0, 0,    0}));
}

// 20 digital channels: two status words; channels 16..19 in bits 0..3 of the second, whose other
// bits stay 0; any non-zero sample byte is a 1; the words are written also when all are 0.
TEST(DatRecords, TwentyDigitalChannels) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetChannelCount(0, 20);
  uint8_t states[20][2] = {};
  states[0][0] = 1;
  states[15][0] = 0x80;
  states[16][0] = 0xFF;
  states[19][0] = 2;
  for (int ch = 0; ch < 20; ++ch) {
    ComtradeChannelData d{states[ch], 1};
    ASSERT_EQ(c->SetDigitalData(ch, &d), 1);
  }
  EXPECT_EQ(WriteDat(c.get(), dir, 1.0f, 2), Bytes({1, 0, 0, 0, 0,    0,    0,    0, 0x01, 0x80, 0x09, 0x00,
                                                    2, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 0x00, 0x00, 0x00, 0x00}));
}

// A continued file: one rate entry whose end sample grows, numbering and stamps run on; a new
// rate in a continuing call changes the spacing from there on, not the entry.
TEST(DatRecords, ContinuedAppendsShareOneRateEntry) {
  TempFolder dir;
  ComtradePtr c = MakeComtrade();
  c->SetFileName(dir.Path(), "d");
  c->AppendSamples(6400.0f, 256, 1);
  c->AppendSamples(3200.0f, 2, 0);
  ASSERT_EQ(c->GetSampleRateCount(), 1);
  ComtradeSampleRate rate;
  ASSERT_EQ(c->GetSampleRate(0, &rate), 1);
  EXPECT_EQ(rate.rate, 6400.0f);
  EXPECT_EQ(rate.endSample, 258);
  EXPECT_EQ(c->GetSampleRate(1, &rate), 0);
  ASSERT_EQ(c->Save(), 1);
  const std::string dat = ReadBytes(dir.Path() + "d.DAT");
  ASSERT_EQ(dat.size(), 258u * 8);
  EXPECT_EQ(U32At(dat, 256 * 8), 257u);
  EXPECT_EQ(U32At(dat, 256 * 8 + 4), 40000u);  // 256 x 156.25
  EXPECT_EQ(U32At(dat, 257 * 8 + 4), 40313u);  // + 312.5, rounded
  EXPECT_NE(ReadBytes(dir.Path() + "d.CFG").find("\r\n1\r\n6400.000000,258\r\n"), std::string::npos);
}

}  // namespace
