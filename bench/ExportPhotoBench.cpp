#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "bench/BenchApp.h"
#include "bench/BenchCompare.h"
#include "bench/BenchRawFile.h"
#include "engine/EditState.h"
#include "export/ExportPhoto.h"
#include "export/TextRasterizer.h"
#include "photodata/DopFile.h"

namespace {

// The large file beside a .dop of a typical edit: tone, presence, colour and capture sharpening.
const QString& EditedRawFile() {
  static QTemporaryDir dir;
  static const QString path = [] {
    const QString file = dir.filePath(QStringLiteral("edited.nef"));
    if (!QFile::copy(LargeRawFile(), file)) throw std::runtime_error("cannot copy the RAW file");
    const auto number = [](const char* key, double value) {
      return TEditChange::Number(QLatin1String(key), value);
    };
    SaveDopEdit(file, EmptyEditState()->Apply({
                          number("g.exposure", 0.35),
                          number("g.contrast", 12),
                          number("g.highlights", -40),
                          number("g.shadows", 30),
                          number("g.whites", 10),
                          number("g.blacks", -5),
                          number("g.vibrance", 20),
                          number("g.clarity", 10),
                          number("g.sharpAmount", 40),
                      }));
    return file;
  }();
  return path;
}

// The whole export of a 24-megapixel RAW file to a JPEG of the default settings, replacing the
// file of the run before, against LibRaw's own full-size develop of the same file in the same
// iterations.
void BM_ExportPhotoLargeRaw(benchmark::State& st) {
  EnsureBenchApp();
  const bool edited = st.range(0) != 0;
  const QString path = edited ? EditedRawFile() : LargeRawFile();
  const QByteArray localPath = QFile::encodeName(LargeRawFile());
  const TLibRawApi& api = LibRawApi();
  TExportSettings settings = DefaultExportSettings();
  settings.Conflict = xcOverwrite;
  const TTextRasterizer rasterizer = FmxTextRasterizer();
  CompareWithReference(
      st,
      [&] {
        const TExportOutcome outcome = ExportPhoto(path, 1, 1, settings, rasterizer, {}, nullptr);
        if (outcome.Kind != okDone) throw std::runtime_error(outcome.Message.toStdString());
      },
      [&] { DevelopDirectly(api, localPath, false); });
}
BENCHMARK(BM_ExportPhotoLargeRaw)
    ->ArgName("edited")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

}  // namespace
