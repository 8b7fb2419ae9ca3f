#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "bench/BenchLooks.h"
#include "controls/DevelopPanel.h"
#include "engine/Geometry.h"
#include "engine/LinearPyramid.h"
#include "photo/ViewRender.h"

// The develop panel's histogram (what ShowImage computes: a 480-wide rendering of the whole
// 6000 x 4000 photo through the look, then its histogram) after every look change, reported as a
// ratio ("xView") to the processor render of the same look into a 2560 x 1440 fitted view from the
// pyramid level the viewer would pick, timed beside it in the same run. The look: exposure,
// contrast and a tone curve. The second case is the same for a 16 x 4000 crop, whose rendering a
// 480-wide histogram would make 480 x 120,000: reported as a ratio ("xWhole") to the whole photo's
// histogram timed beside it.

namespace {

constexpr int ViewW = 2560;
constexpr int ViewH = 1440;

template <typename TWork>
double Seconds(const TWork& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PanelHistogram(benchmark::State& st) {
  const bool crop = st.range(0) == 1;
  const ILinearImage frame = LookBenchFrame();
  const IDevelopLook look = CreateLook(LookSettingsFromState(
      EmptyEditState()->Apply({BenchNum("g.exposure", 0.4), BenchNum("g.contrast", 30),
                               TEditChange::Text("g.curveLuma", "[[0,0],[0.5,0.55],[1,1]]")}),
      "g", {}));
  TLinearPyramid pyramid(frame);
  const double zoom = std::min(double(ViewW) / BenchWidth, double(ViewH) / BenchHeight);
  const ILinearImage level = pyramid.PickLevel(zoom);
  const double originX = (ViewW - BenchWidth * zoom) / 2,
               originY = (ViewH - BenchHeight * zoom) / 2;
  std::vector<quint8> view(size_t(ViewW) * ViewH * 4);
  const auto renderView = [&] {
    RenderLinearView(level, zoom, originX, originY, view.data(), ViewW * 4, ViewW, ViewH,
                     0xFF1C1C1C, look, nullptr);
  };
  TGeometrySettings narrow;
  narrow.HasCrop = true;
  narrow.Crop = {0.5, 0, 0.5 + 16.0 / BenchWidth, 1};
  const IGeometry geometry = CreateGeometry(BenchWidth, BenchHeight, narrow, false);
  THistogram histogram, whole;
  const auto panelHistogram = [&] {
    ComputePanelHistogram(frame, look, crop ? geometry : nullptr, histogram);
  };
  const auto wholeHistogram = [&] { ComputePanelHistogram(frame, look, nullptr, whole); };
  const auto reference = crop ? std::function<void()>(wholeHistogram) : renderView;
  reference();
  double total = 0, referenceTotal = 0;
  for (auto _ : st) {
    referenceTotal += Seconds(reference);
    const double t = Seconds(panelHistogram);
    st.SetIterationTime(t);
    total += t;
    benchmark::DoNotOptimize(histogram.Samples);
  }
  st.counters[crop ? "xWhole" : "xView"] = total / referenceTotal;
}
BENCHMARK(BM_PanelHistogram)
    ->ArgName("crop16x4000")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
