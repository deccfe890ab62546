// Real transform of one window of 10 cycles (12 on 60 Hz networks) resampled to 5120 points: bin k
// is k / 10 (k / 12) of the measured power frequency.
#pragma once
#include <complex>
#include <cstddef>

namespace loop {

class Spectrum {
 public:
  static constexpr size_t kPoints = 5120;
  static constexpr size_t kBins = kPoints / 2 + 1;

  Spectrum();
  ~Spectrum();
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  void Transform(const float* in, std::complex<float>* out);

 private:
  struct Plan;
  Plan* m_Plan;
};

}  // namespace loop
