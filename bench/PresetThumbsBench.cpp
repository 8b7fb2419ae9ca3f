#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "bench/BenchLooks.h"
#include "photo/EditedPicture.h"
#include "presets/BuiltInPresets.h"
#include "presets/ColorFilter.h"
#include "presets/PresetPanel.h"

// A full re-render of the preset panels' tiles (the 37 built-in presets and the 32 colour filters
// at a thumbnail width of 100) from the 400 x 267 source the panel keeps, drawn as the panel draws
// them on the processor (RenderPresetThumbs, PresetThumbBatch tiles at a time), as a ratio
// ("ratio") to one render of that source at 400 pixels with the photo's look, timed beside it in
// the same iterations: it shows whether the set-up of a tile outweighs its pixels.

namespace {

using TSteady = std::chrono::steady_clock;

ILinearImage SmallSource() {
  static const ILinearImage image = [] {
    auto made = TLinearImage::Create(400, 267, 6000, 4000);
    quint16* p = made->Pixels();
    for (int y = 0; y < 267; ++y)
      for (int x = 0; x < 400; ++x, p += 3) {
        const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 24;
        p[0] = quint16(x * 120 + noise * 8);
        p[1] = quint16(y * 180 + noise * 8);
        p[2] = quint16((x + y) * 70 + noise * 8);
      }
    return made;
  }();
  return image;
}

std::vector<TPreset> Tiles() {
  std::vector<TPreset> tiles;
  for (int row = 0; row < BuiltInPresetCount; ++row)
    tiles.push_back(PresetOf(row));
  for (TPreset& filter : ColorFilterPresets())
    tiles.push_back(std::move(filter));
  return tiles;
}

double Seconds(TSteady::time_point start) {
  return std::chrono::duration<double>(TSteady::now() - start).count();
}

}  // namespace

void BM_PresetThumbsRerender(benchmark::State& st) {
  const ILinearImage small = SmallSource();
  const IEditState look = EmptyEditState()->Apply(LevelBenchChanges(2));
  const std::vector<TPreset> tiles = Tiles();
  std::vector<QImage> thumbs(tiles.size());
  const size_t batch = size_t(PresetThumbBatch());
  double oursTotal = 0, referenceTotal = 0;
  for (auto _ : st) {
    auto start = TSteady::now();
    IEditedSource shared;  // as the panel keeps it, sampled anew for every re-render here
    for (size_t first = 0; first < tiles.size(); first += batch) {
      std::vector<TPresetThumbTile> group;
      for (size_t i = first; i < std::min(tiles.size(), first + batch); ++i)
        group.push_back({&tiles[i], tiles[i].Name, &thumbs[i]});
      RenderPresetThumbs(group, small, look, DefaultWhiteBalance(), 100, shared);
      for (const TPresetThumbTile& tile : group)
        if (!tile.Drawn) throw std::runtime_error("a preset tile was not drawn");
    }
    const double ours = Seconds(start);
    start = TSteady::now();
    QByteArray bytes;
    int width = 0, height = 0;
    RenderEditedPicture(small, look, DefaultWhiteBalance(), 400, bytes, width, height);
    benchmark::DoNotOptimize(bytes.constData());
    referenceTotal += Seconds(start);
    oursTotal += ours;
    st.SetIterationTime(ours);
  }
  st.counters["tiles"] = double(tiles.size());
  st.counters["ours_ms"] = benchmark::Counter(oursTotal * 1000, benchmark::Counter::kAvgIterations);
  st.counters["reference_ms"] =
      benchmark::Counter(referenceTotal * 1000, benchmark::Counter::kAvgIterations);
  st.counters["ratio"] = oursTotal / referenceTotal;
}
BENCHMARK(BM_PresetThumbsRerender)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
