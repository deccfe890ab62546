// A COMTRADE set of any bytes (CFG, then DAT after "\n--\n"): opened by the reader of the
// transient alarm screen, its display window loaded and its samples read.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "recording/wave_record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [cfg, dat] = kxfuzz::SplitInput(data, size);
  kxfuzz::WriteFile("in.CFG", cfg);
  kxfuzz::WriteFile("in.DAT", dat);
  const std::string base = kxfuzz::Folder() + "in";
  CWaveRecordReader reader;
  if (reader.Open(std::u16string(base.begin(), base.end())) != 1) return 0;
  CWaveDataBuffer window;
  reader.LoadWaveData(&window);
  const int channels = reader.GetAnalogCount() + reader.GetDigitalCount();
  if (channels > 0 && channels <= 4096) {
    constexpr int kCount = 8;
    std::vector<float> values(static_cast<size_t>(channels) * 2 * kCount);
    reader.ReadSamples(1, values.data(), kCount);
    reader.ReadTwoRanges(1, kCount, std::max(1, reader.GetTotalSamples() - kCount + 1), kCount, values.data());
    if (!reader.GetRates().empty()) reader.ReadRateSegment(reader.GetRates()[0].samp, values.data(), 2 * kCount);
  }
  reader.Close();
  return 0;
}
