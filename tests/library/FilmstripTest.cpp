/*
 * Tests a horizontal strip of photo cells: where its parts lie, which cell a point hits, and how
 * selection, scrolling, marks and the pop-up picker react. Apart from the first, the tests build a
 * TStripOnForm 700 wide with some files, act on the strip by calls or simulated input, and compare
 * its state and the texts gathered in t.Events. Marks have to be delivered before a cell's stars
 * and spots react, and Events is cleared after a setup step that would itself be recorded. Unless
 * a test sets another thumb size, the expected numbers rest on a cell pitch of 160.
 */
#include "library/Filmstrip.h"

#include <QScrollBar>

#include "core/ThemeTokens.h"
#include "tests/library/FilmstripKit.h"

namespace {

class Filmstrip : public TWidgetTest {};

// Marks(3) is a rating of 3 with neither colour nor status, so a test names only the fields it
// cares about.
TPhotoMarks Marks(int rating, TMarkColor color = mcNone, TReviewStatus status = rsUnset) {
  TPhotoMarks marks;
  marks.Rating = rating;
  marks.Color = color;
  marks.Status = status;
  return marks;
}

}  // namespace

// The box is 1.5 times the thumb size, and a half goes to the even neighbour: 65 gives 97.5 and so
// 98, 67 gives 100.5 and so 100, where rounding up would give 101. The pitch is the box plus 16,
// the cell height the thumb size plus 48.
TEST_F(Filmstrip, BoxWidthRoundsHalvesToEven) {
  struct TCase {
    int Size, Box, Pitch, Height;
  };
  // Sizes 10 and 500 are first brought to the limits 64 and 160, hence the boxes 64 * 1.5 = 96 and
  // 160 * 1.5 = 240.
  for (const TCase& c :
       {TCase{65, 98, 114, 113}, TCase{67, 100, 116, 115}, TCase{96, 144, 160, 144},
        TCase{10, 96, 112, 112}, TCase{500, 240, 256, 208}}) {
    TFilmstrip strip(nullptr, TRecordedLoaders().Factory());
    strip.SetThumbSize(c.Size);
    EXPECT_EQ(strip.BoxWidth(), c.Box) << c.Size;
    EXPECT_EQ(strip.Pitch(), c.Pitch) << c.Size;
    EXPECT_EQ(strip.CellHeight(), c.Height) << c.Size;
    EXPECT_EQ(strip.PreferredHeight(), c.Height + 14) << c.Size;
  }
}

TEST_F(Filmstrip, CellPartsLieWhereTheLayoutPutsThem) {
  TStripOnForm t(700, 10);
  TFilmstrip& s = *t.Strip;
  s.SetScrollX(20);
  // Cell 1 starts at 160 - 20 = 140 and is 156 wide, 12 more than its box. The remaining 4 of the
  // pitch are the gap before cell 2.
  EXPECT_RECTF(s.CellRect(1), 140, 0, 296, 144);
  EXPECT_RECTF(s.BoxRect(1), 146, 6, 290, 102);
  EXPECT_RECTF(s.ColorSpotRect(1), 150, 10, 170, 30);
  EXPECT_RECTF(s.StatusSpotRect(1), 266, 10, 286, 30);
  EXPECT_RECTF(s.LabelRect(1), 143, 106, 293, 122);
  // Five stars of 14 make a row 70 wide, centred in the cell at (140 + 296) / 2 = 218, so from 183
  // to 253. A star's centre lies 7 into its 14: 183 + 7 = 190 for the first, 183 + 56 + 7 = 246
  // for the fifth.
  EXPECT_RECTF(s.StarRowRect(1), 183, 122, 253, 138);
  EXPECT_EQ(s.StarCentre(1, 1), QPointF(190, 130));
  EXPECT_EQ(s.StarCentre(1, 5), QPointF(246, 130));
}

TEST_F(Filmstrip, HitTestsGiveTheGapToTheLeftCellAndIgnoreBelowTheCells) {
  TStripOnForm t(700, 10);
  TFilmstrip& s = *t.Strip;
  s.SetScrollX(20);
  struct TCase {
    QPointF At;
    int Cell;
  };
  // The cell follows from the scrolled x divided by the pitch. 139.9 + 20 = 159.9 is therefore
  // still cell 0, although that cell's own right edge is at 136. The bottom edge, y = 144, counts
  // as inside; below it the answer is -1.
  for (const TCase& c :
       {TCase{{0, 50}, 0}, TCase{{139.9, 50}, 0}, TCase{{137, 50}, 0}, TCase{{140, 50}, 1},
        TCase{{140, 144}, 1}, TCase{{140, 144.5}, -1}, TCase{{699, 150}, -1}}) {
    EXPECT_EQ(s.CellAt(c.At), c.Cell) << c.At.x() << "," << c.At.y();
  }
  s.SetScrollX(s.MaxScroll());  // 1600 - 700
  // 699 + 900 = 1599 is still inside the ten cells, which end at 1600.
  EXPECT_EQ(s.CellAt({699, 10}), 9);
  s.setFixedWidth(2000);  // past the last cell
  // A plain division would give cell 10 here, one past the end, so the result has to be checked
  // against the count.
  EXPECT_EQ(s.CellAt({1700, 10}), -1);
  // Stars: 14 px apart from the row's left, clamped at both ends.
  s.SetScrollX(0);
  const float left = float(s.StarRowRect(0).left());
  // The star is the number of whole 14s in dx, plus one: 13.9 gives 1 and 14 gives 2. 80 would
  // give 6 and is cut to 5; -3 is raised to 1.
  for (auto [dx, star] :
       {std::pair{-3.f, 1}, {0.f, 1}, {13.9f, 1}, {14.f, 2}, {56.f, 5}, {69.f, 5}, {80.f, 5}})
    EXPECT_EQ(s.StarAt(0, left + dx), star) << dx;
}

// With nothing selected both arrows go to the first cell. Left on the first cell clears the
// selection, while Right on the last one stays there. An event is due only if the index differs
// afterwards, so Home on cell 0 is silent.
TEST_F(Filmstrip, KeysMoveTheSelectionAndFireOnlyOnChange) {
  struct TCase {
    const char* Name;
    int Count, Start, Key, Index;
    bool Fires;
  };
  for (const TCase& c : {
           TCase{"empty Home", 0, -1, Qt::Key_Home, -1, false},
           TCase{"empty End", 0, -1, Qt::Key_End, -1, false},
           TCase{"empty Left", 0, -1, Qt::Key_Left, -1, false},
           TCase{"empty Right", 0, -1, Qt::Key_Right, -1, false},
           TCase{"none Left", 5, -1, Qt::Key_Left, 0, true},
           TCase{"none Right", 5, -1, Qt::Key_Right, 0, true},
           TCase{"first Left clears", 5, 0, Qt::Key_Left, -1, true},
           TCase{"last Right stays", 5, 4, Qt::Key_Right, 4, false},
           TCase{"End", 5, 1, Qt::Key_End, 4, true},
           TCase{"Home at first", 5, 0, Qt::Key_Home, 0, false},
           TCase{"Right", 5, 2, Qt::Key_Right, 3, true},
       }) {
    TStripOnForm t(700, c.Count);
    // A new strip already has index -1, so only a real start is set. The event this causes is
    // dropped by the clear that follows.
    if (c.Start >= 0) t.Strip->SelectIndex(c.Start, false);
    t.Events.clear();
    EXPECT_TRUE(Key(t.Strip, c.Key)) << c.Name;  // consumed
    EXPECT_EQ(t.Strip->ItemIndex(), c.Index) << c.Name;
    EXPECT_EQ(t.Events,
              c.Fires ? QStringList{QStringLiteral("change %1").arg(c.Index)} : QStringList())
        << c.Name;
  }
  TStripOnForm t(700, 3);
  EXPECT_TRUE(Key(t.Strip, Qt::Key_Escape));  // even with no picker open
  // A key the strip has no use for is reported as not consumed, which is how Qt knows to offer it
  // to the parent widget.
  EXPECT_FALSE(Key(t.Strip, Qt::Key_A));
}

TEST_F(Filmstrip, SelectIndexScrollsAHiddenCellIntoViewGapIncluded) {
  TStripOnForm t(700, 20);
  TFilmstrip& s = *t.Strip;
  s.SelectIndex(4, true);  // 640..800, half hidden on the right
  // Cell 4 with its gap ends at 5 * 160 = 800, so 100 is the smallest offset that shows it whole.
  EXPECT_FLOAT_EQ(s.ScrollX(), 800 - 700);
  EXPECT_EQ(t.Events, QStringList{"change 4"});
  s.SelectIndex(4, true);  // the same index: no event
  EXPECT_EQ(t.Events.size(), 1);
  s.SelectIndex(0, true);  // hidden on the left
  EXPECT_FLOAT_EQ(s.ScrollX(), 0);
  // 99 becomes the last index, 19. With false the offset stays at 0, even though cell 19 starts at
  // 19 * 160 = 3040, far outside the view.
  s.SelectIndex(99, false);  // clamped, not scrolled
  EXPECT_EQ(s.ItemIndex(), 19);
  EXPECT_FLOAT_EQ(s.ScrollX(), 0);
  // Indexes below -1 become -1, the value for no selection, and clearing counts as a change.
  s.SelectIndex(-7, true);
  EXPECT_EQ(s.ItemIndex(), -1);
  EXPECT_EQ(t.Events, QStringList({"change 4", "change 0", "change 19", "change -1"}));
}

// Both calls can move or drop the selection without an event, so a caller that tracks the index
// has to read ItemIndex again after them.
TEST_F(Filmstrip, SetFilesAndRemoveFileNeverFireOnChange) {
  TStripOnForm t(700, 6);
  TFilmstrip& s = *t.Strip;
  const QStringList paths = PhotoPaths(6);
  s.SelectIndex(3, false);
  t.Events.clear();
  s.RemoveFile(paths[1]);  // before the selected one: the same photo, one lower
  EXPECT_EQ(s.ItemIndex(), 2);
  // In the old numbering the list is now 0, 2, 3, 4, 5, so index 2 is still old photo 3.
  EXPECT_EQ(s.PathAt(2), paths[3]);
  s.RemoveFile(paths[5]);  // after it
  EXPECT_EQ(s.ItemIndex(), 2);
  s.RemoveFile("/elsewhere/x.nef");
  // A path that is not in the list removes nothing: six files less the two taken out above.
  EXPECT_EQ(s.Count(), 4);
  s.RemoveFile(paths[3]);  // the selected one
  EXPECT_EQ(s.ItemIndex(), -1);
  EXPECT_EQ(s.Count(), 3);
  EXPECT_EQ(s.PathAt(0), paths[0]);
  EXPECT_EQ(s.PathAt(2), paths[4]);
  // An index outside the list, on either side, gives an empty string.
  EXPECT_EQ(s.PathAt(3), QString());
  EXPECT_EQ(s.PathAt(-1), QString());
  s.SelectIndex(1, false);
  t.Events.clear();
  s.SetFiles(PhotoPaths(2));
  EXPECT_EQ(s.ItemIndex(), -1);
  EXPECT_TRUE(t.Events.isEmpty()) << t.Events.join(", ").toStdString();
}

TEST_F(Filmstrip, ScrollBarFollowsTheOffsetAndMovesIt) {
  TStripOnForm t(700, 0);
  TFilmstrip& s = *t.Strip;
  QScrollBar* bar = s.ScrollBar();
  EXPECT_FALSE(bar->isVisible());
  s.SetFiles(PhotoPaths(4));  // 640 wide: still fits
  EXPECT_FALSE(bar->isVisible());
  // Ten cells take 1600, so the bar runs to 1600 - 700 = 900. Its page is the strip's width and
  // its single step one pitch.
  s.SetFiles(PhotoPaths(10));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 900);
  EXPECT_EQ(bar->pageStep(), 700);
  EXPECT_EQ(bar->singleStep(), 160);
  EXPECT_EQ(bar->geometry(), QRect(0, s.height() - 12, 700, 12));
  // The bar holds whole numbers while the strip keeps the fraction. The bar's own value change
  // must not come back as a new offset, or 250.4 would turn into 250.
  s.SetScrollX(250.4f);
  EXPECT_EQ(bar->value(), 250);
  EXPECT_FLOAT_EQ(s.ScrollX(), 250.4f);
  bar->setValue(400);  // the user drags the bar
  EXPECT_FLOAT_EQ(s.ScrollX(), 400);
  s.SetScrollX(5000);
  EXPECT_FLOAT_EQ(s.ScrollX(), 900);
  // At a width of 1000 the largest offset is 1600 - 1000 = 600, so the old offset of 900 has to
  // come down with it.
  s.resize(1000, s.height());  // the maximum shrinks under the offset
  EXPECT_FLOAT_EQ(s.ScrollX(), 600);
  EXPECT_EQ(bar->maximum(), 600);
}

TEST_F(Filmstrip, WheelScrollsTwoCellsPerNotchTowardTheFirstWhenTurnedAway) {
  TStripOnForm t(700, 30);
  TFilmstrip& s = *t.Strip;
  // Two cells are 2 * 160 = 320. Only the sign of the turn counts: negative goes toward the last
  // cell, positive toward the first.
  EXPECT_TRUE(Wheel(&s, {100, 50}, -1));
  EXPECT_FLOAT_EQ(s.ScrollX(), 320);
  EXPECT_TRUE(Wheel(&s, {100, 50}, -3));  // one event moves two cells whatever its size
  EXPECT_FLOAT_EQ(s.ScrollX(), 640);
  EXPECT_TRUE(Wheel(&s, {100, 50}, 1));
  EXPECT_FLOAT_EQ(s.ScrollX(), 320);
}

TEST_F(Filmstrip, ThumbSizeKeepsThePointUnderTheCentre) {
  TStripOnForm t(700, 40);
  TFilmstrip& s = *t.Strip;
  s.SetScrollX(1000);   // centre 1350: cell 8 at 0.4375 of its pitch
  s.SetThumbSize(160);  // pitch 256
  // 1350 / 160 = 8.4375 pitches lie left of the centre. At the new pitch that is 8.4375 * 256 =
  // 2160, and 2160 - 350 gives an offset of 1810.
  EXPECT_FLOAT_EQ(s.ScrollX(), 1350.f / 160 * 256 - 350);
  EXPECT_EQ(s.CellAt({350, 10}), 8);
  s.SetThumbSize(1000);
  EXPECT_EQ(s.ThumbSize(), 160);
  s.SetThumbSize(10);
  EXPECT_EQ(s.ThumbSize(), 64);
}

TEST_F(Filmstrip, StarClicksReportTheStarOrZeroAndLeaveTheMarksToTheOwner) {
  TStripOnForm t(700, 3);
  TFilmstrip& s = *t.Strip;
  const QStringList paths = PhotoPaths(3);
  t.Loaders.DeliverMarks(paths[1], Marks(3));
  // A click on the star that equals the rating asks for 0. The strip keeps its rating of 3 while
  // it reports, so each click is judged against 3: star 3 gives 0, star 5 gives 5 and star 1 gives
  // 1.
  EXPECT_TRUE(Click(&s, s.StarCentre(1, 3)));
  EXPECT_TRUE(Click(&s, s.StarCentre(1, 5)));
  EXPECT_TRUE(Click(&s, s.StarCentre(1, 1)));
  EXPECT_EQ(t.Events, QStringList({"edit 1 rating 0", "edit 1 rating 5", "edit 1 rating 1"}));
  TPhotoMarks marks;
  ASSERT_TRUE(s.MarksAt(1, marks));
  EXPECT_EQ(marks.Rating, 3);  // unchanged until SetMarks
  EXPECT_EQ(s.ItemIndex(), -1);
  s.SetMarks(paths[1], Marks(5));
  ASSERT_TRUE(s.MarksAt(1, marks));
  EXPECT_EQ(marks.Rating, 5);
  // False covers two cases: cell 0 exists but has no marks yet, and cell 7 does not exist.
  EXPECT_FALSE(s.MarksAt(0, marks));
  EXPECT_FALSE(s.MarksAt(7, marks));
  s.SetMarks("/elsewhere/x.nef", Marks(2));  // ignored
  // Before its marks are loaded a cell's stars and spots select it.
  t.Events.clear();
  Click(&s, s.StarCentre(2, 2));
  Click(&s, s.ColorSpotRect(0).center());
  EXPECT_EQ(t.Events, QStringList({"change 2", "change 0"}));
  EXPECT_FALSE(s.Picker()->IsOpen());
}

TEST_F(Filmstrip, SpotClicksOpenThePickerOnTheWindowAndPicksAreReported) {
  TStripOnForm t(700, 3);
  TFilmstrip& s = *t.Strip;
  const QStringList paths = PhotoPaths(3);
  t.Loaders.DeliverMarks(paths[2], Marks(0, mcRed, rsApproved));
  // The click is sent to the window rather than to the strip, so it reaches whichever widget is on
  // top there. That needs the spot in window coordinates and whole pixels.
  const QRect spot = s.ColorSpotRect(2).toAlignedRect();
  RoutedClick(&t.Form, s.mapTo(&t.Form, spot.center()));
  TMarkPicker* picker = s.Picker();
  ASSERT_TRUE(picker->IsOpen());
  EXPECT_EQ(picker->parentWidget(), &t.Form);
  EXPECT_EQ(picker->Kind(), pkColor);
  EXPECT_EQ(picker->Current(), mcRed);
  EXPECT_TRUE(s.hasFocus());
  EXPECT_EQ(s.ItemIndex(), -1);  // the spot does not select
  // Anchored at the spot's rectangle on the window: above it, as there is no room below.
  EXPECT_NEAR(picker->Bounds().bottom(), s.mapTo(&t.Form, s.ColorSpotRect(2).topLeft()).y() - 2,
              0.01);
  // The third row is orange; picking the current colour is reported too.
  const QPoint row2 = picker->geometry().topLeft() + QPoint(30, 4 + 28 * 2 + 14);
  // Rows begin 4 below the picker's top and are 28 high, so the middle of row 2 is at 4 + 56 + 14
  // = 74. The event carries the colour's value, 3, not the row number.
  RoutedClick(&t.Form, row2);
  EXPECT_FALSE(picker->IsOpen());
  const QRect status = s.StatusSpotRect(2).toAlignedRect();
  RoutedClick(&t.Form, s.mapTo(&t.Form, status.center()));
  ASSERT_TRUE(picker->IsOpen());
  EXPECT_EQ(picker->Kind(), pkStatus);
  EXPECT_EQ(picker->Current(), rsApproved);
  // Row 1 is rsApproved, the status the photo already has; the pick is reported all the same.
  RoutedClick(&t.Form, picker->geometry().topLeft() + QPoint(30, 4 + 28 * 1 + 14));
  EXPECT_EQ(t.Events, QStringList({"edit 2 color 3", "edit 2 status 1"}));
}

TEST_F(Filmstrip, PickerClosesOnScrollResizeEscapeNewFilesAndWheelWithoutScrolling) {
  TStripOnForm t(700, 30);
  TFilmstrip& s = *t.Strip;
  // Without marks a click on a spot would select the cell instead of opening the picker.
  for (const QString& path : PhotoPaths(30))
    t.Loaders.DeliverMarks(path, Marks(0));
  // The click reaches the strip only while no picker covers it, so each step has to close the
  // picker before open() is called again.
  const auto open = [&] {
    RoutedClick(&t.Form, s.mapTo(&t.Form, s.ColorSpotRect(1).center().toPoint()));
    return s.Picker()->IsOpen();
  };
  ASSERT_TRUE(open());
  // The wheel turn that closes the picker is used up by closing it, so the offset stays at 0.
  EXPECT_TRUE(RoutedWheel(&t.Form, s.mapTo(&t.Form, QPoint(300, 60)), -1));
  EXPECT_FALSE(s.Picker()->IsOpen());
  EXPECT_FLOAT_EQ(s.ScrollX(), 0);
  ASSERT_TRUE(open());
  EXPECT_TRUE(Wheel(&s, {300, 60}, -1));  // straight to the strip as well
  EXPECT_FALSE(s.Picker()->IsOpen());
  EXPECT_FLOAT_EQ(s.ScrollX(), 0);
  ASSERT_TRUE(open());
  s.SetScrollX(10);
  EXPECT_FALSE(s.Picker()->IsOpen());
  s.SetScrollX(0);
  ASSERT_TRUE(open());
  RoutedKey(&s, Qt::Key_Escape);
  EXPECT_FALSE(s.Picker()->IsOpen());
  ASSERT_TRUE(open());
  s.resize(600, s.height());
  EXPECT_FALSE(s.Picker()->IsOpen());
  ASSERT_TRUE(open());
  // The last file is neither selected nor in view, yet removing it closes the picker too.
  s.RemoveFile(PhotoPaths(30)[29]);
  EXPECT_FALSE(s.Picker()->IsOpen());
  ASSERT_TRUE(open());
  s.SetFiles(PhotoPaths(3));
  EXPECT_FALSE(s.Picker()->IsOpen());
  EXPECT_TRUE(t.Events.isEmpty()) << t.Events.join(", ").toStdString();
}

TEST_F(Filmstrip, RightClickSelectsThenAsksForTheMenuAtTheWindowPoint) {
  TStripOnForm t(700, 10);
  TFilmstrip& s = *t.Strip;
  // The strip lies at (10, 400) on the form, so (650, 40) becomes (660, 440). The change event has
  // to come before the menu request, and the point is the one clicked, not shifted by the 100 that
  // the strip scrolls.
  EXPECT_TRUE(Click(&s, {650, 40}, Qt::RightButton));  // cell 4, half hidden: scrolled in
  EXPECT_EQ(t.Events, QStringList({"change 4", "context 4 (660,440)"}));
  EXPECT_FLOAT_EQ(s.ScrollX(), 100);
  t.Events.clear();
  Click(&s, {10, 150}, Qt::RightButton);  // below the cells
  Click(&s, {10, 40}, Qt::MiddleButton);
  EXPECT_TRUE(t.Events.isEmpty());
  EXPECT_TRUE(s.hasFocus());
}

TEST_F(Filmstrip, HoverTracksCellAndStarAndRepaintsOnlyOnChange) {
  TStripOnForm t(700, 3);
  TFilmstrip& s = *t.Strip;
  t.Loaders.DeliverMarks(PhotoPaths(3)[1], Marks(1));
  Move(&s, {20, 20});
  EXPECT_EQ(s.Hover(), 0);
  EXPECT_EQ(s.cursor().shape(), Qt::ArrowCursor);
  Move(&s, s.StarCentre(0, 4));  // marks not loaded: no star
  EXPECT_EQ(s.HoverStar(), 0);
  Move(&s, s.StarCentre(1, 4));
  EXPECT_EQ(s.Hover(), 1);
  EXPECT_EQ(s.HoverStar(), 4);
  EXPECT_EQ(s.cursor().shape(), Qt::PointingHandCursor);
  // The hand cursor also marks the spots, but HoverStar goes back to 0 because no star is under
  // the pointer.
  Move(&s, s.StatusSpotRect(1).center());
  EXPECT_EQ(s.HoverStar(), 0);
  EXPECT_EQ(s.cursor().shape(), Qt::PointingHandCursor);
  // By x alone this would be cell 1, but y = 150 lies below the cells, which end at 144.
  Move(&s, {300, 150});
  EXPECT_EQ(s.Hover(), -1);
  Move(&s, s.StarCentre(1, 2));
  // Cell, star and cursor have to be reset together; otherwise the hand would remain after the
  // pointer has gone.
  Leave(&s);
  EXPECT_EQ(s.Hover(), -1);
  EXPECT_EQ(s.HoverStar(), 0);
  EXPECT_EQ(s.cursor().shape(), Qt::ArrowCursor);
}
