// Real transform of one 10-cycle window resampled to 5120 points (512 per cycle): bin k is
// k / 10 of the measured power frequency.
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
