/*
 * Each iteration develops the same file once through the wrapper and once directly, with clock
 * readings t0 to t3 around the three slots. The direct run fills either the first or the last
 * slot, so its time is the sum of both, the unused one adding next to nothing. The wrapper's time
 * alone is handed to the benchmark as the iteration time.
 */
#include <benchmark/benchmark.h>

#include <QFile>
#include <chrono>

#include "bench/BenchRawFile.h"
#include "photo/RawFile.h"

namespace {

// Opening and developing through TRawFile, timed against LibRaw called directly in the same
// iterations; "ratio" is our time over LibRaw's.
void BM_DevelopLargeRaw(benchmark::State& st) {
  const bool half = st.range(0) != 0;
  // Fetched before the loop, so that no set-up done by these calls is timed.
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
// With six iterations each side goes first three times.
BENCHMARK(BM_DevelopLargeRaw)
    ->ArgName("half")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace
