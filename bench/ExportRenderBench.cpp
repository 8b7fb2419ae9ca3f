#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "bench/BenchCompare.h"
#include "bench/BenchLooks.h"
#include "export/ColorOut.h"
#include "export/ExportRender.h"

// RenderExport of the 6000 x 4000 look frame on all cores, each as a ratio to a reference timed
// beside it in the same run: without edits to a plain Convert-and-truncate loop over the same
// pixels; with a typical look to the look's row path alone; and that look
// resized to a long side of 2048 to its full-size render.

namespace {

// Exposure, contrast, a tone curve, grading and one linear mask.
IEditState TypicalState() {
  return EmptyEditState()->Apply(
      {BenchNum("g.exposure", 0.3), BenchNum("g.contrast", 25),
       TEditChange::Text("g.curveLuma", "[[0,0],[0.5,0.55],[1,1]]"),
       BenchNum("g.gradeShadowsHue", 210), BenchNum("g.gradeShadowsSat", 30),
       TEditChange::Json(MasksKey,
                         MasksToJson({NewMask(1, NewLinearComponent(0.5, 0.05, 0.5, 0.4, moAdd))})),
       BenchNum("m1.exposure", -0.6)});
}

TExportBitmap RenderFrame(const IEditState& state, int longSide) {
  TExportSettings settings;
  settings.Resize = longSide > 0;
  settings.LongSide = longSide > 0 ? longSide : settings.LongSide;
  return RenderExport(LookBenchFrame(), state, TWhiteBalanceInfo{}, settings, {}, {});
}

void PlainConvert(std::vector<quint8>& out) {
  const TOutputTransform transform(osSrgb);
  const quint16* src = LookBenchFrame()->Pixels();
  ParallelForRows(BenchHeight, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const quint16* s = src + size_t(y) * BenchWidth * 3;
      quint8* d = out.data() + size_t(y) * BenchWidth * 3;
      for (int x = 0; x < BenchWidth; ++x, s += 3, d += 3) {
        quint16 v[3];
        transform.Convert(s[0] / 65535.0f, s[1] / 65535.0f, s[2] / 65535.0f, v[0], v[1], v[2]);
        for (int c = 0; c < 3; ++c)
          d[c] = quint8(v[c] / 257);
      }
    }
  });
}

void LookRows(const TLook& look) {
  const quint16* src = LookBenchFrame()->Pixels();
  ParallelForRows(BenchHeight, [&](int first, int end) {
    std::vector<float> x(BenchWidth), y(BenchWidth), r(BenchWidth), g(BenchWidth), b(BenchWidth);
    for (int row = first; row < end; ++row) {
      const quint16* s = src + size_t(row) * BenchWidth * 3;
      for (int i = 0; i < BenchWidth; ++i, s += 3) {
        x[size_t(i)] = i + 0.5f, y[size_t(i)] = row + 0.5f;
        r[size_t(i)] = s[0] / 65535.0f, g[size_t(i)] = s[1] / 65535.0f,
        b[size_t(i)] = s[2] / 65535.0f;
      }
      look.ProcessRow(x.data(), y.data(), r.data(), g.data(), b.data(), BenchWidth, 1);
    }
  });
}

// Argument: 0 no edits against the plain loop, 1 the typical look against its row path, 2 the
// typical look at a long side of 2048 against its full-size render.
void BM_RenderExport24Mpx(benchmark::State& st) {
  const int kind = int(st.range(0));
  const IEditState state = kind == 0 ? nullptr : TypicalState();
  const IDevelopLook look =
      CreateLookWithMasks(TypicalState(), {}, BenchWidth, BenchHeight, TWhiteBalanceInfo{});
  std::vector<quint8> plainOut(size_t(BenchWidth) * BenchHeight * 3);
  const std::function<void()> reference = kind == 0 ? std::function([&] { PlainConvert(plainOut); })
                                          : kind == 1
                                              ? std::function([&] { LookRows(*look); })
                                              : std::function([&] { RenderFrame(state, 0); });
  reference();  // makes the frame
  CompareWithReference(
      st, [&] { benchmark::DoNotOptimize(RenderFrame(state, kind == 2 ? 2048 : 0)); }, reference);
}
BENCHMARK(BM_RenderExport24Mpx)
    ->ArgName("kind")
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
