// The DSP link calls end to end: program file, parameter checks, replies, records, statistics
// on the clock of the samples, and shutdown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ce/time.h"
#include "loop/loop.h"
#include "loop/protocol.h"
#include "loop/record_layout.h"
#include "signal_source.h"
#include "temp_device_dir.h"

namespace {

namespace pp = loop::proto::param;
namespace r = loop::rec;

template <typename T>
void Set(std::vector<uint8_t>& packet, uint32_t offset, T value) {
  std::memcpy(packet.data() + offset, &value, sizeof value);
}

std::vector<uint8_t> Packet(uint32_t wiring = 0x32, float pt = 10, float ct = 1, uint32_t st = 60) {
  std::vector<uint8_t> p(624, 0);
  Set<uint32_t>(p, pp::kDataType, 1);
  Set<uint32_t>(p, pp::kConnectType, wiring);
  Set<float>(p, pp::kPt, pt);
  Set<float>(p, pp::kCt, ct);
  Set<float>(p, pp::kVolRms, 57.7F);
  Set<float>(p, pp::kCurRms, 5.0F);
  Set<uint32_t>(p, pp::kFrequency, 50);
  for (int i = 0; i < 6; ++i) Set<float>(p, pp::kRmsGains + 4 * i, 1.0F);
  Set<float>(p, pp::kPtRatio, 100);
  Set<float>(p, pp::kCtRatio, 40);
  for (int i = 0; i < 7; ++i) Set<uint32_t>(p, pp::kStatIntervals + 4 * i, st);
  Set<float>(p, pp::kPtN, 100);
  Set<float>(p, pp::kCtN, 40);
  Set<uint32_t>(p, pp::kFixedValue, 50);
  return p;
}

class LoopLink : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Program = m_Dir.Path() + "loop.out";
    std::ofstream(m_Program) << "placeholder";
    ASSERT_EQ(DSP_Create(m_Program.c_str(), m_Areas, "61440", 0), DSP_RESULT_OK);
  }
  void TearDown() override { DSP_Delete(0); }

  uint32_t Send(const std::vector<uint8_t>& message) {
    std::memcpy(m_Areas[0], message.data(), message.size());
    return DSP_Execute_Send(0);
  }
  uint32_t SendByte(uint8_t b) { return Send({b}); }

  // Next reply, or empty when the receive failed.
  std::vector<uint8_t> Receive(size_t bytes) {
    uint32_t kind = 0;
    if (DSP_Execute_Receive(0, &m_Areas[1], &kind, nullptr) != DSP_RESULT_OK) return {};
    return std::vector<uint8_t>(m_Areas[1], m_Areas[1] + bytes);
  }

  void SendSecond(loop::test::SignalSource& source, int64_t& block, const SYSTEMTIME& start) {
    const std::vector<int16_t> second = source.NextSecond();
    ce::FileTime t0 = 0;
    ASSERT_TRUE(ce::SystemTimeToFileTime(start, &t0));
    for (int b = 0; b < 25; ++b, ++block) {
      std::vector<uint8_t> message(loop::proto::kSampleMessageBytes);
      message[0] = loop::proto::kSampleMessage;
      Set<uint32_t>(message, 1, loop::proto::kSampleDataBytes);
      std::memcpy(message.data() + 5, second.data() + b * 8 * 1024, 8 * 1024 * 2);
      SYSTEMTIME previous{};  // the previous block's time, as the data manager sends it
      ce::FileTimeToSystemTime(t0 + static_cast<ce::FileTime>(block - 1) * 400000, &previous);
      std::memcpy(message.data() + 5 + 16384 + 4, &previous, sizeof previous);
      ASSERT_EQ(Send(message), DSP_RESULT_OK);
    }
  }

  TempDeviceDir m_Dir;
  std::string m_Program;
  uint8_t* m_Areas[2] = {nullptr, nullptr};
};

TEST(LoopCreate, NeedsTheProgramFileAndASendAreaForASampleMessage) {
  TempDeviceDir dir;
  const std::string program = dir.Path() + "loop.out";
  uint8_t* areas[2] = {nullptr, nullptr};
  EXPECT_EQ(DSP_Create(program.c_str(), areas, "61440", 0), DSP_RESULT_FAILED);
  std::ofstream(program) << "x";
  EXPECT_EQ(DSP_Create(program.c_str(), areas, "1024", 0), DSP_RESULT_FAILED);
  EXPECT_EQ(DSP_Create(program.c_str(), areas, "61440x", 0), DSP_RESULT_FAILED);
  EXPECT_EQ(DSP_Execute_Send(0), DSP_RESULT_FAILED);
  ASSERT_EQ(DSP_Create(program.c_str(), areas, "61440", 0), DSP_RESULT_OK);
  EXPECT_NE(areas[0], nullptr);
  EXPECT_EQ(DSP_Execute_Send(1), DSP_RESULT_FAILED);
  EXPECT_EQ(DSP_Delete(0), DSP_RESULT_OK);
}

TEST_F(LoopLink, ParameterPacketsItCannotWorkWithGetTheErrorMask) {
  struct Case {
    std::vector<uint8_t> packet;
    uint32_t mask;
  };
  const Case cases[] = {
      {Packet(0x32, 0.0F, 1.0F), loop::proto::kErrPt},
      {Packet(0x32, 10.0F, 0.0F), loop::proto::kErrCt},
      {Packet(0x31), loop::proto::kErrWiring},
      {Packet(0x131), loop::proto::kErrWiring},
      {Packet(0x31, 0.0F, 0.0F), loop::proto::kErrWiring | loop::proto::kErrPt | loop::proto::kErrCt},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(c.packet), DSP_RESULT_OK);
    const std::vector<uint8_t> reply = Receive(5);
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(reply[0], loop::proto::kErrorReply);
    uint32_t mask;
    std::memcpy(&mask, reply.data() + 1, 4);
    EXPECT_EQ(mask, c.mask);
  }
  // 0x00 is the high-leg mode: accepted, so the next reply is the version after start.
  ASSERT_EQ(Send(Packet(0x00)), DSP_RESULT_OK);
  ASSERT_EQ(SendByte(loop::proto::kStartCommand), DSP_RESULT_OK);
  EXPECT_EQ(Receive(1), std::vector<uint8_t>{loop::proto::kVersionReply});
}

TEST_F(LoopLink, StartAnswersTheVersionAnd25BlocksAnswerOneRecord) {
  ASSERT_EQ(Send(Packet()), DSP_RESULT_OK);
  ASSERT_EQ(SendByte(loop::proto::kStartCommand), DSP_RESULT_OK);
  const std::vector<uint8_t> version = Receive(9);
  ASSERT_EQ(version[0], loop::proto::kVersionReply);
  float v;
  std::memcpy(&v, version.data() + 1, 4);
  EXPECT_GT(v, 0.0F);

  loop::test::SignalSource source(loop::test::Balanced(49.5, 5770, 200, 10));
  int64_t block = 0;
  SendSecond(source, block, SYSTEMTIME{2026, 12, 4, 17, 9, 0, 0, 0});
  const std::vector<uint8_t> reply = Receive(5 + r::kBytes);
  ASSERT_EQ(reply.size(), 5 + r::kBytes);
  EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 5), (std::vector<uint8_t>{0x70, 0, 0, 0x74, 0x3B}));
  float f, u;
  std::memcpy(&f, reply.data() + 5 + 4 * r::kFreqHz, 4);
  std::memcpy(&u, reply.data() + 5 + 4 * r::kVoltRms, 4);
  EXPECT_NEAR(f, 49.5F, 0.01F);
  EXPECT_NEAR(u, 5770.0F, 5.77F);
}

TEST_F(LoopLink, SampleMessagesOfAnotherLengthAreRefused) {
  std::vector<uint8_t> message(64, 0);
  message[0] = loop::proto::kSampleMessage;
  Set<uint32_t>(message, 1, 59);
  EXPECT_EQ(Send(message), DSP_RESULT_FAILED);
}

TEST_F(LoopLink, StatisticsFollowTheClockOfTheSamples) {
  ASSERT_EQ(Send(Packet(0x32, 10, 1, 60)), DSP_RESULT_OK);
  ASSERT_EQ(SendByte(loop::proto::kStartCommand), DSP_RESULT_OK);
  ASSERT_FALSE(Receive(9).empty());
  loop::test::SignalSource source(loop::test::Balanced(50.0, 5770, 200, 10));
  int64_t block = 0;
  const SYSTEMTIME start{2026, 12, 4, 17, 9, 59, 30, 0};
  std::vector<int> readySeconds;
  std::vector<float> freqs;
  for (int s = 0; s < 90; ++s) {
    SendSecond(source, block, start);
    const std::vector<uint8_t> reply = Receive(5 + r::kBytes);
    ASSERT_FALSE(reply.empty());
    uint32_t ready;
    std::memcpy(&ready, reply.data() + 5 + 4 * r::StatReady(0), 4);
    float f;
    std::memcpy(&f, reply.data() + 5 + 4 * r::kFreqHz, 4);
    if (s >= 30 && s < 90) freqs.push_back(f);
    if (ready) {
      readySeconds.push_back(s);
      if (s == 89) {
        float maximum, minimum;
        std::memcpy(&maximum, reply.data() + 5 + 4 * (r::StatGroup(1) + r::grp::kFreqHz), 4);
        std::memcpy(&minimum, reply.data() + 5 + 4 * (r::StatGroup(3) + r::grp::kFreqHz), 4);
        EXPECT_EQ(maximum, *std::max_element(freqs.begin(), freqs.end()));
        EXPECT_EQ(minimum, *std::min_element(freqs.begin(), freqs.end()));
      }
    }
  }
  // The seconds end at 10:00:00 (s = 29) and 10:01:00 (s = 89).
  EXPECT_EQ(readySeconds, (std::vector<int>{29, 89}));
}

TEST_F(LoopLink, StopAndDeleteReleaseABlockedReceive) {
  for (bool byDelete : {false, true}) {
    ASSERT_EQ(Send(Packet()), DSP_RESULT_OK);
    ASSERT_EQ(SendByte(loop::proto::kStartCommand), DSP_RESULT_OK);
    ASSERT_FALSE(Receive(9).empty());
    auto blocked = std::async(std::launch::async, [this] { return Receive(1); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    if (byDelete) {
      EXPECT_EQ(DSP_Delete(0), DSP_RESULT_OK);
    } else {
      std::vector<uint8_t> stop = Packet();
      Set<uint32_t>(stop, pp::kDataType, 255);
      EXPECT_EQ(Send(stop), DSP_RESULT_OK);
    }
    ASSERT_EQ(blocked.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(blocked.get().empty());
    EXPECT_TRUE(Receive(1).empty());  // stays released
  }
}

}  // namespace
