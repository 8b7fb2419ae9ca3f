/*
 * Times a resampling through an inverse geometry beside a plain copy of the same image, so the gap
 * between the two shows what mapping and interpolation cost. Both split the output into bands of
 * rows with ParallelForRows, and each band writes only its own rows of a buffer allocated before
 * timing starts.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/BenchImages.h"
#include "engine/Geometry.h"
#include "engine/LinearImage.h"
#include "engine/ParallelRows.h"

namespace {

constexpr int W = BenchWidth, H = BenchHeight;

// The floor: every output row copied from the source in the same parallel loop.
void BM_IdentityCopy(benchmark::State& st) {
  const ILinearImage src = HashedBenchImage();
  std::vector<quint16> out(size_t(W) * H * 3);
  for (auto _ : st)
    ParallelForRows(H, [&](int first, int end) {
      std::memcpy(out.data() + size_t(first) * W * 3, src->Pixels() + size_t(first) * W * 3,
                  size_t(end - first) * W * 3 * sizeof(quint16));
    });
}
BENCHMARK(BM_IdentityCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every output pixel mapped back through a straightened, corrected geometry and sampled bilinearly.
void BM_InverseMapBilinear(benchmark::State& st) {
  const ILinearImage src = HashedBenchImage();
  TGeometrySettings s;
  s.Angle = 3, s.PerspV = 20, s.PerspH = -10;
  const IGeometry g = CreateGeometry(W, H, s, true);
  std::vector<quint16> out(size_t(W) * H * 3);
  const quint16* in = src->Pixels();
  for (auto _ : st)
    ParallelForRows(H, [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        quint16* o = out.data() + size_t(y) * W * 3;
        for (int x = 0; x < W; ++x, o += 3) {
          double sx, sy;
          g->OutputToSource(x + 0.5, y + 0.5, sx, sy);
          const double fx = sx - 0.5, fy = sy - 0.5;
          // Floor, not a plain cast: -0.4 would truncate to 0 and pass the test below as inside.
          const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
          // The right and lower neighbours are read too, so the last usable column is W - 2 and
          // the last row H - 2.
          if (x0 < 0 || y0 < 0 || x0 >= W - 1 || y0 >= H - 1) {
            o[0] = o[1] = o[2] = 0;
            continue;
          }
          const float wx = float(fx - x0), wy = float(fy - y0);
          const quint16* a = in + (size_t(y0) * W + x0) * 3;
          const quint16* b = a + size_t(W) * 3;
          for (int c = 0; c < 3; ++c) {
            // Samples 100 and 200 at wx 0.25 give 125; with 300 below and wy 0.5 the result is
            // 212.5, stored as 212.
            const float top = a[c] + (a[c + 3] - a[c]) * wx;
            const float bottom = b[c] + (b[c + 3] - b[c]) * wx;
            o[c] = quint16(top + (bottom - top) * wy);
          }
        }
      }
    });
}
BENCHMARK(BM_InverseMapBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
