#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/BenchLooks.h"
#include "engine/ParallelRows.h"

// The row path of the looks (ProcessRow) against one ProcessAt call per pixel over the 24-megapixel
// frame, 16-bit samples in and 8-bit BGRA out, reported as a ratio ("xProcessAt", below 1 is
// faster) of the two timed in alternation in the same run.

namespace {

constexpr int Width = BenchWidth;
constexpr int Height = BenchHeight;

void PixelRows(const TLook& look, const quint16* src, uint8_t* dst, int first, int end) {
  constexpr float scale = 1.0f / 65535;
  for (int y = first; y < end; ++y) {
    const quint16* s = src + size_t(y) * Width * 3;
    uint8_t* d = dst + size_t(y) * Width * 4;
    for (int x = 0; x < Width; ++x, s += 3, d += 4) {
      float r = s[0] * scale, g = s[1] * scale, b = s[2] * scale;
      look.ProcessAt(float(x) + 0.5f, float(y) + 0.5f, r, g, b);
      d[0] = To8(b), d[1] = To8(g), d[2] = To8(r), d[3] = 255;
    }
  }
}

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

using TRowsFunc = void (*)(const TLook&, const quint16*, uint8_t*, int, int);

double Seconds(TRowsFunc rows, const TLook& look, bool allCores, std::vector<uint8_t>& out) {
  const quint16* src = LookBenchFrame()->Pixels();
  const auto start = std::chrono::steady_clock::now();
  if (allCores)
    ParallelForRows(Height, [&](int first, int end) { rows(look, src, out.data(), first, end); });
  else
    rows(look, src, out.data(), 0, Height);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Arguments: the look (0 to 2 the levels of the look benchmark, 3 its global look with the three
// masks of the masked-look benchmark) and 1 for all cores.
void BM_LookRow24Mpx(benchmark::State& st) {
  const int kind = int(st.range(0));
  const bool allCores = st.range(1) != 0;
  const IDevelopLook look = kind < 3 ? LevelBenchLook(kind) : MaskedBenchLook(true);
  std::vector<uint8_t> out(size_t(Width) * Height * 4);
  Seconds(PixelRows, *look, allCores, out);  // makes the frame and maps the output
  double rowTotal = 0, pixelTotal = 0;
  for (auto _ : st) {
    pixelTotal += Seconds(PixelRows, *look, allCores, out);
    const double t = Seconds(RowRows, *look, allCores, out);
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
