#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench/BenchCompare.h"
#include "core/FileUtils.h"
#include "presets/PresetImport.h"
#include "presets/ZipReader.h"
#include "tests/presets/ZipTestKit.h"

// The preset import of a ZIP of 5,000 small Camera Raw presets, read and stored, as a ratio to
// extracting the same entries and writing each through the atomic writer in the same run. The
// data folder is a temporary one, so the benchmark never touches the real home.

namespace {

constexpr int PresetCount = 5000;

class TPresetArchive {
 public:
  TPresetArchive() {
    qputenv("USERPROFILE", fHome.path().toUtf8());
    TZipEntries entries;
    for (int i = 0; i < PresetCount; ++i)
      entries.push_back(
          {QStringLiteral("Looks/Look %1.xmp").arg(i),
           QStringLiteral(
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description rdf:about=\"\" "
               "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
               "crs:ProcessVersion=\"11.0\" crs:Exposure2012=\"+0.%1\" crs:Contrast2012=\"%2\" "
               "crs:Highlights2012=\"-40\" crs:Shadows2012=\"+25\" crs:Vibrance=\"12\" "
               "crs:Saturation=\"-5\" crs:Clarity2012=\"10\"/></rdf:RDF></x:xmpmeta>")
               .arg(i % 100)
               .arg(i % 50)
               .toUtf8()});
    WriteZip(Path(), entries);
  }
  QString Path() const { return fHome.filePath(QStringLiteral("Looks.zip")); }
  QString Scratch() const { return fHome.filePath(QStringLiteral("scratch")); }

 private:
  QTemporaryDir fHome;
};

void BM_PresetArchiveImport(benchmark::State& st) {
  static const TPresetArchive archive;
  CompareWithReference(
      st,
      [] {
        TImportResult result = ReadPresetFile(archive.Path());
        qint32 skipped = 0;
        TClearedSources cleared;
        benchmark::DoNotOptimize(StorePresetImport(result, skipped, cleared));
      },
      [] {
        QDir(archive.Scratch()).removeRecursively();
        QDir().mkpath(archive.Scratch());
        const TZipReader zip(archive.Path());
        for (qint64 i = 0; i < zip.Count(); ++i)
          WriteTextAtomic(QDir(archive.Scratch()).filePath(QString::number(i)),
                          QString::fromUtf8(zip.Read(i, 1 << 20)), false, false);
      });
}
BENCHMARK(BM_PresetArchiveImport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
