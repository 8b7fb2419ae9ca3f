#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchLooks.h"
#include "engine/DevelopLook.h"
#include "engine/LinearImage.h"
#include "engine/ParallelRows.h"

// ProcessAt over a 24-megapixel frame, 16-bit samples in and 8-bit BGRA out, each look reported as
// a ratio ("xPlain") to a plain 16-bit-to-float-to-8-bit loop over the same frame in the same run.

namespace {

constexpr int Width = BenchWidth;
constexpr int Height = BenchHeight;

// Rows [first, end) of the frame through the look (none: the plain conversion).
void Rows(const TLook* look, const quint16* src, uint8_t* dst, int first, int end) {
  constexpr float scale = 1.0f / 65535;
  for (int y = first; y < end; ++y) {
    const quint16* s = src + size_t(y) * Width * 3;
    uint8_t* d = dst + size_t(y) * Width * 4;
    for (int x = 0; x < Width; ++x, s += 3, d += 4) {
      float r = s[0] * scale, g = s[1] * scale, b = s[2] * scale;
      if (look) look->ProcessAt(float(x) + 0.5f, float(y) + 0.5f, r, g, b);
      d[0] = To8(b);
      d[1] = To8(g);
      d[2] = To8(r);
      d[3] = 255;
    }
  }
}

double RenderSeconds(const TLook* look, bool allCores, std::vector<uint8_t>& out) {
  const quint16* src = LookBenchFrame()->Pixels();
  const auto start = std::chrono::steady_clock::now();
  if (allCores)
    ParallelForRows(Height, [&](int first, int end) { Rows(look, src, out.data(), first, end); });
  else
    Rows(look, src, out.data(), 0, Height);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arguments: the look's level (-1 the plain loop, 0 gains, 1 tone, colour and curves, 2 also
// mixer, grading and grain) and 1 for all cores.
void BM_ProcessAt24Mpx(benchmark::State& st) {
  const int level = int(st.range(0));
  const bool allCores = st.range(1) != 0;
  const IDevelopLook look = level < 0 ? nullptr : LevelBenchLook(level);
  std::vector<uint8_t> out(size_t(Width) * Height * 4);
  RenderSeconds(nullptr, allCores, out);  // makes the frame and maps the output
  // The plain loop runs beside every iteration, so that a machine whose load changes during the
  // run changes both sides of the ratio alike.
  double total = 0, plain = 0;
  for (auto _ : st) {
    plain += RenderSeconds(nullptr, allCores, out);
    const double t = RenderSeconds(look.get(), allCores, out);
    st.SetIterationTime(t);
    total += t;
    benchmark::ClobberMemory();
  }
  st.counters["xPlain"] = total / plain;
  st.counters["Mpx/s"] = benchmark::Counter(double(st.iterations()) * Width * Height / 1e6 / total);
}
BENCHMARK(BM_ProcessAt24Mpx)
    ->ArgNames({"level", "allCores"})
    ->ArgsProduct({{-1, 0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
