#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/BenchLooks.h"
#include "engine/DetailFilters.h"
#include "photo/GpuRenderer.h"
#include "photo/ViewRender.h"

// Frames of the GPU renderer: the 6000 x 4000 look frame at 100 % in a 2560 x 1440 view with look
// level 2, the source texture and the look's description already on the card. Reported as a ratio
// ("xProcessor") to the processor drawing the same frame beside it in the same run; the renderer
// takes Mesa's software device, as CI does.

namespace {

constexpr int ViewW = 2560;
constexpr int ViewH = 1440;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws the frame at the origin an iteration gives (moved by step each time) with detail or
// without, on the card and on the processor, and times each.
void GpuFrameAgainstProcessor(benchmark::State& st, double stepX, double stepY,
                              const TDetailSettings* detail) {
  TGpuOptions options;
  options.SoftwareDevice = true;
  TGpuRenderer gpu(options);
  if (!gpu.Init()) {
    st.SkipWithError(qPrintable(gpu.LastError()));
    return;
  }
  const ILinearImage source = LookBenchFrame();
  const IDevelopLook look = LevelBenchLook(2);
  std::vector<quint8> out(size_t(ViewW) * ViewH * 4);
  double originX = -1000.5, originY = -1200.5;
  const auto draw = [&] {
    return gpu.Render(source, 1, originX, originY, out.data(), ViewW * 4, ViewW, ViewH, 0xFF1C1C1C,
                      look, nullptr, detail);
  };
  if (!draw()) {
    st.SkipWithError(qPrintable(gpu.LastError()));
    return;
  }
  double total = 0, processor = 0;
  for (auto _ : st) {
    originX += stepX;
    originY += stepY;
    auto start = std::chrono::steady_clock::now();
    RenderLinearView(source, 1, originX, originY, out.data(), ViewW * 4, ViewW, ViewH, 0xFF1C1C1C,
                     look, nullptr);
    if (detail) ApplyDetail(out.data(), qint64(out.size()), ViewW * 4, ViewW, ViewH, *detail, 1);
    processor += Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!draw()) {
      st.SkipWithError(qPrintable(gpu.LastError()));
      return;
    }
    const double t = Seconds(start);
    st.SetIterationTime(t);
    total += t;
    benchmark::ClobberMemory();
  }
  st.counters["xProcessor"] = total / processor;
}

// Panning: only the constants change.
void BM_GpuPanFrame(benchmark::State& st) {
  GpuFrameAgainstProcessor(st, -3, 2, nullptr);
}
BENCHMARK(BM_GpuPanFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same frame with all six detail filters at zoom 1 (luminance noise at radius 3), against
// RenderLinearView plus ApplyDetail.
void BM_GpuDetailFrame(benchmark::State& st) {
  const TDetailSettings detail{80, 1.5, 20, 70, 50, 40, 40, 30};
  GpuFrameAgainstProcessor(st, 0, 0, &detail);
}
BENCHMARK(BM_GpuDetailFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
