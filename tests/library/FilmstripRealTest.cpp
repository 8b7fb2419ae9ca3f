#include <atomic>
#include <thread>

#include "library/Filmstrip.h"
#include "photodata/PhotoMarksStore.h"
#include "tests/library/FilmstripKit.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/LoaderTestKit.h"
#include "tests/support/TempFolder.h"

namespace {

class FilmstripReal : public TWidgetTest {};

// Generated photos: every third turned by 90, every fifth a RAF, a sidecar on every fourth
// with a rating of (i % 5) and green.
QStringList WritePhotos(const TTempFolder& folder, int count) {
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    TRawFixture fixture;
    fixture.Format = i % 5 == 4 ? rfRaf : rfDng;
    fixture.Orientation = i % 3 == 1 && fixture.Format == rfDng ? 6 : 1;
    const QString path = folder.File(QStringLiteral("p%1.%2")
                                         .arg(i, 2, 10, QChar('0'))
                                         .arg(fixture.Format == rfRaf ? "raf" : "nef"));
    fixture.Write(path);
    if (i % 4 == 0) {
      TPhotoMarks marks;
      marks.Rating = i % 5;
      marks.Color = mcGreen;
      bool xmp = false;
      SavePhotoMarks(path, marks, xmp);
    }
    paths.append(path);
  }
  return paths;
}

// Every cell from first to last has its thumbnail and marks.
bool Loaded(const TFilmstrip& strip, int first, int last) {
  for (int i = first; i <= last; ++i) {
    TPhotoMarks marks;
    if (strip.ThumbStateAt(i) != tfReady || !strip.MarksAt(i, marks)) return false;
  }
  return true;
}

// The real thumbnail loader with every delivery counted, and its jobs held through the hook.
struct TCountedLoaders {
  TReadGate Gate;
  std::shared_ptr<std::atomic<int>> Delivered = std::make_shared<std::atomic<int>>(0);

  static QString Key(TThumbnailStep step, const QString& path) {
    return QString::number(step) + ' ' + path;
  }

  TFilmstripLoaders Factory() {
    return {
        [this](int workers) -> std::unique_ptr<IFilmstripThumbnails> {
          class TCounted : public IFilmstripThumbnails {
           public:
            TCounted(std::unique_ptr<IFilmstripThumbnails> inner,
                     std::shared_ptr<std::atomic<int>> count)
                : fInner(std::move(inner)), fCount(std::move(count)) {}
            void SetOnResult(TThumbnailEvent handler) override {
              fInner->SetOnResult([count = fCount, handler](const TThumbnailResult& r) {
                ++*count;
                handler(r);
              });
            }
            void SetWanted(const QStringList& paths) override { fInner->SetWanted(paths); }
            void Reset() override { fInner->Reset(); }

           private:
            std::unique_ptr<IFilmstripThumbnails> fInner;
            std::shared_ptr<std::atomic<int>> fCount;
          };
          return std::make_unique<TCounted>(
              RealThumbnails(workers, [this](TThumbnailStep step,
                                             const QString& path) { Gate.Pass(Key(step, path)); }),
              Delivered);
        },
        [] { return RealMarks(); }};
  }
};

}  // namespace

TEST_F(FilmstripReal, LoadsThumbnailsAndMarksAroundTheViewOfThirtyPhotos) {
  TTempFolder folder;
  const QStringList paths = WritePhotos(folder, 30);
  TTestForm form;
  TFilmstrip strip(&form);
  strip.setGeometry(0, 300, 800, int(strip.PreferredHeight()));
  strip.show();
  strip.SetFiles(paths);  // 0..5 visible, margin 8: 0..13 asked for
  ASSERT_TRUE(ProcessEventsUntil([&] { return Loaded(strip, 0, 13); }));
  EXPECT_EQ(strip.ThumbStateAt(20), tfNone);
  TPhotoMarks marks;
  ASSERT_TRUE(strip.MarksAt(8, marks));
  EXPECT_EQ(marks.Rating, 3);
  EXPECT_EQ(marks.Color, mcGreen);
  ASSERT_TRUE(strip.MarksAt(1, marks));
  EXPECT_TRUE(marks.IsEmpty());  // no sidecar
  // The 160 x 120 preview, turned upright for a photo shot upright.
  int width = 0, height = 0;
  EXPECT_EQ(strip.ThumbnailBgra(paths[0], width, height).size(), 160 * 120 * 4);
  EXPECT_EQ(QSize(width, height), QSize(160, 120));
  strip.ThumbnailBgra(paths[1], width, height);
  EXPECT_EQ(QSize(width, height), QSize(120, 160));
  strip.SetScrollX(strip.MaxScroll());  // 25..29 visible: 17..29 asked for
  ASSERT_TRUE(ProcessEventsUntil([&] { return Loaded(strip, 17, 29); }));
  EXPECT_EQ(strip.ThumbStateAt(15), tfNone);
  strip.SetScrollX(1600);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Loaded(strip, 0, 29); }));
  EXPECT_EQ(strip.ThumbBytes(), 30 * 160 * 120 * 4);
}

TEST_F(FilmstripReal, ANewListWithAPhotoStillDecodingGetsEveryThumbnailWithoutScrolling) {
  TTempFolder folder;
  const QStringList paths = WritePhotos(folder, 6);
  TCountedLoaders loaders;
  const QString held = TCountedLoaders::Key(tsFileOpen, paths[0]);
  loaders.Gate.Close(held);
  TTestForm form;
  TFilmstrip strip(&form, loaders.Factory());
  strip.setGeometry(0, 300, 800, int(strip.PreferredHeight()));
  strip.show();
  strip.SetFiles(paths);
  ASSERT_TRUE(loaders.Gate.WaitEntered(held));
  // The same photos again while the first is decoding for the older list: its job's result is
  // stale, so the new list must make it again.
  strip.SetFiles(paths);
  loaders.Gate.Open(held);
  EXPECT_TRUE(ProcessEventsUntil([&] { return Loaded(strip, 0, 5); }));
}

TEST_F(FilmstripReal, FreeingTheStripWhileWorkersRunDeliversNothing) {
  TTempFolder folder;
  const QStringList paths = WritePhotos(folder, 12);
  TCountedLoaders loaders;
  const QString held = TCountedLoaders::Key(tsJobStart, paths[0]);
  loaders.Gate.Close(held);
  TTestForm form;
  auto* strip = new TFilmstrip(&form, loaders.Factory());
  strip->setGeometry(0, 300, 800, int(strip->PreferredHeight()));
  strip->show();
  strip->SetFiles(paths);
  ASSERT_TRUE(loaders.Gate.WaitEntered(held));
  ASSERT_TRUE(ProcessEventsUntil([&] { return *loaders.Delivered >= 2; }));
  // The held job goes on while the strip's destructor waits for its workers.
  std::thread opener([&] { loaders.Gate.Open(held); });
  const int before = *loaders.Delivered;
  delete strip;
  opener.join();
  DrainQueuedCalls();
  EXPECT_EQ(*loaders.Delivered, before);
}
