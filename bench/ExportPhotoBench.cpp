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

TEditChange Number(const char* key, double value) {
  return TEditChange::Number(QLatin1String(key), value);
}

// The edits of the cases: 1 tone, presence, colour and capture sharpening; 2 exposure, contrast, a
// luma curve, sharpening and both noise reductions.
IEditState CaseEdits(int kind) {
  if (kind == 1)
    return EmptyEditState()->Apply({
        Number("g.exposure", 0.35),
        Number("g.contrast", 12),
        Number("g.highlights", -40),
        Number("g.shadows", 30),
        Number("g.whites", 10),
        Number("g.blacks", -5),
        Number("g.vibrance", 20),
        Number("g.clarity", 10),
        Number("g.sharpAmount", 40),
    });
  return EmptyEditState()->Apply({
      Number("g.exposure", 0.5),
      Number("g.contrast", 15),
      TEditChange::Text(QStringLiteral("g.curveLuma"), QStringLiteral("[[0,0],[0.5,0.55],[1,1]]")),
      Number("g.sharpAmount", 40),
      Number("g.noiseLum", 30),
      Number("g.noiseColor", 25),
  });
}

// The large file, for an edited case a copy beside a .dop of the case's edits.
QString CaseRawFile(int kind) {
  if (kind == 0) return LargeRawFile();
  static QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("edited%1.nef").arg(kind));
  if (!QFile::exists(file)) {
    if (!QFile::copy(LargeRawFile(), file)) throw std::runtime_error("cannot copy the RAW file");
    SaveDopEdit(file, CaseEdits(kind));
  }
  return file;
}

// The whole export of a 24-megapixel RAW file to a JPEG of the default settings, replacing the
// file of the run before, against LibRaw's own full-size develop of the same file in the same
// iterations.
void BM_ExportPhotoLargeRaw(benchmark::State& st) {
  EnsureBenchApp();
  const QString path = CaseRawFile(int(st.range(0)));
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
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

}  // namespace
