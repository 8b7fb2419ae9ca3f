#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchLooks.h"
#include "engine/LinearPyramid.h"
#include "photo/ViewRender.h"

// The image viewer's two frames of a 2560 x 1440 view of a 6000 x 4000 photo with look level 2: the
// half-resolution draft it shows while develop controls move (half the zoom, from the pyramid level
// that zoom picks) against the full frame, timed alternately in the same run and reported as the
// draft's share of the full frame's time ("xFull"). Argument: the zoom in percent, 0 for fitted.

namespace {

constexpr int ViewW = 2560;
constexpr int ViewH = 1440;

double Seconds(const ILinearImage& level, double zoom, double originX, double originY,
               std::vector<quint8>& out, int w, int h, const IDevelopLook& look) {
  const auto start = std::chrono::steady_clock::now();
  RenderLinearView(level, zoom, originX, originY, out.data(), w * 4, w, h, 0xFF1C1C1C, look,
                   nullptr);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ViewerDraftAgainstFull(benchmark::State& st) {
  const IDevelopLook look = LevelBenchLook(2);
  TLinearPyramid pyramid(HashedBenchImage());
  const double fit = std::min(double(ViewW) / BenchWidth, double(ViewH) / BenchHeight);
  const double zoom = st.range(0) > 0 ? double(st.range(0)) / 100 : fit;
  // Centred, as the viewer shows a fitted photo or the middle of a zoomed one.
  const double originX = (ViewW - BenchWidth * zoom) / 2,
               originY = (ViewH - BenchHeight * zoom) / 2;
  const ILinearImage full = pyramid.PickLevel(zoom), draft = pyramid.PickLevel(zoom * 0.5);
  const int dw = (ViewW + 1) / 2, dh = (ViewH + 1) / 2;
  std::vector<quint8> out(size_t(ViewW) * ViewH * 4);
  Seconds(full, zoom, originX, originY, out, ViewW, ViewH, look);
  double fullTotal = 0, draftTotal = 0;
  for (auto _ : st) {
    fullTotal += Seconds(full, zoom, originX, originY, out, ViewW, ViewH, look);
    const double t = Seconds(draft, zoom * 0.5, originX * 0.5, originY * 0.5, out, dw, dh, look);
    st.SetIterationTime(t);
    draftTotal += t;
    benchmark::ClobberMemory();
  }
  st.counters["xFull"] = draftTotal / fullTotal;
  st.counters["fullMs"] = fullTotal * 1000 / double(st.iterations());
}
BENCHMARK(BM_ViewerDraftAgainstFull)
    ->ArgName("zoomPercent")
    ->Arg(0)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
