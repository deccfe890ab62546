#include "core/working_block.h"

#include <algorithm>
#include <cmath>

#include "foundation/wire_conn_mgr.h"

namespace {
constexpr int kTailStart = CWorkingBlock::kChannels * CWorkingBlock::kBlockSamples;
constexpr int kWindow = 2 * CWorkingBlock::kTailSamples;  // one cycle
}  // namespace

void CWorkingBlock::Build(const int16_t* staging, bool lineVoltages) {
  std::copy_n(staging, kTailStart, m_Block.begin());
  std::copy(m_Tails.begin(), m_Tails.end(), m_Block.begin() + kTailStart);
  if (lineVoltages) CWireConnMgr::PhaseToLineI16(m_Block.data(), kTailStart);
  for (int c = 0; c < kChannels; ++c) {
    const int16_t* last = m_Block.data() + c * kBlockSamples + kBlockSamples - kTailSamples;
    std::copy_n(last, kTailSamples, m_Tails.begin() + c * kTailSamples);
  }
  for (size_t k = 0; k < m_Live.size(); ++k) m_Live[k] = m_Block[4 * k];
}

double CWorkingBlock::QuarterRms(int channel, int quarter) const {
  const int16_t* current = m_Block.data() + channel * kBlockSamples + quarter * kTailSamples;
  const int16_t* before = quarter == 0 ? m_Block.data() + kTailStart + channel * kTailSamples : current - kTailSamples;
  int64_t sum = 0;
  for (int k = 0; k < kTailSamples; ++k) {
    sum += static_cast<int64_t>(current[k]) * current[k];
    sum += static_cast<int64_t>(before[k]) * before[k];
  }
  return std::sqrt(static_cast<double>(sum) / kWindow);
}

void CWorkingBlock::ComputeHalfCycleRms(double voltageScale, double currentScale, float u[3][4], float i[3][4]) const {
  for (int p = 0; p < 3; ++p) {
    for (int q = 0; q < 4; ++q) {
      u[p][q] = static_cast<float>(QuarterRms(p, q) * voltageScale);
      i[p][q] = static_cast<float>(QuarterRms(p + 3, q) * currentScale);
    }
  }
}
