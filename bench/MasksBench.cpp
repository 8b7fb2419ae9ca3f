#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/MasksJson.h"

namespace {

// A stroke of the given number of points along a wavy path, as a brush drag leaves it.
TBrushStroke Stroke(int seed, int points) {
  TBrushStroke stroke =
      NewBrushStroke(TBrushShape(seed % 3), 0.01 + seed * 1e-4, 0.5, seed % 7 == 0, 0, 0);
  stroke.Points.clear();
  for (int i = 0; i < points; ++i) {
    const double t = double(i) / points;
    stroke.Points.push_back(0.05 + 0.9 * t);
    stroke.Points.push_back(0.5 + 0.3 * std::sin(t * 12.9898 + seed) * 0.987654);
  }
  return stroke;
}

// The largest list the reader accepts in practice: 32 masks of one brush component each, 20
// strokes of 3000 points per component.
TMasks LargeMasks() {
  TMasks masks;
  for (int id = 1; id <= MaxMasks; ++id) {
    TMaskComponent brush = NewBrushComponent(Stroke(id, MaxStrokePoints), moAdd);
    for (int s = 1; s < 20; ++s)
      brush.Strokes.push_back(Stroke(id * 20 + s, MaxStrokePoints));
    masks.push_back(NewMask(id, brush));
  }
  return masks;
}

// One mask painted with the most strokes a component may hold, each short.
TMasks ManyStrokes() {
  TMaskComponent brush = NewBrushComponent(Stroke(0, 8), moAdd);
  for (int s = 1; s < MaxStrokes; ++s)
    brush.Strokes.push_back(Stroke(s, 8));
  return {NewMask(1, brush)};
}

void WriteMasks(benchmark::State& st, const TMasks& masks) {
  qint64 bytes = 0;
  for (auto _ : st) {
    const QString text = MasksToJson(masks);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  st.SetBytesProcessed(bytes);
}

void ReadMasks(benchmark::State& st, const TMasks& masks) {
  const QString text = MasksToJson(masks);
  for (auto _ : st) {
    TMasks back = MasksFromJson(text);
    benchmark::DoNotOptimize(back);
  }
  st.SetBytesProcessed(st.iterations() * text.size());
}

void BM_MasksToJsonLarge(benchmark::State& st) {
  WriteMasks(st, LargeMasks());
}
BENCHMARK(BM_MasksToJsonLarge)->Unit(benchmark::kMillisecond);

void BM_MasksFromJsonLarge(benchmark::State& st) {
  ReadMasks(st, LargeMasks());
}
BENCHMARK(BM_MasksFromJsonLarge)->Unit(benchmark::kMillisecond);

void BM_MasksToJsonManyStrokes(benchmark::State& st) {
  WriteMasks(st, ManyStrokes());
}
BENCHMARK(BM_MasksToJsonManyStrokes)->Unit(benchmark::kMicrosecond);

void BM_MasksFromJsonManyStrokes(benchmark::State& st) {
  ReadMasks(st, ManyStrokes());
}
BENCHMARK(BM_MasksFromJsonManyStrokes)->Unit(benchmark::kMicrosecond);

}  // namespace
