#include "photo/ThumbnailLoader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/Masks.h"
#include "engine/MasksJson.h"
#include "photo/DevelopedCache.h"
#include "photo/EditedPicture.h"
#include "photodata/DopFile.h"
#include "tests/photo/RawFixture.h"
#include "tests/photo/WithoutLibRaw.h"
#include "tests/support/LoaderTestKit.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

IEditState Edits() {
  return EmptyEditState()->Apply({TEditChange::Number("g.exposure", 1)});
}

// A 6000 x 4000 photo as one decoded linear image, for storing developed pictures.
ILinearImage Developed() {
  auto image = TLinearImage::Create(60, 40, 6000, 4000);
  std::fill(image->Pixels(), image->Pixels() + 60 * 40 * 3, quint16(20000));
  return image;
}

// Every result delivered, copied as it arrived.
struct TDeliveries {
  std::vector<TThumbnailResult> All;
  TThumbnailEvent Handler() {
    return [this](const TThumbnailResult& r) { All.push_back(r); };
  }
  int Count(const QString& path) const {
    return int(std::count_if(All.begin(), All.end(), [&](auto& r) { return r.Path == path; }));
  }
};

// Holds jobs at chosen steps and records every step reached, through the loader's hook.
class TStepGate {
 public:
  TThumbnailStepHook Hook() {
    return [this](TThumbnailStep step, const QString& path) { fGate.Pass(Key(step, path)); };
  }
  void Hold(TThumbnailStep step, const QString& path) { fGate.Close(Key(step, path)); }
  void Open(TThumbnailStep step, const QString& path) { fGate.Open(Key(step, path)); }
  bool WaitReached(TThumbnailStep step, const QString& path, int count = 1) {
    return fGate.WaitEntered(Key(step, path), count);
  }
  int Reached(TThumbnailStep step, const QString& path) { return fGate.Reads(Key(step, path)); }

 private:
  static QString Key(TThumbnailStep step, const QString& path) {
    return QString::number(step) + ' ' + path;
  }
  TReadGate fGate;
};

// A loader whose job on path is held at step: the job has begun when the constructor returns.
// The loader goes first, so its workers never outlive the gate.
struct THeldJob {
  THeldJob(int workers, TThumbnailStep step, const QString& path)
      : Loader(workers, (Steps.Hold(step, path), Steps.Hook())) {
    Loader.SetOnResult(Got.Handler());
    Loader.SetWanted({path});
    Started = Steps.WaitReached(step, path);
  }
  TStepGate Steps;
  TDeliveries Got;
  TThumbnailLoader Loader;
  bool Started = false;
};

class ThumbnailTest : public testing::Test {
 protected:
  void SetUp() override { QDir(CacheFolder()).removeRecursively(); }

  QString Photo(const QString& name, const TRawFixture& fixture = {}) {
    const QString path = fFolder.File(name);
    fixture.Write(path);
    return path;
  }
  QString EditedPhoto(const QString& name, const TRawFixture& fixture = {}) {
    const QString path = Photo(name, fixture);
    SaveDopEdit(path, Edits());
    return path;
  }

  TTempFolder fFolder;
};

TEST_F(ThumbnailTest, EachPhotoGetsItsBestThumbnail) {
  TRawFixture turned;
  turned.Orientation = 6;
  TRawFixture bareFile;
  bareFile.WithThumbnail = false;
  bareFile.WithPreview = false;
  TRawFixture largeJpeg;
  largeJpeg.Width = 640;
  largeJpeg.Height = 480;
  largeJpeg.PreviewWidth = 640;
  largeJpeg.PreviewHeight = 480;
  // Previews that declare more than the file can hold, the last one crafted.
  TRawFixture oversized = largeJpeg;
  oversized.WithThumbnail = false;
  oversized.Width = 96;
  oversized.Height = 64;
  TRawFixture crafted = oversized;
  crafted.PreviewJpeg = JpegDeclaring(64776, 30981);
  TRawFixture largeBitmap;
  largeBitmap.WithPreview = false;
  largeBitmap.ThumbnailWidth = 320;
  largeBitmap.ThumbnailHeight = 240;

  const QString stored = EditedPhoto("stored.nef", turned);
  ASSERT_TRUE(WriteDeveloped(stored, Edits(), Developed(), DefaultWhiteBalance()));
  const QString craftedStore = EditedPhoto("craftedStore.nef");
  QDir().mkpath(CacheFolder());
  QFile craftedPicture(DevelopedFileName(craftedStore, Edits()));
  ASSERT_TRUE(craftedPicture.open(QIODevice::WriteOnly));
  craftedPicture.write(JpegDeclaring(DevelopedMaxSide + 1, 100));
  craftedPicture.close();
  fFolder.Write("damaged.nef", QByteArray(5000, 'x'));

  struct TCase {
    const char* Name;
    QString Path;
    TThumbnailSource Source;
    QSize Size;
    int Rotation;
    bool OpensRaw;
  } cases[] = {
      {"stored developed picture", stored, tsDeveloped, {256, 171}, 0, false},
      {"edits without a stored picture",
       EditedPhoto("edited.nef", turned),
       tsEdited,
       {171, 256},
       0,
       true},
      {"no edits", Photo("plain.nef", turned), tsEmbedded, {160, 120}, 90, true},
      {"large JPEG scaled while decoding",
       Photo("jpeg.nef", largeJpeg),
       tsEmbedded,
       {256, 192},
       0,
       true},
      {"large bitmap at its own size",
       Photo("bitmap.nef", largeBitmap),
       tsEmbedded,
       {320, 240},
       0,
       true},
      {"large bitmap with edits",
       EditedPhoto("bitmapEdited.nef", largeBitmap),
       tsEdited,
       {256, 171},
       0,
       true},
      {"stored picture beyond its size", craftedStore, tsEdited, {256, 171}, 0, true},
      {"preview beyond four times the RAW",
       Photo("over.nef", oversized),
       tsFailed,
       {0, 0},
       0,
       true},
      {"crafted preview", Photo("crafted.nef", crafted), tsFailed, {0, 0}, 0, true},
      {"no embedded thumbnail", Photo("bare.nef", bareFile), tsFailed, {0, 0}, 0, true},
      {"damaged file", fFolder.File("damaged.nef"), tsFailed, {0, 0}, 0, false},
      {"missing file", fFolder.File("missing.nef"), tsFailed, {0, 0}, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStepGate steps;
    const TThumbnailResult r =
        MakeThumbnail(c.Path, std::make_shared<TRawCancelToken>(), steps.Hook());
    EXPECT_EQ(r.Path, c.Path);
    EXPECT_EQ(r.Source, c.Source);
    EXPECT_EQ(r.Failed, c.Source == tsFailed);
    EXPECT_EQ(r.Surface.size(), c.Size);
    if (!r.Surface.isNull()) {
      EXPECT_EQ(r.Surface.format(), QImage::Format_RGB32);
    }
    EXPECT_EQ(r.Rotation, c.Rotation);
    EXPECT_EQ(steps.Reached(tsFileOpen, c.Path), c.OpensRaw ? 1 : 0);
  }
}

// The edits rendered onto the thumbnail land where they do on the full photo: with the photo's
// rotation taken into the native size, a crop of the left half of the upright photo keeps its
// proportions.
TEST_F(ThumbnailTest, EditsUseThePhotosUprightNativeSize) {
  TRawFixture turned;
  turned.Orientation = 6;
  const QString path = Photo("turned.nef", turned);
  SaveDopEdit(path, EmptyEditState()->Apply({TEditChange::Number("g.cropR", 0.5)}));
  const TThumbnailResult r = MakeThumbnail(path, std::make_shared<TRawCancelToken>());
  EXPECT_EQ(r.Source, tsEdited);
  // Upright the photo is 64 x 96 (3:4.5 taller than wide); its left half is 32 x 96.
  EXPECT_EQ(r.Surface.size(), QSize(85, 256));
}

// The edited thumbnail is the embedded one, turned upright, drawn with the edits as
// RenderEditedPicture draws them: a mask and grain, which follow the position, included.
TEST_F(ThumbnailTest, EditedThumbnailIsTheEmbeddedOneRenderedWithTheEdits) {
  TRawFixture turned;
  turned.Orientation = 6;
  const TMask mask = NewMask(1, NewRadialComponent(0.3, 0.6, 0.3, 0.2, moAdd));
  const IEditState edits = EmptyEditState()->Apply(
      {TEditChange::Number("g.exposure", 0.5), TEditChange::Number("g.grainAmount", 40),
       TEditChange::Json(MasksKey, MasksToJson({mask})), TEditChange::Number("m1.exposure", -1)});
  for (const TRawFixture& fixture : {TRawFixture(), turned}) {
    SCOPED_TRACE(fixture.Orientation);
    const QString path = Photo(QStringLiteral("p%1.nef").arg(fixture.Orientation), fixture);
    const TThumbnailResult embedded = MakeThumbnail(path, std::make_shared<TRawCancelToken>());
    ASSERT_EQ(embedded.Source, tsEmbedded);
    SaveDopEdit(path, edits);
    const TThumbnailResult edited = MakeThumbnail(path, std::make_shared<TRawCancelToken>());
    ASSERT_EQ(edited.Source, tsEdited);

    const bool sideways = embedded.Rotation == 90;
    const QImage& e = embedded.Surface;
    const ILinearImage linear = LinearFromBgra(
        e.constBits(), int(e.bytesPerLine()), e.width(), e.height(), embedded.Rotation,
        sideways ? fixture.Height : fixture.Width, sideways ? fixture.Width : fixture.Height);
    QByteArray bytes;
    int width = 0, height = 0;
    ASSERT_TRUE(RenderEditedPicture(linear, edits, DefaultWhiteBalance(), ThumbnailSide, bytes,
                                    width, height));
    ASSERT_EQ(edited.Surface.size(), QSize(width, height));
    for (int y = 0; y < height; ++y)
      ASSERT_EQ(std::memcmp(edited.Surface.constScanLine(y), bytes.constData() + y * width * 4,
                            size_t(width) * 4),
                0)
          << "row " << y;
  }
}

TEST_F(ThumbnailTest, DeliversWantedPhotosAndNothingWithoutWorkers) {
  const QString a = Photo("a.nef"), b = EditedPhoto("b.nef"), c = Photo("c.nef");
  TDeliveries got;
  {
    TThumbnailLoader idle(0);
    idle.SetOnResult(got.Handler());
    idle.SetWanted({a});
    DrainQueuedCalls();
  }
  EXPECT_TRUE(got.All.empty());

  TThumbnailLoader loader(3);
  loader.SetOnResult(got.Handler());
  loader.SetWanted({a, b, c});
  ASSERT_TRUE(ProcessEventsUntil([&] { return got.All.size() == 3; }));
  DrainQueuedCalls();
  ASSERT_EQ(got.All.size(), 3u);
  for (const QString& path : {a, b, c})
    EXPECT_EQ(got.Count(path), 1) << path.toStdString();
}

// One worker held inside a job on a, which the filmstrip then wants again.
TEST_F(ThumbnailTest, PathWantedAgainWhileRunningMakesNoSecondJob) {
  const QString a = Photo("a.nef"), b = Photo("b.nef");
  THeldJob held(2, tsJobStart, a);
  ASSERT_TRUE(held.Started);
  held.Loader.SetWanted({a, b});  // without Reset: the running job goes on and is delivered
  ASSERT_TRUE(ProcessEventsUntil([&] { return held.Got.Count(b) == 1; }));
  held.Steps.Open(tsJobStart, a);
  ASSERT_TRUE(ProcessEventsUntil([&] { return held.Got.Count(a) == 1; }));
  DrainQueuedCalls();
  EXPECT_EQ(held.Steps.Reached(tsJobStart, a), 1);
  EXPECT_EQ(held.Got.All.size(), 2u);
}

TEST_F(ThumbnailTest, ResetCancelsTheDecodeAndDropsFinishedJobs) {
  struct TCase {
    const char* Name;
    TThumbnailStep HeldAt;
    bool RendersEdits;
  } cases[] = {
      {"held before LibRaw's thumbnail", tsFileOpen, false},
      {"held rendering the edits", tsRenderEdits, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString a = EditedPhoto("a.nef"), b = Photo("b.nef");
    THeldJob held(1, c.HeldAt, a);
    ASSERT_TRUE(held.Started);
    held.Loader.Reset();
    held.Steps.Open(c.HeldAt, a);
    // The one worker takes b only once a's job has ended.
    held.Loader.SetWanted({b});
    ASSERT_TRUE(ProcessEventsUntil([&] { return held.Got.Count(b) == 1; }));
    DrainQueuedCalls();
    EXPECT_EQ(held.Got.Count(a), 0);
    EXPECT_EQ(held.Steps.Reached(tsRenderEdits, a), c.RendersEdits ? 1 : 0);
  }
}

// A job cancelled by Reset is still running when the new folder wants its photo again: a new job
// makes it, and that result is delivered (the old job's is dropped as stale).
TEST_F(ThumbnailTest, PathWantedAfterResetWhileItsOldJobRunsIsMadeAgain) {
  const QString a = Photo("a.nef");
  THeldJob held(2, tsJobStart, a);
  ASSERT_TRUE(held.Started);
  held.Loader.Reset();
  held.Loader.SetWanted({a});
  ASSERT_TRUE(held.Steps.WaitReached(tsJobStart, a, 2));
  held.Steps.Open(tsJobStart, a);
  ASSERT_TRUE(ProcessEventsUntil([&] { return held.Got.Count(a) == 1; }));
  DrainQueuedCalls();
  EXPECT_EQ(held.Got.All.size(), 1u);
  EXPECT_EQ(held.Got.All[0].Source, tsEmbedded);
}

// Workers that have just started, are between jobs or are about to wait must all see the stop.
TEST_F(ThumbnailTest, FreeingTheLoaderNeverHangs) {
  const QString a = Photo("a.nef");
  TWatchdog watchdog("freeing thumbnail loaders", 60000);
  for (int i = 0; i < 300; ++i) {
    TThumbnailLoader loader(1 + i % 8);
    if (i % 3 == 1) loader.SetWanted({a});
    if (i % 3 == 2) loader.Reset();
  }
  // A job held when the loader goes is cancelled and delivers nothing.
  TStepGate steps;
  steps.Hold(tsFileOpen, a);
  TDeliveries got;
  std::thread opener;
  {
    TThumbnailLoader loader(2, steps.Hook());
    loader.SetOnResult(got.Handler());
    loader.SetWanted({a});
    ASSERT_TRUE(steps.WaitReached(tsFileOpen, a));
    opener = std::thread([&] { steps.Open(tsFileOpen, a); });
  }
  opener.join();
  DrainQueuedCalls();
  EXPECT_TRUE(got.All.empty());
}

// The tool in a folder of its own finds no LibRaw: stored developed pictures still make
// thumbnails, everything else fails.
TEST_F(ThumbnailTest, WithoutLibRawOnlyStoredPicturesGiveThumbnails) {
  const QString stored = EditedPhoto("stored.nef");
  ASSERT_TRUE(WriteDeveloped(stored, Edits(), Developed(), DefaultWhiteBalance()));
  const QString plain = Photo("plain.nef");
  TTempFolder bin;
  QProcess process;  // USERPROFILE: this test's data folder
  ASSERT_TRUE(RunWithoutLibRaw(QStringLiteral(KELVO_THUMBS), bin,
                               {"--workers", "2", "--out", bin.Path(), stored, plain}, process));
  EXPECT_EQ(process.exitCode(), 1);
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_TRUE(out.contains(stored + ": 256 x 171, rotation 0, developed\n")) << out.toStdString();
  EXPECT_TRUE(out.contains(plain + ": failed\n")) << out.toStdString();
  EXPECT_EQ(QImage(bin.File("stored.nef.png")).size(), QSize(256, 171));
  EXPECT_FALSE(QFile::exists(bin.File("plain.nef.png")));
}

}  // namespace
