// The DSP's transforms and Calvex's plan in one process: planning from several threads at once
// through both libraries is safe, and the plans made that way transform correctly.
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "calvex.h"
#include "spectrum.h"

namespace {

// Largest bin of a sine of 10 cycles over the window.
size_t PeakBin(loop::Spectrum& spectrum) {
  std::vector<float> in(loop::Spectrum::kPoints);
  for (size_t k = 0; k < in.size(); ++k) in[k] = static_cast<float>(std::sin(2 * M_PI * 10.0 * k / in.size()));
  std::vector<std::complex<float>> out(loop::Spectrum::kBins);
  spectrum.Transform(in.data(), out.data());
  size_t peak = 0;
  for (size_t k = 1; k < out.size(); ++k) {
    if (std::abs(out[k]) > std::abs(out[peak])) peak = k;
  }
  return peak;
}

bool CalvexContextRoundTrip() {
  pq_context_definition table[1] = {{{CALVEX_DEFINITION_END, 0, 0, 0}, {0, 0, 0, 0}, nullptr}};
  const device_context_config config = {2,  2,  25600.0f, 5120, 0.02f,        0.001f, "plan",
                                        50, 50, 50,       35,   {0, 0, 0, 0}, 50,     table};
  device_context context{};
  const bool made = device_context_init(&context, &config) == CALVEX_OK;
  device_context_destroy(&context);
  return made;
}

TEST(PlannerLock, DspAndCalvexPlanAtOnce) {
  constexpr int kRounds = 20;
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int r = 0; r < kRounds; ++r) {
        if (t % 2 == 0) {
          loop::Spectrum spectrum;
          failures[t] += PeakBin(spectrum) != 10;
        } else {
          failures[t] += !CalvexContextRoundTrip();
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
