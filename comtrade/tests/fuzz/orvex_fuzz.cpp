// A CFG and a DAT file of any bytes (cut at "\n--\n"): loaded, described and read sample by
// sample. Whatever loads describes no more channels than the text has lines.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "comtrade.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [cfg, dat] = kxfuzz::SplitInput(data, size);
  kxfuzz::WriteFile("in.CFG", cfg);
  kxfuzz::WriteFile("in.DAT", dat);
  IComtrade* object = IComtrade::CreateObject();
  if (object == nullptr || object->Init(nullptr, 1 << 20) != 1) abort();
  object->SetFileName(kxfuzz::Folder(), "in");
  if (object->Load() == 1) {
    int32_t analog = 0, digital = 0;
    object->GetChannelCount(&analog, &digital);
    if (analog < 0 || digital < 0 || analog + digital > std::count(cfg.begin(), cfg.end(), '\n') + 1) abort();
    ComtradeAnalogChannel a;
    ComtradeDigitalChannel d;
    ComtradeSampleRate rate;
    for (int32_t c = 0; c < analog; ++c) object->GetAnalogChannel(c, &a);
    for (int32_t c = 0; c < digital; ++c) object->GetDigitalChannel(c, &d);
    for (int32_t r = 0; r < object->GetSampleRateCount(); ++r) object->GetSampleRate(r, &rate);
    constexpr int32_t kSamples = 16;
    std::vector<int16_t> values(static_cast<size_t>(analog) * kSamples);
    std::vector<uint8_t> bits(static_cast<size_t>(digital) * kSamples);
    for (int32_t c = 0; c < analog; ++c) {
      const ComtradeChannelData where{values.data() + c * kSamples, 2};
      object->SetAnalogData(c, &where);
    }
    for (int32_t c = 0; c < digital; ++c) {
      const ComtradeChannelData where{bits.data() + c * kSamples, 1};
      object->SetDigitalData(c, &where);
    }
    const int32_t read = object->ReadSamples(0, kSamples);
    if (read < 0 || read > kSamples) abort();
    object->ReadSamples(kSamples, kSamples);
  }
  object->Release();
  delete object;
  return 0;
}
