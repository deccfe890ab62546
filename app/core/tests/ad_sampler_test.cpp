#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include <board/panel.h>
#include <ce/debug.h>
#include <ce/paths.h>
#include <ce/time.h>

#include "core/ad_sampler.h"
#include "device_folder.h"
#include "test_callback.h"

namespace {

using board::Scenario;

// A consumer that keeps copies of the blocks it is given.
class Collector {
 public:
  explicit Collector(size_t wanted) : wanted_(wanted) {}
  TestCallback<AdSampleBlock> callback{[this](AdSampleBlock* block) {
    std::lock_guard lock(mutex_);
    if (blocks_.size() < wanted_) blocks_.push_back(*block);
    if (blocks_.size() == wanted_) done_.notify_all();
  }};
  bool Wait(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, limit, [this] { return blocks_.size() == wanted_; });
  }
  std::vector<AdSampleBlock> blocks_;

 private:
  size_t wanted_;
  std::mutex mutex_;
  std::condition_variable done_;
};

class AdSamplerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board::test::FreshBoard();
    board::Sampler().SetPace(board::SamplerPanel::Pace::Fast);
    previousSink_ = ce::SetDebugSink([this](std::string_view text) {
      std::lock_guard lock(debugMutex_);
      debug_.emplace_back(text);
    });
  }
  void TearDown() override {
    handle_.Destroy();
    ce::SetDebugSink(previousSink_);
  }

  // Eight channels, each with its own amplitude and phase, 50 Hz.
  static Scenario DistinctChannels() {
    Scenario s;
    for (int c = 0; c < 8; ++c) {
      s.channels[c].rms = c < 4 ? 50.0 * (c + 1) : 1.0 * (c - 3);
      s.channels[c].phaseDeg = 20.0 * c + 5;
    }
    return s;
  }

  // The count of channel c at sample n, computed from the scenario directly.
  static int Expected(const Scenario& s, int c, uint64_t n) {
    double lsb = c < 4 ? s.scale.VoltsPerCount() : s.scale.AmperesPerCount();
    double angle = 2 * std::numbers::pi * s.frequency * static_cast<double>(n) / 25600 +
                   s.channels[c].phaseDeg * std::numbers::pi / 180;
    return static_cast<int>(std::lround(std::numbers::sqrt2 * s.channels[c].rms * std::sin(angle) / lsb));
  }

  void ExpectBlockIsSignal(const AdSampleBlock& block, const Scenario& s, uint64_t first) {
    for (int c = 0; c < 8; ++c) {
      for (int n = 0; n < kAdBlockSamples; ++n) {
        ASSERT_NEAR(block.samples[c * kAdBlockSamples + n], Expected(s, c, first + n), 1)
            << "channel " << c << " sample " << n;
      }
    }
  }

  int DebugLinesWith(const std::string& part) {
    std::lock_guard lock(debugMutex_);
    int count = 0;
    for (const auto& line : debug_) count += line.find(part) != std::string::npos;
    return count;
  }

  void StartStepped(const Scenario& s) {
    board::Sampler().SetScenario(s);
    ASSERT_EQ(handle_.Create(), 1);
    ASSERT_EQ(handle_->StartStepped(), 1);
    ASSERT_EQ(handle_.Enable(), 1);
  }

  // Runs both threads until the collector has its blocks, then stops.
  void RunThreaded(Collector& collector) {
    ASSERT_EQ(handle_.Create(), 1);
    handle_.SetConsumer(&collector.callback);
    ASSERT_EQ(handle_.Start(), 1);
    ASSERT_EQ(handle_.Enable(), 1);
    ASSERT_TRUE(collector.Wait(std::chrono::seconds(60)));
    EXPECT_EQ(handle_.Stop(), 1);
  }

  CAdSamplerHandle handle_;
  std::mutex debugMutex_;
  std::vector<std::string> debug_;
  ce::DebugSink previousSink_;
};

TEST_F(AdSamplerTest, DeinterleavesFramesIntoChannelMajorBlocks) {
  Scenario s = DistinctChannels();
  StartStepped(s);
  for (int i = 0; i < 16; ++i) handle_->ReadOnce();
  AdSampleBlock* first = handle_.WaitBlock();
  ASSERT_NE(first, nullptr);
  ExpectBlockIsSignal(*first, s, 0);
  for (int i = 0; i < 16; ++i) handle_->ReadOnce();
  AdSampleBlock* second = handle_.WaitBlock();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  ExpectBlockIsSignal(*second, s, kAdBlockSamples);
  EXPECT_EQ(second->readCount, 32u);
  EXPECT_EQ(second->hwIntCount, 32u);
  EXPECT_NEAR(80e6 / (second->drvWord + 1), 50.0, 1e-3);
  EXPECT_EQ(DebugLinesWith("soft int"), 0);
}

TEST_F(AdSamplerTest, ResynchronisesToTheDriversInterruptCount) {
  StartStepped(DistinctChannels());
  // Three reads, then a restart: the partial block is dropped, the read count stays at 3.
  for (int i = 0; i < 3; ++i) handle_->ReadOnce();
  ASSERT_EQ(handle_->SetParams(0x8A01, 1, 3), 1);  // arms: signals the restart
  ASSERT_EQ(handle_.Enable(), 1);
  board::Sampler().SetInterruptCount(5);
  uint64_t restartSample = board::Sampler().SamplesDelivered();
  for (int i = 0; i < 16; ++i) handle_->ReadOnce();
  AdSampleBlock* block = handle_.WaitBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->hwIntCount, 20u);
  EXPECT_EQ(block->readCount, 19u);
  EXPECT_EQ(DebugLinesWith("[AD Sample] soft int : 19    hard int : 20\r\n"), 1);
  ExpectBlockIsSignal(*block, DistinctChannels(), restartSample);
  // The next block continues from the driver's count: no further line.
  for (int i = 0; i < 16; ++i) handle_->ReadOnce();
  block = handle_.WaitBlock();
  EXPECT_EQ(block->readCount, 36u);
  EXPECT_EQ(DebugLinesWith("soft int"), 1);
  // Lost reads show as a difference, logged and resynchronised.
  board::Sampler().DropReads(2);
  for (int i = 0; i < 16; ++i) handle_->ReadOnce();
  block = handle_.WaitBlock();
  EXPECT_EQ(block->hwIntCount, 54u);
  EXPECT_EQ(DebugLinesWith("soft int : 52    hard int : 54"), 1);
}

TEST_F(AdSamplerTest, RestartMidBlockStampsAFreshBlock) {
  StartStepped(DistinctChannels());
  const ce::FileTime start = 133000000000000000ull;
  ce::EnableSimulatedClock(start);
  for (int i = 0; i < 5; ++i) handle_->ReadOnce();
  ASSERT_EQ(handle_->SetParams(0x8A01, 1, 3), 1);
  ASSERT_EQ(handle_.Enable(), 1);
  for (int i = 0; i < 16; ++i) handle_->ReadOnce();
  AdSampleBlock* block = handle_.WaitBlock();
  ASSERT_NE(block, nullptr);
  // Stamped right after the first read after the restart: 6 reads of 2.5 ms in.
  SYSTEMTIME expected;
  ce::FileTime stamp = start + 6 * 25000;
  ce::FileTimeToSystemTime(stamp, &expected);
  ce::FileTime local = 0;
  ce::FileTimeToLocalFileTime(stamp, &local);
  ce::FileTimeToSystemTime(local, &expected);
  EXPECT_EQ(std::memcmp(&block->time, &expected, sizeof(SYSTEMTIME)), 0);
  ce::DisableSimulatedClock();
}

TEST_F(AdSamplerTest, FailingReadsAreLoggedOnceAndSkipped) {
  Scenario s = DistinctChannels();
  std::filesystem::create_directories(ce::StorageCardDir());  // where the system log lives
  StartStepped(s);
  board::Sampler().FailReads(4);
  for (int i = 0; i < 4; ++i) handle_->ReadOnce();
  for (int i = 0; i < 16; ++i) handle_->ReadOnce();
  AdSampleBlock* block = handle_.WaitBlock();
  ASSERT_NE(block, nullptr);
  ExpectBlockIsSignal(*block, s, 0);  // no zero samples in the block
  int failures = 0, resumed = 0;
  std::ifstream log(ce::StorageCardDir() + "PQsysLog.log");
  for (std::string line; std::getline(log, line);) {
    failures += line.find("reading GPM1: failed") != std::string::npos;
    resumed += line.find("resumed after 4 failed reads") != std::string::npos;
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(resumed, 1);
}

TEST_F(AdSamplerTest, ChannelMaskSetsTheBlockGroupCount) {
  CAdSampler sampler;
  struct Case {
    uint32_t mask;
    int count;
  };
  for (Case c : {Case{0x1, 1}, Case{0x4, 3}, Case{0x9, 4}, Case{0xF0, 0}, Case{0x3, 2}}) {
    EXPECT_EQ(sampler.SetChannelMask(c.mask), c.count) << c.mask;
    EXPECT_EQ(sampler.BlockGroupCount(), c.count);
  }
  EXPECT_EQ(sampler.SetChannelMask(0), 0);
  EXPECT_EQ(sampler.Start(), 0);  // nothing to fill
  CAdSamplerHandle empty;
  EXPECT_EQ(empty.SetChannelMask(1), -1);
  EXPECT_EQ(empty.Start(), 0);
}

TEST_F(AdSamplerTest, StopOfANeverStartedSamplerDoesNothing) {
  board::Sampler().SetScenario(DistinctChannels());
  ASSERT_EQ(handle_.Create(), 1);
  uint64_t calls = board::Sampler().IoControlCount(0);
  EXPECT_EQ(handle_.Stop(), 1);
  EXPECT_EQ(board::Sampler().IoControlCount(0), calls);
}

TEST_F(AdSamplerTest, CreateFailsWithoutTheDriver) {
  EXPECT_EQ(handle_.Create(), 0);  // no scenario file in the device folder
}

TEST_F(AdSamplerTest, FastPaceDeliversEveryBlock40msApart) {
  Scenario s = DistinctChannels();
  board::Sampler().SetScenario(s);
  const ce::FileTime start = 133000000000000000ull;
  ce::EnableSimulatedClock(start);
  Collector collector(20);
  RunThreaded(collector);
  for (size_t i = 0; i < collector.blocks_.size(); ++i) {
    const AdSampleBlock& block = collector.blocks_[i];
    ExpectBlockIsSignal(block, s, i * kAdBlockSamples);
    EXPECT_EQ(block.hwIntCount, 16 * (i + 1));
    ce::FileTime stamp = 0;
    ce::SystemTimeToFileTime(block.time, &stamp);
    ce::FileTime expected = 0;
    ce::FileTimeToLocalFileTime(start + (16 * i + 1) * 25000, &expected);
    EXPECT_EQ(stamp / 10000, expected / 10000) << "block " << i;  // millisecond resolution
  }
  ce::DisableSimulatedClock();
}

TEST_F(AdSamplerTest, RealTimePaceDeliversContinuousBlocks) {
  Scenario s = DistinctChannels();
  board::Sampler().SetScenario(s);
  board::Sampler().SetPace(board::SamplerPanel::Pace::RealTime);
  Collector collector(4);
  RunThreaded(collector);
  for (size_t i = 0; i < collector.blocks_.size(); ++i) {
    ExpectBlockIsSignal(collector.blocks_[i], s, i * kAdBlockSamples);
  }
}

TEST_F(AdSamplerTest, StopEndsAReaderWaitingForADisabledConverter) {
  board::Sampler().SetScenario(DistinctChannels());
  ASSERT_EQ(handle_.Create(), 1);
  ASSERT_EQ(handle_.Start(), 1);  // armed: the converter stays off, the reader waits
  auto stopped = std::async(std::launch::async, [this] { return handle_.Stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(stopped.get(), 1);
}

}  // namespace
