#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <vector>

#include "bench/BenchLooks.h"
#include "engine/ParallelRows.h"

// The row path of the looks (ProcessRow) against one ProcessAt call per pixel over the 24-megapixel
// frame, 16-bit samples in and 8-bit BGRA out, reported as a ratio ("xProcessAt", below 1 is
// faster) of the two timed in alternation in the same run.

namespace {

constexpr int Width = BenchWidth;
constexpr int Height = BenchHeight;

void RowRows(const TLook& look, const quint16* src, uint8_t* dst, int first, int end) {
  constexpr float scale = 1.0f / 65535;
  std::vector<float> xs(Width), ys(Width), rs(Width), gs(Width), bs(Width);
  for (int x = 0; x < Width; ++x)
    xs[size_t(x)] = float(x) + 0.5f;
  for (int y = first; y < end; ++y) {
    const quint16* s = src + size_t(y) * Width * 3;
    uint8_t* d = dst + size_t(y) * Width * 4;
    for (size_t x = 0; x < size_t(Width); ++x, s += 3) {
      ys[x] = float(y) + 0.5f;
      rs[x] = s[0] * scale, gs[x] = s[1] * scale, bs[x] = s[2] * scale;
    }
    look.ProcessRow(xs.data(), ys.data(), rs.data(), gs.data(), bs.data(), Width);
    for (size_t x = 0; x < size_t(Width); ++x, d += 4)
      d[0] = To8(bs[x]), d[1] = To8(gs[x]), d[2] = To8(rs[x]), d[3] = 255;
  }
}

// The processor time of the calling thread.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Seconds for the whole frame into out: on all cores the time that passes, on one core the
// thread's processor time, so that other programs sharing the core count for neither side.
double Seconds(bool byRow, const TLook& look, bool allCores, std::vector<uint8_t>& out) {
  const auto rows = [&look, byRow](const quint16* src, uint8_t* dst, int first, int end) {
    if (byRow)
      RowRows(look, src, dst, first, end);
    else
      ProcessAtRows(&look, src, dst, first, end);
  };
  if (allCores) return LookFrameSeconds(rows, true, out);
  const double start = ThreadSeconds();
  rows(LookBenchFrame()->Pixels(), out.data(), 0, Height);
  return ThreadSeconds() - start;
}

// Arguments: the look (0 to 2 the levels of the look benchmark, 3 its global look with the three
// masks of the masked-look benchmark) and 1 for all cores.
void BM_LookRow24Mpx(benchmark::State& st) {
  const int kind = int(st.range(0));
  const bool allCores = st.range(1) != 0;
  const IDevelopLook look = kind < 3 ? LevelBenchLook(kind) : MaskedBenchLook(true);
  std::vector<uint8_t> out(size_t(Width) * Height * 4);
  Seconds(false, *look, allCores, out);  // makes the frame and maps the output
  double rowTotal = 0, pixelTotal = 0;
  for (auto _ : st) {
    pixelTotal += Seconds(false, *look, allCores, out);
    const double t = Seconds(true, *look, allCores, out);
    st.SetIterationTime(t);
    rowTotal += t;
    benchmark::ClobberMemory();
  }
  st.counters["xProcessAt"] = rowTotal / pixelTotal;
  st.counters["Mpx/s"] =
      benchmark::Counter(double(st.iterations()) * Width * Height / 1e6 / rowTotal);
}
BENCHMARK(BM_LookRow24Mpx)
    ->ArgNames({"look", "allCores"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
