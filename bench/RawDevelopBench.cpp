#include <benchmark/benchmark.h>

#include <QFile>
#include <chrono>
#include <stdexcept>

#include "bench/BenchRawFile.h"
#include "photo/RawFile.h"

namespace {

// The same work straight through LibRaw's C interface: open, unpack, set the same options,
// process, make the image, free everything.
void DevelopDirectly(const TLibRawApi& api, const QByteArray& path, bool halfSize) {
  libraw_data_t* h = api.libraw_init(0);
  if (api.libraw_open_file(h, path.constData()) != 0 || api.libraw_unpack(h) != 0)
    throw std::runtime_error("LibRaw cannot read the benchmark file");
  h->params.half_size = halfSize ? 1 : 0;
  api.libraw_set_demosaic(h, 3);
  api.libraw_set_output_color(h, 4);
  api.libraw_set_output_bps(h, 16);
  api.libraw_set_gamma(h, 0, 1.0f);
  api.libraw_set_gamma(h, 1, 1.0f);
  api.libraw_set_no_auto_bright(h, 1);
  for (int i = 0; i < 4; ++i) {
    const float mul = api.libraw_get_cam_mul(h, i);
    api.libraw_set_user_mul(h, i, mul > 0 ? mul : api.libraw_get_cam_mul(h, 1));
  }
  int code = api.libraw_dcraw_process(h);
  libraw_processed_image_t* image = code == 0 ? api.libraw_dcraw_make_mem_image(h, &code) : nullptr;
  if (!image) throw std::runtime_error("LibRaw cannot develop the benchmark file");
  benchmark::DoNotOptimize(image->data[0]);
  api.libraw_dcraw_clear_mem(image);
  api.libraw_close(h);
}

// Opening and developing through TRawFile, timed against LibRaw called directly in the same
// iterations; "ratio" is our time over LibRaw's.
void BM_DevelopLargeRaw(benchmark::State& st) {
  const bool half = st.range(0) != 0;
  const QString& path = LargeRawFile();
  const QByteArray localPath = QFile::encodeName(path);
  const TLibRawApi& api = LibRawApi();
  using TClock = std::chrono::steady_clock;
  double ours = 0, direct = 0;
  bool directFirst = false;  // alternated, so neither side always runs on a warmer cache
  for (auto _ : st) {
    const auto t0 = TClock::now();
    if (directFirst) DevelopDirectly(api, localPath, half);
    const auto t1 = TClock::now();
    {
      TRawFile file(path);
      const auto image = file.Develop(TRawDevelopOptions::LinearProPhoto(half));
      benchmark::DoNotOptimize(image->Data()[0]);
    }
    const auto t2 = TClock::now();
    if (!directFirst) DevelopDirectly(api, localPath, half);
    const auto t3 = TClock::now();
    const double oursNow = std::chrono::duration<double>(t2 - t1).count();
    ours += oursNow;
    direct += std::chrono::duration<double>((t1 - t0) + (t3 - t2)).count();
    st.SetIterationTime(oursNow);
    directFirst = !directFirst;
  }
  st.counters["kelvo_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
  st.counters["libraw_ms"] = benchmark::Counter(direct * 1000, benchmark::Counter::kAvgIterations);
  st.counters["ratio"] = direct > 0 ? ours / direct : 0;
}
BENCHMARK(BM_DevelopLargeRaw)
    ->ArgName("half")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace
