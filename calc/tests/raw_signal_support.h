// Raw signal blocks for the tests: owned buffers, and sources whose samples and times identify each point.
#pragma once

#include <gtest/gtest.h>

#include "calvex.h"

namespace calvex_test {

// Sample of channel c at the stream's point index k: distinct for every channel and point.
inline int16_t StreamSample(uint32_t c, int64_t k) { return static_cast<int16_t>((k * 7 + c * 4001) % 30000); }

// A raw signal with an owned buffer of n points, destroyed with the object.
class Signal {
 public:
  explicit Signal(uint32_t n) {
    EXPECT_EQ(electric_raw_signal_init(&m_Signal), CALVEX_OK);
    EXPECT_EQ(electric_raw_signal_dynamic_allocate_buffer(&m_Signal, n), CALVEX_OK);
  }
  ~Signal() { electric_raw_signal_destroy(&m_Signal); }
  Signal(const Signal &) = delete;
  Signal &operator=(const Signal &) = delete;

  // Points first .. first + n - 1 of a stream sampled every `step` time units from time 0.
  void FillFromStream(int64_t first, int64_t step) {
    const uint32_t n = m_Signal.point_count;
    for (uint32_t c = 0; c < CALVEX_RAW_CHANNELS; ++c)
      for (uint32_t k = 0; k < n; ++k) m_Signal.samples[c * n + k] = StreamSample(c, first + k);
    m_Signal.start_time = first * step;
    m_Signal.end_time = (first + n - 1) * step;
  }

  electric_raw_signal *operator->() { return &m_Signal; }
  electric_raw_signal *get() { return &m_Signal; }
  int16_t At(uint32_t c, uint32_t k) const { return m_Signal.samples[c * m_Signal.point_count + k]; }

 private:
  electric_raw_signal m_Signal{};
};

}  // namespace calvex_test
