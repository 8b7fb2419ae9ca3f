#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/BenchLooks.h"
#include "engine/MaskedLook.h"
#include "engine/MasksJson.h"
#include "engine/ParallelRows.h"

// The masked look over a 24-megapixel frame with three masks (linear, radial, brush), each with a
// local look, reported as a ratio ("xUnmasked") to the same global look without masks, timed in
// alternation in the same run; and what building such a look costs while a brush stroke grows.

namespace {

constexpr int FrameW = BenchWidth;
constexpr int FrameH = BenchHeight;

// Smooth colour ramps with a fine texture, as 16-bit samples.
const std::vector<quint16>& Samples() {
  static const std::vector<quint16> samples = [] {
    std::vector<quint16> s(size_t(FrameW) * FrameH * 3);
    size_t i = 0;
    for (int y = 0; y < FrameH; ++y)
      for (int x = 0; x < FrameW; ++x) {
        const unsigned texture = ((unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u)) >> 25;
        s[i++] = quint16(40 + x * 8 + texture * 16);
        s[i++] = quint16(300 + y * 11 + texture * 16);
        s[i++] = quint16(900 + (x + 2 * y) * 3 + texture * 16);
      }
    return s;
  }();
  return samples;
}

void Rows(const TLook& look, uint8_t* out, int first, int end) {
  constexpr float scale = 1.0f / 65535;
  for (int y = first; y < end; ++y) {
    const quint16* s = Samples().data() + size_t(y) * FrameW * 3;
    uint8_t* d = out + size_t(y) * FrameW * 4;
    for (int x = 0; x < FrameW; ++x, s += 3, d += 4) {
      float r = s[0] * scale, g = s[1] * scale, b = s[2] * scale;
      look.ProcessAt(float(x) + 0.5f, float(y) + 0.5f, r, g, b);
      d[0] = To8(b), d[1] = To8(g), d[2] = To8(r), d[3] = 255;
    }
  }
}

double Render(const TLook& look, bool allCores, std::vector<uint8_t>& out) {
  const auto start = std::chrono::steady_clock::now();
  if (allCores)
    ParallelForRows(FrameH, [&](int first, int end) { Rows(look, out.data(), first, end); });
  else
    Rows(look, out.data(), 0, FrameH);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: 1 for all cores. Each iteration renders the unmasked look, then the masked one.
void BM_MaskedLook24Mpx(benchmark::State& st) {
  const bool allCores = st.range(0) != 0;
  const IDevelopLook plain = MaskedBenchLook(false), masked = MaskedBenchLook(true);
  std::vector<uint8_t> out(size_t(FrameW) * FrameH * 4);
  Samples();
  double plainTotal = 0, maskedTotal = 0;
  for (auto _ : st) {
    plainTotal += Render(*plain, allCores, out);
    const double t = Render(*masked, allCores, out);
    maskedTotal += t;
    st.SetIterationTime(t);
    benchmark::ClobberMemory();
  }
  st.counters["xUnmasked"] = maskedTotal / plainTotal;
  st.counters["Mpx/s"] =
      benchmark::Counter(double(st.iterations()) * FrameW * FrameH / 1e6 / maskedTotal);
}
BENCHMARK(BM_MaskedLook24Mpx)
    ->ArgName("allCores")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(8.0);

// One look build while the brushed mask's last stroke grows by a point per build, as during a
// drag; argument 1 goes through the brush cache, 0 paints every stroke afresh each time.
void BM_MaskedLookBuildDuringDrag(benchmark::State& st) {
  const bool cached = st.range(0) != 0;
  BrushCacheClear();
  std::vector<IEditState> states;
  for (int points = 300; points < 700; ++points)
    states.push_back(MaskedBenchState(true, points));
  // The drag starts with the stroke as the cache already holds it.
  CreateLookWithMasks(states[0], {}, FrameW, FrameH, TWhiteBalanceInfo{});
  size_t i = 1;
  for (auto _ : st) {
    if (!cached) BrushCacheClear();
    const IDevelopLook look =
        CreateLookWithMasks(states[i], {}, FrameW, FrameH, TWhiteBalanceInfo{});
    benchmark::DoNotOptimize(look.get());
    i = (i + 1) % states.size();
  }
  BrushCacheClear();
}
BENCHMARK(BM_MaskedLookBuildDuringDrag)
    ->ArgName("cached")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
