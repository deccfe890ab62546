#include "flicker_channel.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "calvex.h"
#include "loop/protocol.h"

namespace loop {
void FlickerChannel::Release::operator()(flicker_meter* meter) const {
  flicker_meter_destroy(meter);
  std::free(meter);
}

FlickerChannel::FlickerChannel(uint32_t lineFrequency, int lampVolts, float voltsPerCount, int16_t dcOffset)
    : m_Meter(flicker_meter_create(static_cast<float>(proto::kSampleRate))), m_DcOffset(dcOffset) {
  if (!m_Meter) throw std::bad_alloc();
  flicker_meter_select_lamp(m_Meter.get(), lampVolts, lineFrequency == 60U ? 60 : 50);
  flicker_meter_set_scale(m_Meter.get(), voltsPerCount);
}

void FlickerChannel::Feed(const int16_t* counts, size_t count) {
  std::array<int16_t, kChunk> chunk;
  // A chunk completes at most two blocks of decimated values.
  std::array<float, 2 * CALVEX_FLICKER_BLOCK> pinst;
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(kChunk, count - done);
    for (size_t i = 0; i < n; ++i) {
      chunk[i] = static_cast<int16_t>(std::clamp(counts[done + i] - m_DcOffset, -32768, 32767));
    }
    pinst.fill(-1.0F);  // the meter writes only the values of the blocks it completes
    flicker_meter_input(m_Meter.get(), chunk.data(), static_cast<uint32_t>(n), pinst.data(),
                        static_cast<uint32_t>(pinst.size()));
    for (float v : pinst) m_PinstMax = std::max(m_PinstMax, v);
    done += n;
  }
}

void FlickerChannel::AddWindowRms(double volts) { flicker_meter_add_rms(m_Meter.get(), static_cast<float>(volts)); }

double FlickerChannel::ClosePst() {
  float pst = 0;
  flicker_meter_pst(m_Meter.get(), &pst, nullptr, 0);
  return pst;
}

double FlickerChannel::ClosePlt() {
  float plt = 0;
  flicker_meter_plt(m_Meter.get(), &plt);
  return plt;
}

double FlickerChannel::TakePinstMax() {
  const double v = m_PinstMax;
  m_PinstMax = 0;
  return v;
}

}  // namespace loop
