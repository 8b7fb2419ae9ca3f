#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "bench/BenchApp.h"
#include "bench/BenchRawFile.h"
#include "photo/PhotoLoader.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from, TClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// From Load to the arrival of the wanted stage on the main thread, without the develop delay.
double TimeLoad(TPhotoLoader& loader, TPhotoStage wanted, bool develop, bool halfSize,
                bool skipPreview) {
  bool arrived = false, failed = false;
  loader.SetOnResult([&](const TPhotoResult& result) {
    failed = result.Stage == psFailed;
    arrived = failed || result.Stage == wanted;
    benchmark::DoNotOptimize(result.Linear);
  });
  const auto start = TClock::now();
  loader.Load(LargeRawFile(), develop, halfSize, skipPreview);
  while (!arrived)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  const double seconds = Seconds(start, TClock::now());
  if (failed) throw std::runtime_error("the benchmark file did not load");
  return seconds;
}

// Times ours and the direct work in the same iterations, alternating which runs first so that
// neither always finds the warmer cache; "ratio" is ours over the direct time.
void Compare(benchmark::State& st, const std::function<double()>& ours,
             const std::function<void()>& direct) {
  double oursTotal = 0, directTotal = 0;
  bool directFirst = false;
  for (auto _ : st) {
    auto runDirect = [&] {
      const auto start = TClock::now();
      direct();
      directTotal += Seconds(start, TClock::now());
    };
    if (directFirst) runDirect();
    const double oursNow = ours();
    if (!directFirst) runDirect();
    oursTotal += oursNow;
    st.SetIterationTime(oursNow);
    directFirst = !directFirst;
  }
  st.counters["loader_ms"] =
      benchmark::Counter(oursTotal * 1000, benchmark::Counter::kAvgIterations);
  st.counters["direct_ms"] =
      benchmark::Counter(directTotal * 1000, benchmark::Counter::kAvgIterations);
  st.counters["ratio"] = directTotal > 0 ? oursTotal / directTotal : 0;
}

// Load to the developed image against opening the file and developing it through TRawFile.
void BM_LoadDeveloped(benchmark::State& st) {
  EnsureBenchApp();
  const bool half = st.range(0) != 0;
  TPhotoLoader loader;
  loader.SetDevelopDelayMs(0);
  Compare(
      st, [&] { return TimeLoad(loader, psDeveloped, true, half, true); },
      [&] {
        TRawFile file(LargeRawFile());
        const auto image = file.Develop(TRawDevelopOptions::LinearProPhoto(half));
        benchmark::DoNotOptimize(image->Data()[0]);
      });
}
BENCHMARK(BM_LoadDeveloped)
    ->ArgName("half")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

// Load to the preview against opening the file and extracting its preview.
void BM_LoadPreview(benchmark::State& st) {
  EnsureBenchApp();
  TPhotoLoader loader;
  Compare(
      st, [&] { return TimeLoad(loader, psPreview, false, false, false); },
      [&] {
        TRawFile file(LargeRawFile());
        const auto preview = file.ExtractPreview();
        benchmark::DoNotOptimize(preview->Data()[0]);
      });
}
BENCHMARK(BM_LoadPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
