// Accumulation of one statistics interval into StatisTicsData's record.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "foundation/wire_conn_mgr.h"
#include "recording/percentile_select.h"
#include "recording/statistics_data.h"

namespace {

// Series order: voltRms, currRms, voltThd, currThd, voltFund (3 each), voltHarm (12, phase
// major), currFund (3), currHarm (12), auxValuesA, auxValuesB (3 each), voltUnbalance,
// currUnbalance.
enum SeriesBase {
  kVoltRms = 0,
  kCurrRms = 3,
  kVoltThd = 6,
  kCurrThd = 9,
  kVoltFund = 12,
  kVoltHarm = 15,
  kCurrFund = 27,
  kCurrHarm = 30,
  kAuxA = 42,
  kAuxB = 45,
  kVoltUnbalance = 48,
  kCurrUnbalance = 49
};

constexpr int kHarmonicOrders[4] = {3, 5, 7, 9};

// Where a series keeps its four rows: byte offset of row 0 in the record, row step in floats.
struct SeriesCell {
  size_t offset;
  size_t rowStep;
};

SeriesCell PerPhase(size_t block, int index) { return {block + 4 * static_cast<size_t>(index), 3}; }
SeriesCell Harmonic(size_t block, int index) { return {block + 4 * static_cast<size_t>(index), 12}; }

SeriesCell CellOf(int s) {
  if (s < kVoltHarm) return PerPhase(offsetof(CStatisticsRecord, voltRms) + 48 * (s / 3), s % 3);
  if (s < kCurrFund) return Harmonic(offsetof(CStatisticsRecord, voltHarm), s - kVoltHarm);
  if (s < kCurrHarm) return PerPhase(offsetof(CStatisticsRecord, currFund), s - kCurrFund);
  if (s < kAuxA) return Harmonic(offsetof(CStatisticsRecord, currHarm), s - kCurrHarm);
  if (s < kAuxB) return PerPhase(offsetof(CStatisticsRecord, auxValuesA), s - kAuxA);
  if (s < kVoltUnbalance) return PerPhase(offsetof(CStatisticsRecord, auxValuesB), s - kAuxB);
  if (s == kVoltUnbalance) return {offsetof(CStatisticsRecord, voltUnbalance), 1};
  return {offsetof(CStatisticsRecord, currUnbalance), 1};
}

}  // namespace

void StatisTicsData::AddSample(const float* sample, float frequency) {
  const CWireConnMgr* wiring = CWireConnMgr::GetInstance();
  const bool present[3] = {true, wiring->HasVoltageL2() != 0, wiring->HasVoltageL3() != 0};
  for (int p = 0; p < 3; ++p) {
    const auto value = [&](int index) { return present[p] ? sample[index] : 0.0f; };
    m_series[kVoltRms + p].push_back(value(0 + p));
    m_series[kCurrRms + p].push_back(value(3 + p));
    m_series[kVoltThd + p].push_back(value(1470 + 51 * p));
    m_series[kCurrThd + p].push_back(value(1623 + 51 * p));
    m_series[kVoltFund + p].push_back(value(18 + 50 * p));
    m_series[kCurrFund + p].push_back(value(168 + 50 * p));
    m_series[kAuxA + p].push_back(value(1431 + p));
    m_series[kAuxB + p].push_back(value(1434 + p));
    for (int j = 0; j < 4; ++j) {
      m_series[kVoltHarm + 4 * p + j].push_back(value(1470 + 51 * p + kHarmonicOrders[j]));
      m_series[kCurrHarm + 4 * p + j].push_back(value(1623 + 51 * p + kHarmonicOrders[j]));
    }
    m_record.activePower[p + 1] += value(1442 + 3 * p);
    m_record.reactivePower[p + 1] += value(1443 + 3 * p);
    m_record.apparentPower[p + 1] += value(1444 + 3 * p);
    m_record.powerFactor[p + 1] += value(1452 + p);
  }
  m_series[kVoltUnbalance].push_back(sample[1437]);
  m_series[kCurrUnbalance].push_back(sample[1438]);
  m_record.activePower[0] += sample[1439];
  m_record.reactivePower[0] += sample[1440];
  m_record.apparentPower[0] += sample[1441];
  m_record.powerFactor[0] += sample[1451];
  m_record.frequency += frequency;
}

void StatisTicsData::SetPst(const float* values) {
  const CWireConnMgr* wiring = CWireConnMgr::GetInstance();
  m_record.pst[0] = values[0];
  m_record.pst[1] = wiring->HasVoltageL2() ? values[1] : -1.0f;
  m_record.pst[2] = wiring->HasVoltageL3() ? values[2] : -1.0f;
}

void StatisTicsData::SetPlt(const float* values) { std::copy(values, values + 3, m_record.plt); }

void StatisTicsData::SeriesMinMax(const std::vector<float>& values, int first, int end, float* maximum,
                                  float* minimum) {
  *maximum = *minimum = values[static_cast<size_t>(first)];
  for (int i = first + 1; i < end; ++i) {
    const float v = values[static_cast<size_t>(i)];
    if (v > *maximum) {
      *maximum = v;
    } else if (v < *minimum) {
      *minimum = v;
    }
  }
}

float StatisTicsData::SeriesRms(const std::vector<float>& series, int n) {
  if (n < 1) return 0.0f;
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += static_cast<double>(series[static_cast<size_t>(i)]) * series[static_cast<size_t>(i)];
  return static_cast<float>(std::sqrt(sum / n));
}

// A count beyond the samples held is limited to them, so no series is read past its end.
void StatisTicsData::Compute(int32_t n) {
  auto* bytes = reinterpret_cast<uint8_t*>(&m_record);
  for (int s = 0; s < kSeriesCount; ++s) {
    std::vector<float>& series = m_series[s];
    const int count = std::clamp<int>(n, 0, static_cast<int>(series.size()));
    float rows[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (count > 0) {
      const int32_t k = (95 * count + 99) / 100;  // rank of the 95 % value, ceil(0.95 n)
      SeriesMinMax(series, 0, count, &rows[0], &rows[2]);
      rows[3] = SelectKth(series.data(), 0, count - 1, k);
      rows[1] = SeriesRms(series, count);
    }
    const SeriesCell cell = CellOf(s);
    for (size_t r = 0; r < 4; ++r) std::memcpy(bytes + cell.offset + 4 * r * cell.rowStep, &rows[r], 4);
  }
  for (float* block : {m_record.activePower, m_record.reactivePower, m_record.apparentPower, m_record.powerFactor}) {
    for (int i = 0; i < 4; ++i) block[i] = n > 0 ? block[i] / static_cast<float>(n) : 0.0f;
  }
  m_record.frequency = n > 0 ? m_record.frequency / static_cast<float>(n) : 0.0f;
}

void StatisTicsData::Reset() {
  m_record.Clear();
  for (auto& series : m_series) series.clear();
}
