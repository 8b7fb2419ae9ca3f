#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "presets/Presets.h"

namespace {

constexpr int CollectionCount = 50;
constexpr int PresetsPerCollection = 100;

// 5,000 imported presets in 50 collections, as a few large imports leave them, each with the tone,
// colour, mixer and curve values of a typical converted preset. The data folder is a temporary
// one, so the benchmark never touches the real home. Files are written directly, not through the
// atomic writer, so that setting up does not wait for 5,000 flushes.
class TPresetLibrary {
 public:
  TPresetLibrary() {
    qputenv("USERPROFILE", fHome.path().toUtf8());
    TEditSnapshot snapshot;
    snapshot.Groups = TEditGroups{}.With(egTone).With(egColor).With(egMixer).With(egCurve);
    const char* names[] = {"g.blacks",      "g.contrast",     "g.exposure",   "g.highlights",
                           "g.saturation",  "g.shadows",      "g.vibrance",   "g.whites",
                           "g.mixAquaSat",  "g.mixBlueLum",   "g.mixBlueSat", "g.mixGreenHue",
                           "g.mixGreenSat", "g.mixOrangeLum", "g.mixRedSat",  "g.mixYellowSat"};
    double value = -40.5;
    for (const char* name : names)
      snapshot.Values.push_back({name, {evNumber, value += 7.25, {}}});
    snapshot.Values.insert(
        snapshot.Values.begin() + 1,
        {"g.curveLuma", {evJson, 0, "[[0,0.03],[0.25,0.22],[0.75,0.8],[1,0.97]]"}});
    const TPresetImportInfo info{"Lightroom", 17, 3, {"lensBlur", "vignette", "calibration"}};
    for (int c = 0; c < CollectionCount; ++c) {
      const QString collection = QStringLiteral("Pack %1").arg(c);
      const QString folder = QDir(PresetCategoryPath(pcImported)).filePath(collection);
      QDir().mkpath(folder);
      for (int p = 0; p < PresetsPerCollection; ++p) {
        TPreset preset;
        preset.Category = pcImported;
        preset.Name = QStringLiteral("Look %1 of %2").arg(p).arg(collection);
        preset.Source = QStringLiteral("look-%1.lrtemplate").arg(p);
        preset.Import = info;
        preset.Snapshot = snapshot;
        QFile file(QDir(folder).filePath(QStringLiteral("look %1.kvpreset").arg(p)));
        if (file.open(QIODevice::WriteOnly)) file.write(PresetToText(preset).toUtf8());
      }
    }
  }

 private:
  QTemporaryDir fHome;
};

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The floor any listing pays: the same folders listed and the same files' bytes read.
double ReadBytesSeconds(qint64& bytes) {
  const auto start = std::chrono::steady_clock::now();
  const QString root = PresetCategoryPath(pcImported);
  for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QDirIterator it(QDir(root).filePath(name), {QStringLiteral("*.kvpreset")}, QDir::Files);
    while (it.hasNext()) {
      QFile file(it.next());
      if (file.open(QIODevice::ReadOnly)) bytes += file.readAll().size();
    }
  }
  return Seconds(start);
}

void BM_LoadPresets5000Imported(benchmark::State& st) {
  static const TPresetLibrary library;
  double total = 0, plain = 0;
  qint64 bytes = 0;
  // Reading the bytes runs beside every iteration, so that a change of load on the machine
  // changes both sides of the ratio alike.
  for (auto _ : st) {
    plain += ReadBytesSeconds(bytes);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<TPreset> presets = LoadPresets(pcImported);
    const double t = Seconds(start);
    if (presets.size() != size_t(CollectionCount * PresetsPerCollection))
      st.SkipWithError("presets missing");
    st.SetIterationTime(t);
    total += t;
  }
  st.counters["xRead"] = total / plain;
  st.counters["presets/s"] = benchmark::Counter(double(CollectionCount * PresetsPerCollection) *
                                                double(st.iterations()) / total);
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_LoadPresets5000Imported)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
