#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchLooks.h"
#include "engine/LinearPyramid.h"
#include "engine/ParallelRows.h"
#include "photo/ViewRender.h"

// RenderLinearView of a 6000 x 4000 photo fitted into a 2560 x 1440 view, from the pyramid level
// the viewer would pick, on all cores, reported as a ratio ("xPlain") to a plain 16-bit-to-8-bit
// loop over the same 2560 x 1440 pixels timed beside it in the same run.

namespace {

constexpr int ViewW = 2560;
constexpr int ViewH = 1440;

double PlainSeconds(const TLinearImage& level, std::vector<quint8>& out) {
  constexpr float scale = 1.0f / 65535;
  const auto start = std::chrono::steady_clock::now();
  ParallelForRows(ViewH, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const quint16* s = level.Pixels() + size_t(y) * size_t(level.Width()) * 3;
      quint8* d = out.data() + size_t(y) * ViewW * 4;
      for (int x = 0; x < ViewW; ++x, s += 3, d += 4)
        d[0] = To8(s[2] * scale), d[1] = To8(s[1] * scale), d[2] = To8(s[0] * scale), d[3] = 255;
    }
  });
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: the look, -1 none, 0 gains only, 1 and 2 the richer levels of the look benchmark.
void BM_RenderLinearViewFit(benchmark::State& st) {
  const int level = int(st.range(0));
  const IDevelopLook look = level < 0 ? nullptr : LevelBenchLook(level);
  TLinearPyramid pyramid(HashedBenchImage());
  const double zoom = std::min(double(ViewW) / BenchWidth, double(ViewH) / BenchHeight);
  const ILinearImage source = pyramid.PickLevel(zoom);
  const double originX = (ViewW - BenchWidth * zoom) / 2,
               originY = (ViewH - BenchHeight * zoom) / 2;
  std::vector<quint8> out(size_t(ViewW) * ViewH * 4);
  PlainSeconds(*source, out);
  double total = 0, plain = 0;
  for (auto _ : st) {
    plain += PlainSeconds(*source, out);
    const auto start = std::chrono::steady_clock::now();
    RenderLinearView(source, zoom, originX, originY, out.data(), ViewW * 4, ViewW, ViewH,
                     0xFF1C1C1C, look, nullptr);
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    st.SetIterationTime(t);
    total += t;
    benchmark::ClobberMemory();
  }
  st.counters["xPlain"] = total / plain;
  st.counters["levelWidth"] = double(source->Width());
}
BENCHMARK(BM_RenderLinearViewFit)
    ->ArgName("look")
    ->DenseRange(-1, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
