#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchImages.h"
#include "engine/LinearImage.h"

namespace {

constexpr int Width = BenchWidth;
constexpr int Height = BenchHeight;

// Halving a 24-megapixel image on all cores.
void BM_ShrinkByTwo6000x4000(benchmark::State& st) {
  const ILinearImage source = HashedBenchImage();
  for (auto _ : st)
    benchmark::DoNotOptimize(ShrinkByTwo(source));
  st.SetBytesProcessed(st.iterations() * source->Bytes());
}
BENCHMARK(BM_ShrinkByTwo6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the halving: one plain copy of the same source on one thread.
void BM_MemcpyOf6000x4000Source(benchmark::State& st) {
  const ILinearImage source = HashedBenchImage();
  std::vector<quint16> target(size_t(source->Bytes() / 2));
  for (auto _ : st) {
    std::memcpy(target.data(), source->Pixels(), size_t(source->Bytes()));
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(st.iterations() * source->Bytes());
}
BENCHMARK(BM_MemcpyOf6000x4000Source)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
