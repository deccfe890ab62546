// The screens' shared pieces: the pixel conversion, the consistent copies of the shared data
// and the page fixture's data block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <thread>

#include "foundation/param_mgr.h"
#include "page_fixture.h"
#include "program_fixture.h"
#include "screens/live/real_first_dlg.h"
#include "screens/screen_data_copy.h"
#include "screens/screen_pixels.h"

namespace {

TEST(ToPixel, TruncatesTowardZeroTakesNanAsZeroAndSaturates) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::pair<double, int> cases[] = {
      {0.0, 0},
      {2.9, 2},
      {-2.9, -2},
      {164.5, 164},
      {std::nan(""), 0},
      {kInf, kPixelLimit},
      {-kInf, -kPixelLimit},
      {1e12, kPixelLimit},
      {-1e12, -kPixelLimit},
      {double(kPixelLimit) - 0.5, kPixelLimit - 1},
  };
  for (auto [value, pixel] : cases) EXPECT_EQ(ToPixel(value), pixel) << value;
  EXPECT_EQ(ToPixel(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(ToPixel(3.4e38f), kPixelLimit);
}

TEST(SharedDataCopy, MissingDataReadsAsZeros) {
  MeasureRecord record;
  record.SetFloat(5, 1.0f);
  CopyRecord({}, &record);
  EXPECT_EQ(record.Float(5), 0.0f);
  const uint32_t words[] = {0, 3};
  float out[2] = {7, 7};
  CopyRecordFloats({}, words, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  WaveBlock wave;
  wave.periodCounter = 9;
  CopyWave({}, &wave);
  EXPECT_EQ(wave.periodCounter, 0u);
  EXPECT_EQ(CopyPeriodCounter({}), 0u);
}

TEST(SharedDataCopy, ReadsNamedWordsAndThePeriodCounter) {
  auto record = std::make_unique<MeasureRecord>();
  record->SetFloat(mr::kVoltRms + 1, 230.5f);
  record->SetFloat(mr::kFreqHz, 50.01f);
  const uint32_t words[] = {mr::kVoltRms + 1, mr::kFreqHz, mr::kWords};
  float out[3];
  CopyRecordFloats({record.get(), nullptr}, words, out);
  EXPECT_EQ(out[0], 230.5f);
  EXPECT_EQ(out[1], 50.01f);
  EXPECT_EQ(out[2], 0.0f) << "a position outside the record";
  auto wave = std::make_unique<WaveBlock>();
  wave->samples[6][1023] = -7;
  wave->periodCounter = 1599999;
  SharedWave shared{reinterpret_cast<const uint8_t*>(wave.get()), nullptr};
  EXPECT_EQ(CopyPeriodCounter(shared), 1599999u);
  auto copy = std::make_unique<WaveBlock>();
  CopyWave(shared, copy.get());
  EXPECT_EQ(copy->samples[6][1023], -7);
  EXPECT_EQ(copy->periodCounter, 1599999u);
}

// A writer that rewrites every word of the record with one value under the lock, as the data
// manager publishes; each copy must hold one value throughout.
TEST(SharedDataCopy, CopiesUnderTheWritersLockAreNeverTorn) {
  auto shared = std::make_unique<MeasureRecord>();
  auto next = std::make_unique<MeasureRecord>();
  CLock lock;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (uint32_t k = 1; !stop; ++k) {
      std::fill(std::begin(next->words), std::end(next->words), k);
      lock.Lock();
      std::memcpy(shared.get(), next.get(), sizeof *shared);
      lock.Unlock();
    }
  });
  auto copy = std::make_unique<MeasureRecord>();
  int torn = 0;
  for (int i = 0; i < 200; ++i) {
    CopyRecord({shared.get(), &lock}, copy.get());
    for (uint32_t w = 1; w < mr::kWords; ++w)
      if (copy->words[w] != copy->words[0]) {
        ++torn;
        break;
      }
  }
  stop = true;
  writer.join();
  EXPECT_EQ(torn, 0);
}

class PageFixtureTest : public screentest::PageTest {};

TEST_F(PageFixtureTest, SinesAreConvertedToCountsWithTheConfiguredFactors) {
  const SYSPARAM sys = Sys();
  SetWave({{230.0, 90.0}, {}, {}, {5.0, 0.0}}, 1599999);
  const double voltsPerCount = sys.PT * 20.0 / 65536.0 * sys.PtRatio;
  const double ampsPerCount = sys.CT * 20.0 / 65536.0 * sys.CtRatio;
  EXPECT_NEAR(Wave().samples[0][0] * voltsPerCount, 230.0 * std::sqrt(2.0), voltsPerCount);
  EXPECT_EQ(Wave().samples[1][0], 0);
  // 5 A peak at a quarter period: 128 samples at 50 Hz.
  EXPECT_NEAR(Wave().samples[3][128] * ampsPerCount, 5.0 * std::sqrt(2.0), ampsPerCount);
  EXPECT_EQ(Wave().periodCounter, 1599999u);
  EXPECT_EQ(CopyPeriodCounter(WaveSource()), 1599999u);
}

TEST_F(PageFixtureTest, ConfigurationChangesSetTheDisplayUnits) {
  SetSys([](SYSPARAM& p) {
    p.StandVol = 57.7;
    p.PtRatio = 200;
  });
  EXPECT_EQ(CParamMgr::GetInstance()->GetUnitScale()->IsKiloVolt(), 1);
  EXPECT_EQ(Sys().PtRatio, 200);
}

class ProgramFixtureTest : public screentest::ProgramTest {};

TEST_F(ProgramFixtureTest, TreeKeysOpenAPageThatThenReceivesNotices) {
  StartProgram();
  OpenItem(10);
  CRealFirstDlg* page = Center().GetRealValuePage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Center().GetCurrentPage(), static_cast<CBaseDialog*>(page));
  EXPECT_TRUE(page->IsWindowVisible());
  EXPECT_TRUE(WaitForNotices(*page, WM_DATA_UPDATE, 2));
  EXPECT_FALSE(WaitForNotices(*page, gui::WM_APP + 0x300, 1, 50)) << "a message that never comes times out";
}

}  // namespace
