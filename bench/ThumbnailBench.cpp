#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

#include "bench/BenchCompare.h"
#include "bench/BenchLooks.h"
#include "photo/DevelopedCache.h"
#include "photo/EditedPicture.h"
#include "photo/RawFile.h"
#include "photo/ThumbnailLoader.h"
#include "photodata/DopFile.h"
#include "tests/photo/RawFixture.h"

// The thumbnail job and the developed-picture write, each as a ratio ("ratio") to the work it
// cannot avoid, timed beside it in the same iterations: the job to LibRaw's thumbnail and its
// scaled decode called directly, the edited job to the unedited one, and the write to encoding its
// picture alone.

namespace {

// A folder for the photos and, as the data folder, for the developed pictures.
QTemporaryDir& BenchFolder() {
  static QTemporaryDir dir;
  return dir;
}

// The saved edits: look level 2 and one radial mask with its own exposure.
IEditState BenchEdits() {
  TEditChanges changes = LevelBenchChanges(2);
  changes.push_back(TEditChange::Json(
      MasksKey, MasksToJson({NewMask(1, NewRadialComponent(0.5, 0.5, 0.2, 0.15, moAdd))})));
  changes.push_back(BenchNum("m1.exposure", 0.5));
  return EmptyEditState()->Apply(changes);
}

// A 24-megapixel RAW file with a 1620 x 1080 JPEG preview; the edited one has BenchEdits saved.
const QString& ThumbRawFile(bool edited) {
  static const QString plain = [] {
    qputenv("USERPROFILE", BenchFolder().path().toUtf8());
    TRawFixture fixture;
    fixture.Width = 6000;
    fixture.Height = 4000;
    fixture.PreviewWidth = 1620;
    fixture.PreviewHeight = 1080;
    const QString path = BenchFolder().filePath(QStringLiteral("thumb.nef"));
    fixture.Write(path);
    return path;
  }();
  static const QString withEdits = [] {
    const QString path = BenchFolder().filePath(QStringLiteral("edited.nef"));
    QFile::copy(plain, path);
    SaveDopEdit(path, BenchEdits());
    return path;
  }();
  return edited ? withEdits : plain;
}

void Job(bool edited) {
  const TThumbnailResult r =
      MakeThumbnail(ThumbRawFile(edited), std::make_shared<TRawCancelToken>());
  if (r.Failed || r.Source != (edited ? tsEdited : tsEmbedded))
    throw std::runtime_error("the benchmark thumbnail was not made");
  benchmark::DoNotOptimize(r.Surface.constBits());
}

// The job on a photo without edits against what it must do anyway.
void BM_ThumbnailJob(benchmark::State& st) {
  ThumbRawFile(false);  // writing the fixture is not the job's time
  CompareWithReference(
      st, [] { Job(false); },
      [] {
        TRawFile file(ThumbRawFile(false));
        const auto thumb = file.ExtractThumbnail(ThumbnailSide);
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(thumb->Data()),
                                                   qsizetype(thumb->DataSize()));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "jpeg");
        reader.setScaledSize(QSize(256, 171));
        const QImage image = reader.read();
        benchmark::DoNotOptimize(image.constBits());
      });
}
BENCHMARK(BM_ThumbnailJob)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The job on a photo with saved edits (no stored picture) against the unedited job.
void BM_ThumbnailJobEdited(benchmark::State& st) {
  ThumbRawFile(true);
  CompareWithReference(
      st, [] { Job(true); }, [] { Job(false); });
}
BENCHMARK(BM_ThumbnailJobEdited)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Rendering and storing the 2048-pixel picture of a 24-megapixel image against encoding that
// picture alone.
void BM_WriteDeveloped(benchmark::State& st) {
  const QString& raw = ThumbRawFile(false);
  const ILinearImage linear = LookBenchFrame();
  const IEditState edits = BenchEdits();
  QByteArray bytes;
  int width = 0, height = 0;
  RenderEditedPicture(linear, edits, DefaultWhiteBalance(), DevelopedMaxSide, bytes, width, height);
  const QImage picture(reinterpret_cast<const uchar*>(bytes.constData()), width, height,
                       qsizetype(width) * 4, QImage::Format_RGB32);
  CompareWithReference(
      st,
      [&] {
        DropDeveloped(raw);  // so every iteration writes; a folder listing, counted on our side
        if (!WriteDeveloped(raw, edits, linear, DefaultWhiteBalance()))
          throw std::runtime_error("the benchmark picture was not written");
      },
      [&] {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(DevelopedQuality);
        if (!writer.write(picture))
          throw std::runtime_error("the benchmark picture was not encoded");
      });
}
BENCHMARK(BM_WriteDeveloped)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
