/*
 * Times a grading stage and a mixer stage one pixel at a time. Each benchmark fills its settings,
 * creates its stage outside the timed loop and hands it to a shared loop, where one iteration is
 * one Process call.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/ColorGrade.h"

namespace {

// 4096 pixels of varied hue, saturation and lightness.
std::vector<float> Pixels() {
  std::vector<float> rgb(4096 * 3);
  // The remainder is 0 to 999, so samples run from 0 to 1.11 and some exceed 1.
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = float((i * 2654435761u) % 1000) / 900.0f;
  return rgb;
}

void RunStage(benchmark::State& st, const IColorStage& stage) {
  const std::vector<float> in = Pixels();
  size_t i = 0;
  for (auto _ : st) {
    float r = in[i], g = in[i + 1], b = in[i + 2];
    stage->Process(r, g, b);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(b);
    // The buffer length, 12288, is a multiple of 3, so the index wraps exactly to 0.
    i = (i + 3) % in.size();
  }
  st.SetItemsProcessed(st.iterations());
}

void BM_GradeStagePerPixel(benchmark::State& st) {
  TGradeSettings grading;
  grading.Wheels[gzShadows] = {220, 40, -10};
  grading.Wheels[gzMidtones] = {30, 15, 5};
  grading.Wheels[gzHighlights] = {50, 30, 10};
  grading.Wheels[gzGlobal] = {0, 5, 0};
  RunStage(st, CreateGradeStage(grading));
}
BENCHMARK(BM_GradeStagePerPixel);

void BM_MixerStagePerPixel(benchmark::State& st) {
  TMixerSettings mixer;
  for (int b = 0; b < MixerBandCount; ++b) {
    mixer.Hue[b] = 10.0 * b - 35;
    mixer.Sat[b] = 20 - 5.0 * b;
    mixer.Lum[b] = 7.0 * b - 25;
  }
  RunStage(st, CreateMixerStage(mixer));
}
BENCHMARK(BM_MixerStagePerPixel);

}  // namespace
