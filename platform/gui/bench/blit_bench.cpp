// Block transfers of the drawing layer at the sizes the pages use: a 525 x 160 plot copied from
// its memory layer to a window (clipped and not), the whole 640 x 480 frame, a title strip
// stretched to 525 x 32 and a colour-keyed picture.
#include <benchmark/benchmark.h>

#include "gui/dc.h"
#include "gui/gdi.h"

namespace {

// A source filled with a gradient so that no copy can take a shortcut on uniform pixels.
struct Surfaces {
  Surfaces(int w, int h) {
    source.Create(w, h);
    target.Create(640, 480);
    gui::CDC(source).GradientFill({0, 0, w, h}, gui::Rgb(0, 20, 40), gui::Rgb(200, 220, 240), true);
  }
  gui::CBitmap source, target;
};

void BM_BitBltPlot(benchmark::State& state) {
  Surfaces s(525, 160);
  gui::CDC from(s.source), to(s.target);
  // range 0: no clip; 1: the clip of a window partly covered by another (two rectangles)
  if (state.range(0) == 1) to.SetClipRects({{0, 0, 640, 100}, {0, 100, 300, 480}});
  for (auto _ : state) {
    to.BitBlt(0, 160, 525, 160, from, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 525 * 160 * 4);
}
BENCHMARK(BM_BitBltPlot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BitBltFrame(benchmark::State& state) {
  Surfaces s(640, 480);
  gui::CDC from(s.source), to(s.target);
  for (auto _ : state) {
    to.BitBlt(0, 0, 640, 480, from, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 4);
}
BENCHMARK(BM_BitBltFrame)->Unit(benchmark::kMicrosecond);

void BM_BitBltScroll(benchmark::State& state) {
  Surfaces s(1, 1);
  gui::CDC dc(s.target);
  dc.GradientFill({0, 0, 640, 480}, gui::Rgb(0, 20, 40), gui::Rgb(200, 220, 240), false);
  for (auto _ : state) {
    dc.BitBlt(0, 0, 639, 480, dc, 1, 0);  // within one bitmap, overlapping
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BitBltScroll)->Unit(benchmark::kMicrosecond);

void BM_StretchBltStrip(benchmark::State& state) {
  Surfaces s(64, 32);
  gui::CDC from(s.source), to(s.target);
  for (auto _ : state) {
    to.StretchBlt(0, 0, 525, 32, from, 0, 0, 64, 32);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StretchBltStrip)->Unit(benchmark::kMicrosecond);

void BM_TransparentBltPicture(benchmark::State& state) {
  Surfaces s(330, 330);
  gui::CDC from(s.source), to(s.target);
  from.FillSolidRect({100, 100, 230, 230}, gui::Rgb(255, 0, 255));
  for (auto _ : state) {
    to.TransparentBlt(0, 0, 330, 330, from, 0, 0, 330, 330, gui::Rgb(255, 0, 255));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TransparentBltPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
