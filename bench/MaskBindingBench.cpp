#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "bench/BenchApp.h"
#include "bindings/CurveBinding.h"
#include "bindings/DetailBinding.h"
#include "bindings/DevelopBinding.h"
#include "bindings/GeometryBinding.h"
#include "bindings/MaskBinding.h"
#include "bindings/RetouchBinding.h"
#include "controls/ChipBar.h"
#include "controls/DevelopPanel.h"
#include "engine/MasksJson.h"
#include "photo/ImageViewer.h"

// One move of a brush stroke on the viewer's overlay, as the mask binding handles it with a real
// session and the bindings bound in the main window's order (the point, the list written as JSON,
// the gesture update and every binding's refresh it sets off, the mask binding's reading of the
// list among them), reported as a ratio to one MasksToJson and one MasksFromJson of the same list
// in the same run: the round trip the binding makes per move. The list: one mask whose brush
// component holds 50 strokes of 2,000 points, and the stroke being drawn.

namespace {

constexpr int ViewW = 600;
constexpr int ViewH = 400;
constexpr int Strokes = 50;
constexpr int StrokePoints = 2000;
// Moves per stroke before the next one starts (below the stroke's limit).
constexpr int MovesPerStroke = 2500;
constexpr double MoveStep = 3;

template <typename TWork>
double Seconds(const TWork& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TMasks PaintedMask() {
  TBrushStroke stroke = NewBrushStroke(bsCircle, 0.02, 0.5, false, 0, 0);
  TMaskComponent brush = NewBrushComponent(stroke, moAdd);
  brush.Strokes.clear();
  for (int s = 0; s < Strokes; ++s) {
    stroke.Points.clear();
    for (int i = 0; i < StrokePoints; ++i) {
      const double t = double(i) / StrokePoints;
      stroke.Points.push_back(0.05 + 0.9 * t);
      stroke.Points.push_back(0.5 + 0.3 * std::sin(t * 12.9898 + s));
    }
    brush.Strokes.push_back(stroke);
  }
  return {NewMask(1, brush)};
}

void BM_MaskBrushMove(benchmark::State& st) {
  EnsureBenchApp();
  TDevelopPanel panel;
  TImageViewer viewer;
  viewer.resize(ViewW, ViewH);
  viewer.show();
  auto picture = TLinearImage::Create(ViewW, ViewH, ViewW * 10, ViewH * 10);
  std::fill_n(picture->Pixels(), qsizetype(ViewW) * ViewH * 3, quint16(20000));
  viewer.SetLinear(picture);
  TEditSession session(EmptyEditState()->Apply(
      {TEditChange::Json(QLatin1String(MasksKey), MasksToJson(PaintedMask()))}));
  TDevelopBinding base(&panel);
  TGeometryBinding geometry(&panel);
  TCurveBinding curve(&panel);
  TMaskBinding mask(&panel);
  TRetouchBinding retouch(&panel);
  TDetailBinding detail(&panel);
  mask.SetViewer(&viewer);
  retouch.SetViewer(&viewer);
  base.SetSession(&session);
  geometry.SetSession(&session);
  curve.SetSession(&session);
  mask.SetSession(&session);
  retouch.SetSession(&session);
  detail.SetSession(&session);
  panel.SetTarget(MaskTargetKey(1));
  panel.SetTab(dtMasks);
  // New strokes go into the mask's brush component.
  mask.Modes()->OnPick(TMaskBinding::ModeAdd);
  mask.Tools()->OnPick(TMaskBinding::ToolBrush);

  bool taken = false;
  Qt::CursorShape cursor = Qt::CrossCursor;
  int moves = MovesPerStroke;
  double x = 0, y = 0;
  double total = 0, referenceTotal = 0;
  for (auto _ : st) {
    if (moves == MovesPerStroke) {
      mask.ViewerMouse(omUp, float(x), float(y), taken, cursor);
      x = 10, y = 10;
      mask.ViewerMouse(omDown, float(x), float(y), taken, cursor);
      moves = 0;
    }
    ++moves;
    x += MoveStep;
    if (x > ViewW - 10) x = 10, y += MoveStep;
    const double t = Seconds([&] { mask.ViewerMouse(omMove, float(x), float(y), taken, cursor); });
    total += t;
    const TMasks& list = mask.Masks();
    referenceTotal += Seconds([&] {
      const QString text = MasksToJson(list);
      benchmark::DoNotOptimize(MasksFromJson(text));
    });
    st.SetIterationTime(t);
  }
  mask.ViewerMouse(omUp, float(x), float(y), taken, cursor);
  detail.SetSession(nullptr);
  retouch.SetSession(nullptr);
  mask.SetSession(nullptr);
  curve.SetSession(nullptr);
  geometry.SetSession(nullptr);
  base.SetSession(nullptr);
  st.counters["ours_ms"] = benchmark::Counter(total * 1000, benchmark::Counter::kAvgIterations);
  st.counters["reference_ms"] =
      benchmark::Counter(referenceTotal * 1000, benchmark::Counter::kAvgIterations);
  st.counters["ratio"] = total / referenceTotal;
}
// A fixed count: every iteration also times the reference, which takes far longer than a move.
BENCHMARK(BM_MaskBrushMove)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
