/*
 * Checks which cells the strip asks its loaders for, in what order, and what it does with the
 * results, without real files or worker threads. A test moves or changes the strip, then compares
 * the last recorded list with the expected paths, or delivers a result by hand and looks at the
 * cell's state and the bytes held. The numbers rest on a pitch of 160: a strip 700 wide scrolled
 * to 1600 shows cells 10 to 14, as its right edge at 2300 falls into cell 14.
 */
#include <QScrollBar>

#include "library/Filmstrip.h"
#include "tests/library/FilmstripKit.h"

namespace {

class FilmstripLoading : public TWidgetTest {};

// Both ends of a run are included, and a run with from above to counts down: {9, 2} gives 9, 8,
// ... 2, the order of the left margin, nearest cell first.
QStringList Range(const QStringList& paths, std::initializer_list<std::pair<int, int>> runs) {
  QStringList out;
  for (auto [from, to] : runs)
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
      out.append(paths[i]);
  return out;
}

// 10 x 10 thumbnails: 400 bytes each.
constexpr int Bytes = 400;

void Store(TRecordedLoaders& loaders, const QStringList& paths, std::initializer_list<int> cells) {
  for (int i : cells)
    loaders.Deliver(paths[i], Solid(10, 10, 0xFF808080));
}

std::vector<int> Stored(const TFilmstrip& strip) {
  std::vector<int> out;
  for (int i = 0; i < strip.Count(); ++i)
    if (strip.ThumbStateAt(i) == tfReady) out.push_back(i);
  return out;
}

}  // namespace

TEST_F(FilmstripLoading, AsksForTheViewThenTheRightMarginThenTheLeftOne) {
  {
    TStripOnForm t(1000);
    t.Strip->SetFiles(PhotoPaths(3));
    ASSERT_FALSE(t.Loaders.Thumbs.empty());
    EXPECT_EQ(t.Loaders.Thumbs.back(), PhotoPaths(3));
    EXPECT_EQ(t.Loaders.Marks.back(), PhotoPaths(3));
    EXPECT_EQ(t.Loaders.ThumbResets, 1);
    EXPECT_EQ(t.Loaders.MarksResets, 1);
  }
  TStripOnForm t(700, 100);
  const QStringList paths = PhotoPaths(100);
  t.Strip->SetScrollX(1600);  // cells 10..14 visible
  // Five visible cells get a margin of 8 on each side: 15..22 and 9..2.
  const QStringList expected = Range(paths, {{10, 14}, {15, 22}, {9, 2}});
  ASSERT_EQ(t.Loaders.Thumbs.size(), 1u);
  EXPECT_EQ(t.Loaders.Thumbs.back(), expected);
  EXPECT_EQ(t.Loaders.Marks.back(), expected);
  // Stored thumbnails, failed cells and loaded marks are not asked for again; a wider view
  // widens the margin.
  Store(t.Loaders, paths, {10, 15});
  t.Loaders.Fail(paths[11]);
  t.Loaders.DeliverMarks(paths[12], TPhotoMarks::None());
  // Half a pixel leaves the same cells visible but is still a new request, which shows what the
  // deliveries took off the lists.
  t.Strip->SetScrollX(1600.5f);
  EXPECT_EQ(t.Loaders.Thumbs.back(), Range(paths, {{12, 14}, {16, 22}, {9, 2}}));
  // Thumbnails and marks are tracked apart: 10, 11 and 15 still lack marks, while only 12 has
  // them.
  EXPECT_EQ(t.Loaders.Marks.back(), Range(paths, {{10, 11}, {13, 14}, {15, 22}, {9, 2}}));
  t.Strip->SetScrollX(1600.505f);  // within 0.01: nothing
  EXPECT_EQ(t.Loaders.Thumbs.size(), 2u);
  t.Strip->resize(1500, t.Strip->height());  // 10..19 visible: margin 10
  EXPECT_EQ(t.Loaders.Thumbs.back(), Range(paths, {{12, 14}, {16, 29}, {9, 0}}));
  t.Strip->resize(0, t.Strip->height());
  // With no width the strip still sends a list, an empty one, which replaces the earlier wishes.
  EXPECT_TRUE(t.Loaders.Thumbs.back().isEmpty());
  EXPECT_TRUE(t.Loaders.Marks.back().isEmpty());
}

TEST_F(FilmstripLoading, RequestsFollowEveryChangeOfTheView) {
  TStripOnForm t(700, 100);
  const QStringList paths = PhotoPaths(100);
  struct TCase {
    const char* Name;
    std::function<void()> Act;
    int First;
  };
  // The cases share one strip, so each starts from the scroll position and size the one before it
  // left.
  const std::vector<TCase> cases = {
      {"wheel",
       [&] {
         Wheel(t.Strip, {10, 10}, -1);
       },
       2},
      {"select into view", [&] { t.Strip->SelectIndex(30, true); }, 26},
      {"scroll bar", [&] { t.Strip->ScrollBar()->setValue(160 * 40); }, 40},
      {"size", [&] { t.Strip->SetThumbSize(64); }, 0},
      {"remove", [&] { t.Strip->RemoveFile(paths[99]); }, 0},
  };
  for (const TCase& c : cases) {
    t.Loaders.Clear();
    c.Act();
    // Exactly one request per action, even where an action moves both the view and the scroll bar.
    ASSERT_EQ(t.Loaders.Thumbs.size(), 1u) << c.Name;
    ASSERT_FALSE(t.Loaders.Thumbs.back().isEmpty()) << c.Name;
    int first = 0, last = 0;
    t.Strip->VisibleRange(first, last);
    // Nothing is delivered in this test, so the first visible cell is still wanted and must head
    // the list.
    EXPECT_EQ(t.Loaders.Thumbs.back().front(), t.Strip->PathAt(first)) << c.Name;
    (void)last;
  }
}

TEST_F(FilmstripLoading, TrimsFarthestFirstOutsideTheKeepZone) {
  TStripOnForm t(700, 100);
  const QStringList paths = PhotoPaths(100);
  // The keep zone reaches 16 cells, twice the margin of 8, past each end of the view: 40 - 16 = 24
  // and 44 + 16 = 60.
  t.Strip->SetScrollX(160 * 40);  // 40..44 visible, keep zone 24..60
  Store(t.Loaders, paths, {0, 20, 24, 42, 60, 64, 99});
  EXPECT_EQ(t.Strip->ThumbBytes(), 7 * Bytes);
  // Equal distances (20 and 64): the left one goes first.
  t.Strip->SetLoading(3, 4 * Bytes + 1);
  // Seven thumbnails hold 2800 bytes against a budget of 1601, so three must go: 99 (55 cells
  // away), 0 (40 away) and then 20, which ties with 64 at 20 away. The 1600 bytes left fit.
  EXPECT_EQ(Stored(*t.Strip), (std::vector<int>{24, 42, 60, 64}));
  EXPECT_EQ(t.Strip->ThumbBytes(), 4 * Bytes);
  EXPECT_EQ(t.Strip->ThumbStateAt(0), tfNone);  // asked for again when near
  t.Strip->SetLoading(3, Bytes);                // the keep zone stays, over the budget
  EXPECT_EQ(Stored(*t.Strip), (std::vector<int>{24, 42, 60}));
  EXPECT_EQ(t.Strip->ThumbBytes(), 3 * Bytes);
  EXPECT_EQ(t.Loaders.WorkersMade.size(), 1u);  // the same worker count: the same loader
  // Delivery never trims; the next request does.
  Store(t.Loaders, paths, {90});
  EXPECT_EQ(t.Strip->ThumbBytes(), 4 * Bytes);
  // One pixel is enough for a request; 90 lies outside the keep zone and goes, as the budget is
  // still 400 bytes.
  t.Strip->SetScrollX(160 * 40 + 1);
  EXPECT_EQ(Stored(*t.Strip), (std::vector<int>{24, 42, 60}));
}

TEST_F(FilmstripLoading, AnotherWorkerCountMakesANewLoaderAskedForTheSameCells) {
  TStripOnForm t(700, 20);
  const QStringList paths = PhotoPaths(20);
  Store(t.Loaders, paths, {1});
  t.Loaders.Clear();
  // The budget of 1 << 20 bytes is far above the 400 held, so only the worker count matters here.
  t.Strip->SetLoading(5, 1 << 20);
  // The 3 dates from the strip's construction, as Clear keeps WorkersMade.
  EXPECT_EQ(t.Loaders.WorkersMade, (std::vector<int>{3, 5}));
  EXPECT_EQ(t.Strip->Workers(), 5);
  ASSERT_EQ(t.Loaders.Thumbs.size(), 1u);
  // Cell 1 is missing because its thumbnail survives the change of loader. The rest is the view
  // 0..4 and the margin 5..12.
  EXPECT_EQ(t.Loaders.Thumbs.back(), Range(paths, {{0, 0}, {2, 12}}));
  // The new loader's results are stored.
  Store(t.Loaders, paths, {2});
  EXPECT_EQ(t.Strip->ThumbStateAt(2), tfReady);
}

TEST_F(FilmstripLoading, DeliveriesStoreFailOrAreIgnored) {
  TStripOnForm t(700, 4);
  const QStringList paths = PhotoPaths(4);
  t.Loaders.Deliver(paths[0], Solid(30, 20, 0xFF102030), 90);
  EXPECT_EQ(t.Strip->ThumbStateAt(0), tfReady);
  // Four bytes per pixel of the picture as delivered; the rotation does not alter the sum.
  EXPECT_EQ(t.Strip->ThumbBytes(), 30 * 20 * 4);
  t.Loaders.Deliver(paths[0], Solid(10, 10, 0xFF102030));  // replaces
  EXPECT_EQ(t.Strip->ThumbBytes(), Bytes);
  t.Loaders.Fail(paths[0]);  // frees the older one
  EXPECT_EQ(t.Strip->ThumbStateAt(0), tfFailed);
  EXPECT_EQ(t.Strip->ThumbBytes(), 0);
  // A picture that is not failed but empty counts as none.
  t.Loaders.Deliver(paths[1], QImage());
  // A QImage with a side of 0 is null, just like a default one.
  t.Loaders.Deliver(paths[2], QImage(0, 5, QImage::Format_RGB32));
  EXPECT_EQ(t.Strip->ThumbStateAt(1), tfFailed);
  EXPECT_EQ(t.Strip->ThumbStateAt(2), tfFailed);
  t.Loaders.Deliver("/elsewhere/x.nef", Solid(10, 10, 0xFF000000));
  EXPECT_EQ(t.Strip->ThumbBytes(), 0);
  // Removing a cell frees its bytes.
  Store(t.Loaders, paths, {3});
  t.Strip->RemoveFile(paths[3]);
  EXPECT_EQ(t.Strip->ThumbBytes(), 0);
  // A new strip frees everything and forgets the marks.
  Store(t.Loaders, paths, {0});
  t.Loaders.DeliverMarks(paths[0], TPhotoMarks::None());
  // Even the same paths count as a new strip.
  t.Strip->SetFiles(paths);
  EXPECT_EQ(t.Strip->ThumbBytes(), 0);
  EXPECT_EQ(t.Strip->ThumbStateAt(0), tfNone);
  TPhotoMarks marks;
  EXPECT_FALSE(t.Strip->MarksAt(0, marks));
}

TEST_F(FilmstripLoading, RefreshAsksAgainForReadyOrFailedCellsOnly) {
  TStripOnForm t(700, 4);
  const QStringList paths = PhotoPaths(4);
  Store(t.Loaders, paths, {0});
  t.Loaders.Fail(paths[1]);
  t.Loaders.Clear();
  t.Strip->RefreshThumbnail(paths[2]);  // still being made: no change
  t.Strip->RefreshThumbnail("/elsewhere/x.nef");
  // Neither a cell without a result nor an unknown path causes a request, not even a repeated one.
  EXPECT_TRUE(t.Loaders.Thumbs.empty());
  t.Strip->RefreshThumbnail(paths[0]);
  // The state and the held picture are separate: a refreshed cell is tfNone again yet still counts
  // its bytes until a new result replaces them.
  EXPECT_EQ(t.Strip->ThumbStateAt(0), tfNone);
  EXPECT_EQ(t.Strip->ThumbBytes(), Bytes);  // the old one stays shown
  int width = 0, height = 0;
  EXPECT_FALSE(t.Strip->ThumbnailBgra(paths[0], width, height).isEmpty());
  // Cell 1 has failed and stays out until it is refreshed itself.
  EXPECT_EQ(t.Loaders.Thumbs.back(), Range(paths, {{0, 0}, {2, 3}}));
  t.Strip->RefreshThumbnail(paths[1]);
  EXPECT_EQ(t.Loaders.Thumbs.back(), Range(paths, {{0, 3}}));
}

TEST_F(FilmstripLoading, ThumbnailBgraTurnsUpright) {
  // A 3 x 2 picture whose pixels all differ.
  QImage source(3, 2, QImage::Format_RGB32);
  // Red is 0, 10 or 20 and green 100 or 110, so each pixel names its place; the constant blue of
  // 200 exposes swapped channels.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      source.setPixel(x, y, qRgb(10 * x, 100 + 10 * y, 200));
  // Takes the column first, while Expected takes the row first.
  const auto from = [&](int x, int y) { return source.pixel(x, y); };
  struct TCase {
    int Turn, Width, Height;
    std::function<QRgb(int r, int c)> Expected;
  };
  // The turns are clockwise. At 90 the output's top left pixel is from(0, 1), the source's bottom
  // left one; at 270 it is from(2, 0), the source's top right one.
  const std::vector<TCase> cases = {
      {0, 3, 2, [&](int r, int c) { return from(c, r); }},
      {90, 2, 3, [&](int r, int c) { return from(r, 1 - c); }},
      {180, 3, 2, [&](int r, int c) { return from(2 - c, 1 - r); }},
      {270, 2, 3, [&](int r, int c) { return from(2 - r, c); }},
  };
  TStripOnForm t(700, 1);
  const QString path = PhotoPaths(1)[0];
  for (const TCase& c : cases) {
    // The same path each time, so every delivery replaces the picture of the case before.
    t.Loaders.Deliver(path, source, c.Turn);
    int width = -1, height = -1;
    const QByteArray bytes = t.Strip->ThumbnailBgra(path, width, height);
    ASSERT_EQ(width, c.Width) << c.Turn;
    ASSERT_EQ(height, c.Height) << c.Turn;
    // Rows follow each other without padding, which the offset (r * width + col) * 4 below relies
    // on.
    ASSERT_EQ(bytes.size(), width * height * 4);
    for (int r = 0; r < height; ++r)
      for (int col = 0; col < width; ++col) {
        // Read as uchar because char may be signed, and a blue of 200 would then compare as -56.
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + (r * width + col) * 4;
        const QRgb want = c.Expected(r, col);
        EXPECT_EQ(p[0], qBlue(want)) << c.Turn << " " << r << "," << col;
        EXPECT_EQ(p[1], qGreen(want)) << c.Turn << " " << r << "," << col;
        EXPECT_EQ(p[2], qRed(want)) << c.Turn << " " << r << "," << col;
        EXPECT_EQ(p[3], 255);
      }
  }
  // Starts at -1, so a width of 0 shows that the call wrote it even though it found nothing.
  int width = -1, height = -1;
  EXPECT_TRUE(t.Strip->ThumbnailBgra("/elsewhere/x.nef", width, height).isEmpty());
  EXPECT_EQ(width, 0);
  t.Loaders.Fail(path);
  EXPECT_TRUE(t.Strip->ThumbnailBgra(path, width, height).isEmpty());
  EXPECT_EQ(height, 0);
}

TEST_F(FilmstripLoading, UnreadableMarksArriveEmptyAndMakeTheCellEditable) {
  TStripOnForm t(700, 2);
  const QStringList paths = PhotoPaths(2);
  t.Loaders.DeliverMarks(paths[0], TPhotoMarks::None());
  Click(t.Strip, t.Strip->StarCentre(0, 2));
  // The click on the second star gives the edit alone: no "change" is recorded beside it.
  EXPECT_EQ(t.Events, QStringList{"edit 0 rating 2"});
}
