#include "photo/PhotoLoader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QImage>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/photo/RawFixture.h"
#include "tests/photo/WithoutLibRaw.h"
#include "tests/support/LoaderTestKit.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

std::string S(const QString& text) {
  return text.toStdString();
}

// Every result the main window was handed, copied as it arrived.
struct TDeliveries {
  std::vector<TPhotoResult> All;

  TPhotoResultEvent Handler() {
    return [this](const TPhotoResult& result) { All.push_back(result); };
  }
  bool Has(size_t count) const { return All.size() >= count; }
  // "preview a", "developed b", "failed c": the stages and file names in order of arrival.
  QStringList Seen() const {
    static const char* names[] = {"preview", "developed", "failed"};
    QStringList seen;
    for (const TPhotoResult& r : All)
      seen << QString::fromLatin1(names[r.Stage]) + ' ' + r.Path.section('/', -1);
    return seen;
  }
};

// The steps the worker reached, and holds at chosen ones: a held preview waits at the gate until
// the test opens it; a held develop waits until its request is cancelled.
class TStepGate {
 public:
  TPhotoStepHook Hook() {
    return [this](TPhotoStep step, const TPhotoRequest& request) {
      bool hold;
      {
        std::lock_guard<std::mutex> guard(fLock);
        hold = step == stDevelop && fHeldDevelops.contains(request.Path);
      }
      fGate.Pass(Key(step, request.Path));
      // Bounded, so a broken test cannot keep the worker forever.
      for (int ms = 0; hold && ms < 10000 && !request.Token->GetCancelled(); ++ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (hold && !request.Token->GetCancelled())
        ADD_FAILURE() << "a held develop was never cancelled";
    };
  }
  void HoldPreview(const QString& path) { fGate.Close(Key(stPreview, path)); }
  void OpenPreview(const QString& path) { fGate.Open(Key(stPreview, path)); }
  void HoldDevelopUntilCancelled(const QString& path) {
    std::lock_guard<std::mutex> guard(fLock);
    fHeldDevelops << path;
  }
  bool WaitReached(TPhotoStep step, const QString& path, int count = 1) {
    return fGate.WaitEntered(Key(step, path), count);
  }
  int Reached(TPhotoStep step, const QString& path) { return fGate.Reads(Key(step, path)); }

 private:
  static QString Key(TPhotoStep step, const QString& path) {
    return QString::number(step) + ' ' + path;
  }

  TReadGate fGate;
  std::mutex fLock;
  QStringList fHeldDevelops;
};

// A loader that develops without delay, its deliveries and its gate, over a folder of fixtures.
class PhotoLoaderTest : public testing::Test {
 protected:
  PhotoLoaderTest() {
    fLoader.SetDevelopDelayMs(0);
    fLoader.SetOnResult(fDelivered.Handler());
  }
  QString Write(const QString& name, const TRawFixture& fixture = TRawFixture()) {
    const QString path = fDir.File(name);
    fixture.Write(path);
    return path;
  }
  void Load(const QString& path, bool develop, bool halfSize, bool skipPreview) {
    ++fLoads[path];
    fLoader.Load(path, develop, halfSize, skipPreview);
  }
  // Waits until the worker has ended the path's latest job and everything it queued has been
  // delivered or dropped.
  void Finish(const QString& path) {
    ASSERT_TRUE(fSteps.WaitReached(stDone, path, fLoads[path]));
    DrainQueuedCalls();
  }

  TTempFolder fDir;
  TStepGate fSteps;
  TPhotoLoader fLoader{fSteps.Hook()};
  TDeliveries fDelivered;
  QHash<QString, int> fLoads;
};

// Each stage fills its own fields and leaves every other one empty.
TEST_F(PhotoLoaderTest, EachStageFillsItsOwnFields) {
  enum TPicture { pJpeg, pBitmap, pNone };
  const struct {
    const char* Name;
    bool Preview, Thumbnail;
    int ThumbnailSamples, Orientation;
    TPicture Picture;
  } cases[] = {{"JPEG, turned", true, true, 3, 6, pJpeg},
               {"bitmap", false, true, 3, 1, pBitmap},
               {"no preview", false, false, 3, 1, pNone},
               // A bitmap that is no 8-bit RGB cannot be shown: the preview comes without it.
               {"grey bitmap", false, true, 1, 3, pNone}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRawFixture fixture;
    fixture.WithPreview = c.Preview;
    fixture.WithThumbnail = c.Thumbnail;
    fixture.ThumbnailSamples = c.ThumbnailSamples;
    fixture.Orientation = c.Orientation;
    const QString path = Write(QStringLiteral("photo.nef"), fixture);
    fDelivered.All.clear();
    Load(path, true, true, false);
    Finish(path);
    ASSERT_EQ(fDelivered.All.size(), 2u);
    ASSERT_EQ(fDelivered.All[0].Stage, psPreview);
    ASSERT_EQ(fDelivered.All[1].Stage, psDeveloped);
    const int rotation = c.Orientation == 6 ? 90 : c.Orientation == 3 ? 180 : 0;
    const bool turned = rotation == 90;

    const TPhotoResult& preview = fDelivered.All[0];
    EXPECT_EQ(preview.Path, path);
    EXPECT_TRUE(preview.HasMetadata);
    EXPECT_EQ(preview.Metadata.Make, "Kelvo");
    EXPECT_EQ(preview.Metadata.Width, 96);
    EXPECT_EQ(preview.Rotation, rotation);
    EXPECT_EQ(preview.JpegData.isEmpty(), c.Picture != pJpeg);
    EXPECT_EQ(preview.Bgra.isEmpty(), c.Picture != pBitmap);
    if (c.Picture == pJpeg) {
      EXPECT_EQ(QImage::fromData(preview.JpegData, "JPEG").size(), QSize(160, 120));
    }
    if (c.Picture == pBitmap) {
      EXPECT_EQ(QSize(preview.Width, preview.Height), QSize(32, 24));
      ASSERT_EQ(preview.Bgra.size(), 32 * 24 * 4);
      // B, G, R, 255: the white corner and the dark grey rest.
      EXPECT_EQ(preview.Bgra.left(4), QByteArray("\xFF\xFF\xFF\xFF", 4));
      EXPECT_EQ(preview.Bgra.right(4), QByteArray("\x28\x28\x28\xFF", 4));
    } else {
      EXPECT_EQ(QSize(preview.Width, preview.Height), QSize(0, 0));
    }
    EXPECT_FALSE(preview.Linear);
    EXPECT_FALSE(preview.HalfSize);
    EXPECT_TRUE(preview.ErrorMessage.isEmpty());

    const TPhotoResult& developed = fDelivered.All[1];
    EXPECT_EQ(developed.Path, path);
    EXPECT_TRUE(developed.HasMetadata);
    EXPECT_EQ(developed.Metadata.Width, 96);
    EXPECT_EQ(developed.Rotation, 0);
    EXPECT_TRUE(developed.HalfSize);
    const QSize size = turned ? QSize(32, 48) : QSize(48, 32);
    EXPECT_EQ(QSize(developed.Width, developed.Height), size);
    ASSERT_TRUE(developed.Linear);
    EXPECT_EQ(QSize(developed.Linear->Width(), developed.Linear->Height()), size);
    EXPECT_EQ(QSize(developed.Linear->NativeWidth(), developed.Linear->NativeHeight()), size * 2);
    EXPECT_TRUE(developed.JpegData.isEmpty());
    EXPECT_TRUE(developed.Bgra.isEmpty());
    EXPECT_TRUE(developed.ErrorMessage.isEmpty());
  }
}

// The developed samples are LibRaw's own buffer, with LibRaw's header before them, and stay
// valid after the result is freed for as long as a reference to the image is kept.
TEST_F(PhotoLoaderTest, TheLinearImageWrapsLibRawsBuffer) {
  const QString path = Write(QStringLiteral("photo.nef"));
  Load(path, true, false, true);
  Finish(path);
  ASSERT_EQ(fDelivered.All.size(), 1u);
  const ILinearImage linear = fDelivered.All[0].Linear;
  fDelivered.All.clear();
  ASSERT_TRUE(linear);
  EXPECT_FALSE(fDelivered.Has(1));
  EXPECT_EQ(QSize(linear->Width(), linear->Height()), QSize(96, 64));
  EXPECT_EQ(QSize(linear->NativeWidth(), linear->NativeHeight()), QSize(96, 64));
  const auto* header = reinterpret_cast<const libraw_processed_image_t*>(
      reinterpret_cast<const char*>(linear->Pixels()) - offsetof(libraw_processed_image_t, data));
  EXPECT_EQ(header->type, LIBRAW_IMAGE_BITMAP);
  EXPECT_EQ(header->width, 96);
  EXPECT_EQ(header->height, 64);
  EXPECT_EQ(header->colors, 3);
  EXPECT_EQ(header->bits, 16);
  EXPECT_EQ(qint64(header->data_size), linear->Bytes());
  // The same samples as a develop of our own.
  TRawFile file(path);
  const auto own = file.Develop(TRawDevelopOptions::LinearProPhoto(false));
  ASSERT_EQ(qint64(own->DataSize()), linear->Bytes());
  EXPECT_EQ(std::memcmp(own->Data(), linear->Pixels(), size_t(linear->Bytes())), 0);
}

// Only the stages asked for arrive.
TEST_F(PhotoLoaderTest, DeliversOnlyTheStagesAskedFor) {
  const QString path = Write(QStringLiteral("a.nef"));
  const struct {
    bool Develop, SkipPreview;
    QStringList Seen;
  } cases[] = {{true, true, {"developed a.nef"}}, {false, false, {"preview a.nef"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Seen.join(' ').toStdString());
    fDelivered.All.clear();
    Load(path, c.Develop, true, c.SkipPreview);
    Finish(path);
    EXPECT_EQ(fDelivered.Seen(), c.Seen);
  }
}

// A newer Load while a job takes its preview: that preview is dropped on delivery and the job
// never develops; the newer request gets both stages.
TEST_F(PhotoLoaderTest, ANewerLoadDropsTheOlderPreviewAndItsDevelop) {
  const QString a = Write(QStringLiteral("a.nef")), b = Write(QStringLiteral("b.nef"));
  fSteps.HoldPreview(a);
  Load(a, true, true, false);
  ASSERT_TRUE(fSteps.WaitReached(stPreview, a));
  Load(b, true, true, false);
  fSteps.OpenPreview(a);
  Finish(b);
  EXPECT_EQ(fDelivered.Seen(), QStringList({"preview b.nef", "developed b.nef"}));
  EXPECT_EQ(fSteps.Reached(stDevelop, a), 0);
}

// The develop delay is waited out in steps that a newer request ends at once, also for a request
// that skipped its preview; a request superseded during its delay never develops.
TEST(PhotoLoader, ANewerRequestEndsTheDevelopDelay) {
  TWatchdog watchdog("requests during a long develop delay", 20000);
  TTempFolder dir;
  const QString a = dir.File("a.nef"), b = dir.File("b.nef"), c = dir.File("c.nef");
  for (const QString& path : {a, b, c})
    TRawFixture().Write(path);
  TStepGate steps;
  TDeliveries delivered;
  {
    TPhotoLoader loader(steps.Hook());
    loader.SetDevelopDelayMs(600000);
    loader.SetOnResult(delivered.Handler());
    loader.Load(a, true, true, false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered.Has(1); }));
    loader.Load(b, true, true, true);
    loader.Load(c, false, false, false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered.Has(2); }));
    loader.Load(a, true, false, true);
  }  // freed during the delay: returns at once
  DrainQueuedCalls();
  EXPECT_EQ(delivered.Seen(), QStringList({"preview a.nef", "preview c.nef"}));
  for (const QString& path : {a, b, c})
    EXPECT_EQ(steps.Reached(stDevelop, path), 0);
}

// Cancel while LibRaw develops: the develop stops through the token and nothing arrives, neither
// the develop nor the preview still queued.
TEST_F(PhotoLoaderTest, CancelDuringADevelopDeliversNothing) {
  const QString path = Write(QStringLiteral("a.nef"));
  fSteps.HoldDevelopUntilCancelled(path);
  Load(path, true, true, false);
  ASSERT_TRUE(fSteps.WaitReached(stDevelop, path));
  fLoader.Cancel();
  Finish(path);
  EXPECT_TRUE(fDelivered.All.empty());
}

// Freeing the loader while it develops cancels the develop, waits for the thread and calls no
// handler, not even for the preview still queued.
TEST(PhotoLoader, FreeingDuringADevelopJoinsAndCallsNoHandler) {
  TWatchdog watchdog("freeing the loader during a develop", 20000);
  TTempFolder dir;
  const QString path = dir.File("a.nef");
  TRawFixture().Write(path);
  TStepGate steps;
  TDeliveries delivered;
  steps.HoldDevelopUntilCancelled(path);
  auto loader = std::make_unique<TPhotoLoader>(steps.Hook());
  loader->SetDevelopDelayMs(0);
  loader->SetOnResult(delivered.Handler());
  loader->Load(path, true, true, false);
  ASSERT_TRUE(steps.WaitReached(stDevelop, path));
  loader.reset();
  DrainQueuedCalls();
  EXPECT_TRUE(delivered.All.empty());
}

// Files LibRaw cannot read fail with LibRaw's text; a file whose develop fails after its preview
// gives the preview and then the failure.
TEST_F(PhotoLoaderTest, DamagedFilesFailWithTheirMessage) {
  const QByteArray good = TRawFixture().Build();
  TRawFixture raf;
  raf.Format = rfRaf;
  // The RAF's mosaic comes last: cut into it, the file still opens and shows its preview.
  const QByteArray cutRaf = raf.Build().chopped(2000);
  const struct {
    const char* Name;
    QByteArray Bytes;
    QStringList Seen;
  } cases[] = {{"missing", {}, {"failed bad.nef"}},
               {"junk", QByteArray(5000, 'x'), {"failed bad.nef"}},
               {"cut in half", good.left(good.size() / 2), {"failed bad.nef"}},
               {"mosaic cut off", cutRaf, {"preview bad.nef", "failed bad.nef"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QFile::remove(fDir.File("bad.nef"));
    if (!c.Bytes.isEmpty()) fDir.Write(QStringLiteral("bad.nef"), c.Bytes);
    fDelivered.All.clear();
    Load(fDir.File("bad.nef"), true, true, false);
    Finish(fDir.File("bad.nef"));
    ASSERT_EQ(fDelivered.Seen(), c.Seen);
    const TPhotoResult& failed = fDelivered.All[size_t(c.Seen.size() - 1)];
    EXPECT_FALSE(failed.ErrorMessage.isEmpty());
    EXPECT_FALSE(failed.Unavailable);
    EXPECT_FALSE(failed.HasMetadata);
    EXPECT_FALSE(failed.Linear);
  }
}

// Without LibRaw beside it, a program's every load fails as unavailable, library not found.
TEST(PhotoLoader, WithoutLibRawEveryLoadFailsNotFound) {
  TTempFolder dir;
  TRawFixture().Write(dir.File(QStringLiteral("photo.nef")));
  QProcess process;
  ASSERT_TRUE(RunWithoutLibRaw(QStringLiteral(KELVO_LOAD), dir,
                               {dir.File(QStringLiteral("photo.nef"))}, process));
  EXPECT_EQ(process.exitCode(), 2);
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_TRUE(out.startsWith("failed: libraw.so not found (LibRaw not found), ")) << S(out);
  EXPECT_EQ(out.count('\n'), 1);
}

TEST(NativeSize, HalfSizeTakesTheMetadataSizeTurnedElseTwiceTheImage) {
  const struct {
    int MetaWidth, MetaHeight, Rotation;
    bool Half;
    int Width, Height;
  } cases[] = {{6000, 4000, 90, true, 4000, 6000},  {6000, 4000, 270, true, 4000, 6000},
               {6000, 4000, 180, true, 6000, 4000}, {6000, 4000, 0, true, 6000, 4000},
               {0, 0, 90, true, 4000, 6002},        {6000, 0, 0, true, 4000, 6002},
               {6000, 4000, 90, false, 2000, 3001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.MetaWidth << " x " << c.MetaHeight << " turned "
                                    << c.Rotation << (c.Half ? " half" : " full"));
    TRawMetadata meta;
    meta.Width = c.MetaWidth;
    meta.Height = c.MetaHeight;
    meta.Rotation = c.Rotation;
    int width = -1, height = -1;
    NativeSize(meta, 2000, 3001, c.Half, width, height);
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(height, c.Height);
  }
}

// A processed image made by hand, freed by LibRaw as its own.
std::unique_ptr<TRawProcessedImage> Bitmap(int width, int height, int colors, int bits,
                                           const QByteArray& data) {
  auto* image = static_cast<libraw_processed_image_t*>(
      std::calloc(1, sizeof(libraw_processed_image_t) + size_t(data.size())));
  image->type = LIBRAW_IMAGE_BITMAP;
  image->width = ushort(width);
  image->height = ushort(height);
  image->colors = ushort(colors);
  image->bits = ushort(bits);
  image->data_size = quint32(data.size());
  std::memcpy(image->data, data.constData(), size_t(data.size()));
  return std::make_unique<TRawProcessedImage>(LibRawApi(), image);
}

TEST(RgbToBgra, TurnsEightBitRgbIntoBgraAndRefusesEverythingElse) {
  QByteArray bgra = "old";
  RgbToBgra(*Bitmap(2, 1, 3, 8, QByteArray("\x01\x02\x03\x04\x05\x06", 6)), bgra);
  EXPECT_EQ(bgra, QByteArray("\x03\x02\x01\xFF\x06\x05\x04\xFF", 8));
  const std::unique_ptr<TRawProcessedImage> refused[] = {
      Bitmap(2, 1, 3, 16, QByteArray(12, '\x10')), Bitmap(2, 1, 1, 8, QByteArray(2, '\x10'))};
  for (const auto& image : refused) {
    bgra = "old";
    try {
      RgbToBgra(*image, bgra);
      ADD_FAILURE() << "converted";
    } catch (const ERawError& e) {
      EXPECT_EQ(e.Code(), -8);
      EXPECT_EQ(e.Message(), "Only 8-bit RGB images can be shown");
    }
    EXPECT_TRUE(bgra.isEmpty());
  }
}

}  // namespace
