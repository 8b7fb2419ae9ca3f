#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "bench/BenchCompare.h"
#include "engine/DetailFilters.h"
#include "engine/ParallelRows.h"
#include "engine/PlaneFilters.h"
#include "engine/SubjectDetection.h"

namespace {

TPlane NoisePlane(int w, int h) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> v(0, 255);
  TPlane p(size_t(w) * h);
  for (float& x : p)
    x = v(rng);
  return p;
}

constexpr int PlaneW = 6000, PlaneH = 4000;

// One read and one write of the plane: the floor every filter is measured against.
void BM_PlaneCopy(benchmark::State& st) {
  const TPlane src = NoisePlane(PlaneW, PlaneH);
  TPlane dst(src.size());
  for (auto _ : st) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(float));
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_PlaneCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blur(benchmark::State& st) {
  const TPlane src = NoisePlane(PlaneW, PlaneH);
  TPlane dst;
  for (auto _ : st)
    Blur(src, dst, PlaneW, PlaneH, double(st.range(0)));
}
BENCHMARK(BM_Blur)->Arg(1)->Arg(9)->Arg(14)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlurLarge(benchmark::State& st) {
  const TPlane src = NoisePlane(PlaneW, PlaneH);
  TPlane dst;
  for (auto _ : st)
    BlurLarge(src, dst, PlaneW, PlaneH, double(st.range(0)));
}
BENCHMARK(BM_BlurLarge)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bilateral(benchmark::State& st) {
  const TPlane src = NoisePlane(1920, 1080);
  TPlane dst;
  for (auto _ : st)
    Bilateral(src, dst, 1920, 1080, int(st.range(0)), 19);
}
BENCHMARK(BM_Bilateral)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain pass over the picture on the same cores, the reference of the detail pass: each pixel's
// B, G and R read and written once, rows split as the pass splits them.
void PlainPass(uchar* pixels, int w, int h) {
  ParallelForRows(h, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uchar* p = pixels + size_t(y) * w * 4;
      for (int x = 0; x < w; ++x, p += 4)
        for (int c = 0; c < 3; ++c)
          p[c] = uchar(255 - p[c]);
    }
  });
}

// One step of the pass at a time, on a view-sized and an export-sized picture, against the plain
// pass in the same iterations ("ratio"); every run starts from the same picture.
void BM_ApplyDetail(benchmark::State& st) {
  const int w = st.range(0) ? 6000 : 1920, h = st.range(0) ? 4000 : 1080;
  std::vector<uchar> pixels(size_t(w) * h * 4);
  std::mt19937 rng(7);
  for (uchar& b : pixels)
    b = uchar(rng());
  TDetailSettings s = DefaultDetailSettings();
  switch (st.range(1)) {
    case 0:
      s.Dehaze = 50;
      break;
    case 1:
      s.NoiseColor = 50;
      break;
    case 2:
      s.NoiseLum = 50;
      break;
    case 3:
      s.Texture = 50;
      break;
    case 4:
      s.Clarity = 50;
      break;
    default:
      s.SharpAmount = 80;
      break;
  }
  const char* names[] = {"dehaze", "colourNoise", "lumNoise", "texture", "clarity", "sharpen"};
  st.SetLabel(names[st.range(1)]);
  std::vector<uchar> work = pixels, plain = pixels;
  CompareWithReference(
      st, [&] { ApplyDetail(work.data(), qint64(work.size()), w * 4, w, h, s, 1); },
      [&] { PlainPass(plain.data(), w, h); },
      [&] { std::memcpy(work.data(), pixels.data(), pixels.size()); });
}
BENCHMARK(BM_ApplyDetail)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_FindSubject(benchmark::State& st) {
  const int w = 3000, h = 2000;
  auto image = TLinearImage::Create(w, h, w, h);
  quint16* p = image->Pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += 3) {
      const bool inside = (x - 1500) * (x - 1500) + (y - 1000) * (y - 1000) < 500 * 500;
      p[0] = inside ? 40000 : 9000, p[1] = inside ? 8000 : 12000, p[2] = inside ? 6000 : 9000;
    }
  const ILinearImage shared = image;
  for (auto _ : st) {
    TSubjectResult result;
    benchmark::DoNotOptimize(FindSubject(shared, result));
  }
}
BENCHMARK(BM_FindSubject)->Unit(benchmark::kMillisecond);

}  // namespace
