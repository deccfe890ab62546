#include "spectrum.h"

#include <fftw3.h>

#include <cstring>
#include <new>

namespace loop {

struct Spectrum::Plan {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
};

namespace {

// FFTW's planner is not thread-safe. Calvex, which plans in the same process, switches on FFTW's
// own planner lock as well, so both take that one lock whichever plans first.
void UseThreadSafePlanner() {
  static const bool done = (fftwf_make_planner_thread_safe(), true);
  (void)done;
}

}  // namespace

Spectrum::Spectrum() : m_Plan(new Plan) {
  UseThreadSafePlanner();
  m_Plan->in = fftwf_alloc_real(kPoints);
  m_Plan->out = fftwf_alloc_complex(kBins);
  if (m_Plan->in && m_Plan->out) {
    m_Plan->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kPoints), m_Plan->in, m_Plan->out, FFTW_ESTIMATE);
  }
  if (!m_Plan->plan) {
    fftwf_free(m_Plan->in);
    fftwf_free(m_Plan->out);
    delete m_Plan;
    throw std::bad_alloc();
  }
}

Spectrum::~Spectrum() {
  fftwf_destroy_plan(m_Plan->plan);
  fftwf_free(m_Plan->in);
  fftwf_free(m_Plan->out);
  delete m_Plan;
}

void Spectrum::Transform(const float* in, std::complex<float>* out) {
  std::memcpy(m_Plan->in, in, kPoints * sizeof(float));
  fftwf_execute(m_Plan->plan);
  std::memcpy(static_cast<void*>(out), m_Plan->out, kBins * sizeof(fftwf_complex));
}

}  // namespace loop
