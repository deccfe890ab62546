#include "statistics_card.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/module_paths.h"
#include "recording/statistics_data.h"

namespace screentest {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSampleSize = 1735;

void NamePerPhase(float (&block)[4][3], float base, int n, int count) {
  for (int row = 0; row < 4; ++row)
    for (int p = 0; p < 3; ++p) block[row][p] = NamedStatValue(base, row, p, 0, n, count);
}

void NameHarmonic(float (&block)[4][3][4], float base, int n, int count) {
  for (int row = 0; row < 4; ++row)
    for (int p = 0; p < 3; ++p)
      for (int j = 0; j < 4; ++j) block[row][p][j] = NamedStatValue(base, row, p, j, n, count);
}

void NamedRecord(CStatisticsRecord& r, int n, int count) {
  r.Clear();
  NamePerPhase(r.voltRms, 400.0f, n, count);
  NamePerPhase(r.currRms, 8.0f, n, count);
  NamePerPhase(r.voltThd, 16.0f, n, count);
  NamePerPhase(r.currThd, 16.0f, n, count);
  NamePerPhase(r.voltFund, 400.0f, n, count);
  NameHarmonic(r.voltHarm, 16.0f, n, count);
  NamePerPhase(r.currFund, 8.0f, n, count);
  NameHarmonic(r.currHarm, 16.0f, n, count);
  for (int row = 0; row < 4; ++row) {
    r.voltUnbalance[row] = NamedStatValue(10.0f, row, 0, 0, n, count);
    r.currUnbalance[row] = NamedStatValue(20.0f, row, 0, 0, n, count);
  }
  // Powers: total then L1-L3 as rows 0-3 of a single-value block.
  for (int k = 0; k < 4; ++k) {
    r.activePower[k] = NamedStatValue(1000.0f, k, 0, 0, n, count);
    r.reactivePower[k] = NamedStatValue(500.0f, k, 0, 0, n, count);
    r.apparentPower[k] = NamedStatValue(1200.0f, k, 0, 0, n, count);
    r.powerFactor[k] = NamedStatValue(1.0f, k, 0, 0, n, count);
  }
  r.frequency = 50.0f + static_cast<float>(std::sin(2.0 * kPi * n / std::max(count, 1)));
  for (int p = 0; p < 3; ++p) {
    r.pst[p] = NamedStatValue(2.0f, 0, p, 0, n, count);
    r.plt[p] = NamedStatValue(1.5f, 0, p, 0, n, count);
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

SYSTEMTIME TimeOfDay(int minutes, int seconds = 0) {
  SYSTEMTIME t{};
  t.wHour = static_cast<uint16_t>(minutes / 60);
  t.wMinute = static_cast<uint16_t>(minutes % 60);
  t.wSecond = static_cast<uint16_t>(seconds);
  return t;
}

}  // namespace

std::string StatisticsFolder() { return GetStorageCardPath() + "export/Statistics/"; }

std::string StatisticsFile(const std::string& day) { return StatisticsFolder() + day + ".pqs"; }

float NamedStatValue(float base, int row, int phase, int index, int n, int count) {
  const double wave = std::sin(2.0 * kPi * n / std::max(count, 1));
  return static_cast<float>(base * (0.5 + 0.1 * row + 0.03 * phase + 0.005 * index + 0.002 * wave));
}

void WriteSyntheticDay(const std::string& day, int count,
                       const std::function<void(int n, CStatisticsRecord& record)>& adjust) {
  std::filesystem::create_directories(StatisticsFolder());
  StatisTicsData writer(0);
  const int step = count > 0 ? 24 * 60 / count : 0;
  for (int n = 0; n < count; ++n) {
    NamedRecord(writer.Record(), n, count);
    if (adjust) adjust(n, writer.Record());
    writer.SetFileName(day);  // each write closes the file and forgets the name
    writer.Write(TimeOfDay(n * step));
  }
}

void WriteScenarioDay(const std::string& day, int hours) {
  std::filesystem::create_directories(StatisticsFolder());
  StatisTicsData stats(1);
  std::vector<float> sample(kSampleSize, 0.0f);
  constexpr int kStepSeconds = 3, kIntervalSeconds = 600;
  for (int start = 0; start < hours * 3600; start += kIntervalSeconds) {
    int n = 0;
    for (int t = start; t < start + kIntervalSeconds; t += kStepSeconds, ++n) {
      const double dayPhase = 2.0 * kPi * t / 86400.0;
      for (int p = 0; p < 3; ++p) {
        sample[p] = static_cast<float>(230.0 - (p == 0 ? 20.0 * std::sin(dayPhase / 2.0) : 0.0));
        sample[3 + p] = static_cast<float>(5.0 + 2.0 * std::sin(dayPhase - p));
        sample[1442 + 3 * p] = sample[p] * sample[3 + p] * 0.95f;
        sample[1443 + 3 * p] = sample[p] * sample[3 + p] * 0.31f;
        sample[1444 + 3 * p] = sample[p] * sample[3 + p];
        sample[1452 + p] = 0.95f;
        sample[1470 + 51 * p + 5] = 2.0f;
      }
      sample[1437] = 0.5f;
      sample[1439] = sample[1442] + sample[1445] + sample[1448];
      sample[1451] = 0.95f;
      stats.AddSample(sample.data(), static_cast<float>(50.0 + 0.02 * std::sin(t / 60.0)));
    }
    const float flicker[3] = {0.4f, 0.3f, 0.2f};
    if ((start + kIntervalSeconds) % 3600 == 0) {
      stats.SetPst(flicker);
      stats.SetPlt(flicker);
    }
    stats.Compute(n);
    stats.SetFileName(day);
    stats.Write(TimeOfDay(start / 60));
    stats.Reset();
  }
}

void WriteMalformedCopy(const std::string& source, const std::string& day, Malformed kind) {
  std::string bytes = ReadAll(StatisticsFile(source));
  const auto setHeaderLength = [&bytes](uint32_t length) {
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i) & 0xFF);
  };
  switch (kind) {
    case Malformed::TornTail: bytes.resize(bytes.size() - 500); break;
    case Malformed::HeaderOnly: bytes.resize(80); break;
    case Malformed::Empty: bytes.clear(); break;
    case Malformed::HeaderBeyondFile: setHeaderLength(static_cast<uint32_t>(bytes.size())); break;
    case Malformed::WrongHeaderLength: setHeaderLength(72); break;
  }
  WriteAll(StatisticsFile(day), bytes);
}

}  // namespace screentest
