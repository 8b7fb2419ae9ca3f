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

double RenderSeconds(const TLook* look, bool allCores, std::vector<uint8_t>& out) {
  return LookFrameSeconds([look](const quint16* src, uint8_t* dst, int first,
                                 int end) { ProcessAtRows(look, src, dst, first, end); },
                          allCores, out);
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
