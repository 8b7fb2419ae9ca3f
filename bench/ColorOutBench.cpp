#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/BenchImages.h"
#include "export/ColorOut.h"

// TOutputTransform::Convert over a 24-megapixel frame on one core, linear working-space samples in
// and encoded 16-bit samples of the output space out, as a ratio ("xPlain") to a plain loop that
// applies the same matrix and clamps, timed beside it in the same run.

namespace {

constexpr int Width = BenchWidth;
constexpr int Height = BenchHeight;
// Samples reach a little above 1, so both loops clip some.
constexpr float Scale = 1.2f / 65535;

void PlainRows(const TOutputTransform&, const TMatrix3f& m, const quint16* src, quint16* dst) {
  for (size_t i = 0; i < size_t(Width) * Height; ++i, src += 3, dst += 3) {
    const float r = src[0] * Scale, g = src[1] * Scale, b = src[2] * Scale;
    float o[3];
    MulVector(m, r, g, b, o[0], o[1], o[2]);
    for (int c = 0; c < 3; ++c)
      dst[c] = quint16(std::clamp(o[c], 0.0f, 1.0f) * 65535 + 0.5f);
  }
}

void ConvertRows(const TOutputTransform& t, const TMatrix3f&, const quint16* src, quint16* dst) {
  for (size_t i = 0; i < size_t(Width) * Height; ++i, src += 3, dst += 3)
    t.Convert(src[0] * Scale, src[1] * Scale, src[2] * Scale, dst[0], dst[1], dst[2]);
}

using TRows = void (*)(const TOutputTransform&, const TMatrix3f&, const quint16*, quint16*);

double Seconds(TRows rows, const TOutputTransform& t, const TMatrix3f& m, quint16* out) {
  const auto start = std::chrono::steady_clock::now();
  rows(t, m, HashedBenchImage()->Pixels(), out);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: the output space.
void BM_OutputConvert24Mpx(benchmark::State& st) {
  const TOutputTransform transform(TOutputSpace(st.range(0)));
  const TMatrix3f m = ToSingle(WorkingToSpaceMatrix(transform.Space()));
  std::vector<quint16> out(size_t(Width) * Height * 3);
  Seconds(PlainRows, transform, m, out.data());  // makes the frame and maps the output
  double total = 0, plain = 0;
  for (auto _ : st) {
    plain += Seconds(PlainRows, transform, m, out.data());
    const double t = Seconds(ConvertRows, transform, m, out.data());
    st.SetIterationTime(t);
    total += t;
    benchmark::ClobberMemory();
  }
  st.counters["xPlain"] = total / plain;
  st.counters["Mpx/s"] = benchmark::Counter(double(st.iterations()) * Width * Height / 1e6 / total);
}
BENCHMARK(BM_OutputConvert24Mpx)
    ->ArgName("space")
    ->DenseRange(osSrgb, osProPhoto)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
