#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/ColorMath.h"

namespace {

// 4096 values spread over the table range, walked in order so the loop measures the call itself.
std::vector<float> Inputs() {
  std::vector<float> values(4096);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = float(i * 0.99 / values.size());
  return values;
}

// Calls f on each input in turn.
template <typename F>
void Walk(benchmark::State& st, F f) {
  const std::vector<float> in = Inputs();
  size_t i = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(f(in[i]));
    i = (i + 1) & 4095;
  }
}

// The inline look-ups pixel loops use, with the tables fetched once.
void BM_EncodeLum(benchmark::State& st) {
  const TLumTables& tables = LumTables();
  Walk(st, [&tables](float x) { return EncodeLum(tables, x); });
}
BENCHMARK(BM_EncodeLum);

void BM_DecodeLum(benchmark::State& st) {
  const TLumTables& tables = LumTables();
  Walk(st, [&tables](float v) { return DecodeLum(tables, v); });
}
BENCHMARK(BM_DecodeLum);

// The sRGB curve computed with a power function, as a yardstick for the tables.
void BM_EncodeWithStdPow(benchmark::State& st) {
  Walk(st, [](double x) {
    return float(x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055);
  });
}
BENCHMARK(BM_EncodeWithStdPow);

void BM_DecodeWithStdPow(benchmark::State& st) {
  Walk(st, [](double v) {
    return float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  });
}
BENCHMARK(BM_DecodeWithStdPow);

}  // namespace
