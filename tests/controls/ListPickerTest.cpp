/*
 * Opens a popup list of rows below an anchor on a test form and checks its size, placement,
 * picking, painting and closing. Rows go in as key, text and mask flag; a left press on a row
 * sends that row's key to the callback given to Open and closes the list. The expected numbers
 * come from rows 28 high with a margin of 4 above and below, so a change to that layout touches
 * nearly all the tests.
 */
#include "controls/ListPicker.h"

#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "photodata/MarkTypes.h"
#include "tests/support/WidgetKit.h"

namespace {

class ListPicker : public TWidgetTest {};

constexpr float Row = 28;
// Middle of a row in the picker's own coordinates, after the top margin of 4: row 1 gives 4 + 28 +
// 14 = 46.
float RowMid(int row) {
  return 4 + Row * row + Row / 2;
}

// Short texts: each narrower than 100 - 56.
std::vector<TListPickerItem> Targets() {
  return {{"g", "Photo", false}, {"m1", "Sky", true}, {"m2", "Face", true}};
}
constexpr float AnchorWidth = 100;

// The form is declared before the picker, so the picker is destroyed first, while the form it was
// opened on still exists. The callback holds this, so a TOpened must not be copied or moved once
// opened.
struct TOpened {
  TTestForm form;
  TListPicker picker;
  QStringList picks;

  void Open(std::vector<TListPickerItem> items, const QString& current,
            const QRectF& anchor = QRectF(100, 100, AnchorWidth, 24)) {
    picker.Open(&form, std::move(items), current, anchor,
                [this](const QString& key) { picks.append(key); });
  }
};

}  // namespace

TEST_F(ListPicker, IsAsWideAsItsAnchorOrItsWidestTextAndTallAsItsRows) {
  const QString longText = "A mask with a rather long name indeed";
  struct TCase {
    const char* name;
    std::vector<TListPickerItem> items;
    float width;
  };
  const TCase cases[] = {
      {"short texts", Targets(), AnchorWidth},
      {"a long text",
       {{"g", "Photo"}, {"m1", longText, true}},
       MeasureTextWidth(longText, 12) + 56},
      {"no rows", {}, AnchorWidth},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    t.Open(c.items, "g");
    // The anchor ends at y 124 and the list starts 2 below it. Three rows make 3 * 28 + 8 = 92, so
    // the bottom is at 218; without rows only the margins of 8 remain.
    EXPECT_RECTF(t.picker.Bounds(), 100, 126, 100 + c.width, 126 + c.items.size() * Row + 8);
    EXPECT_TRUE(t.picker.IsOpen());
  }
}

TEST_F(ListPicker, PlacementKeepsInsideTheParent) {
  struct TCase {
    const char* name;
    QRectF anchor;
    QPointF topLeft;  // negative: derived below
  };
  const float height = 3 * Row + 8;
  const TCase cases[] = {
      {"below", {10, 10, AnchorWidth, 20}, {10, 32}},
      {"near the bottom", {10, 560, AnchorWidth, 20}, {10, 560 - height - 2}},
      {"near the right edge", {770, 10, AnchorWidth, 20}, {800 - AnchorWidth - 2, 32}},
      {"left of and above the origin", {-40, -30, AnchorWidth, 20}, {0, 0}},
  };
  // The height is 92. Below the anchor means 10 + 20 + 2 = 32. Near the bottom the list flips
  // above the anchor, to 560 - 92 - 2 = 466. On the right it stops 2 short of the edge, at 698,
  // but on the left and at the top it is held at 0 without such a gap.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    t.Open(Targets(), "g", c.anchor);
    EXPECT_EQ(t.picker.Bounds().topLeft(), c.topLeft);
  }
}

TEST_F(ListPicker, LeftPressPicksTheRowByYAlone) {
  struct TCase {
    const char* name;
    qreal x, y;
    Qt::MouseButton button;
    QString pick;  // empty: none, it stays open
  };
  const TCase cases[] = {
      {"row", 30, RowMid(1), Qt::LeftButton, "m1"},
      {"left margin", 1, RowMid(2), Qt::LeftButton, "m2"},
      {"top margin picks the first row", 30, 2, Qt::LeftButton, "g"},
      {"bottom margin", 30, 3 * Row + 5, Qt::LeftButton, ""},
      {"right button", 30, RowMid(1), Qt::RightButton, ""},
  };
  // Rows cover y 4 to 88. A press at y 2 lies above them and still counts as row 0, while 3 * 28 +
  // 5 = 89 lies past the last row and picks nothing.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    t.Open(Targets(), "g");
    Press(&t.picker, QPointF(c.x, c.y), c.button);
    EXPECT_EQ(t.picks, c.pick.isEmpty() ? QStringList() : QStringList({c.pick}));
    EXPECT_EQ(t.picker.IsOpen(), c.pick.isEmpty());
  }
}

TEST_F(ListPicker, KeepsItsOwnRowsAndDropsAnEarlierCallback) {
  TOpened t;
  QStringList first;
  {
    std::vector<TListPickerItem> items = Targets();
    t.picker.Open(&t.form, items, "g", QRectF(0, 0, 60, 20),
                  [&](const QString& key) { first.append(key); });
    items.clear();  // the caller's rows go; the picker's stay
  }
  EXPECT_EQ(t.picker.Items().size(), 3u);
  // Opens again without closing first: the new rows and callback replace the earlier ones, and the
  // first callback must never run.
  t.Open(Targets(), "m2");
  Press(&t.picker, QPointF(20, RowMid(2)));
  EXPECT_TRUE(first.isEmpty());
  EXPECT_EQ(t.picks, QStringList({"m2"}));
}

TEST_F(ListPicker, CallbackMayReopenThePicker) {
  TOpened t;
  t.picker.Open(&t.form, Targets(), "g", QRectF(0, 0, 60, 20), [&](const QString& key) {
    t.picks.append(key);
    // Runs inside the picker's own callback. A picker that closed itself after calling back would
    // close the list just reopened, so closing has to come first.
    t.Open(Targets(), key);
  });
  Press(&t.picker, QPointF(20, RowMid(1)));
  EXPECT_TRUE(t.picker.IsOpen());
  EXPECT_EQ(t.picker.CurrentKey(), "m1");
  // This press reaches the callback from t.Open, which only records the key, so the chain of
  // reopenings ends here.
  Press(&t.picker, QPointF(20, RowMid(0)));
  EXPECT_EQ(t.picks, QStringList({"m1", "g"}));
}

TEST_F(ListPicker, MarksOnlyTheRowWithExactlyTheCurrentKey) {
  struct TCase {
    const char* name;
    QString current;
    int marked;  // -1: none
  };
  const TCase cases[] = {
      {"first", "g", 0},
      {"mask", "m2", 2},
      {"other letter case", "M2", -1},
      {"no such row", "m9", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    t.Open(Targets(), c.current);
    // Row 1 is hovered in each case while the mark falls on row 0, row 2 or nowhere, so the hover
    // fill and the mark never compete for one row.
    Move(&t.picker, QPointF(20, RowMid(1)));
    EXPECT_EQ(t.picker.Hover(), 1);
    const QImage image = RenderWidget(&t.picker);
    for (int row = 0; row < 3; ++row) {
      const quint32 fill = row == 1 ? ColorControl : ColorPanel;
      EXPECT_ARGB(image, 5, RowMid(row), row == c.marked ? ColorAccent : fill) << row;
    }
  }
}

TEST_F(ListPicker, MaskRowsShowTheAzureMasksIconAndOtherRowsThePhotoFrame) {
  TOpened t;
  t.Open(Targets(), "");
  const QImage image = RenderWidget(&t.picker);
  // Icon box of row r: (14, 10 + 28 r) to (30, 26 + 28 r).
  EXPECT_TRUE(ColorNear(image, QPointF(22, 18 + Row), 4, MarkColorValues[mcAzure], 24));
  // Row 0 is not a mask: a radius of 8 around the box's center reaches its sides, and no azure may
  // appear there.
  EXPECT_FALSE(ColorNear(image, QPointF(22, 18), 8, MarkColorValues[mcAzure], 24));
  EXPECT_TRUE(ColorNear(image, QPointF(15, 18), 1.5, ColorTextDim, 40));
  EXPECT_TRUE(ColorNear(image, QPointF(20.5, 17.5), 1.5, ColorTextDim, 40));
  // Texts start 10 after the icon box.
  EXPECT_TRUE(ColorNear(image, QPointF(44, RowMid(0)), 6, ColorText, 60));
  // The icon box ends at x 30 and the text starts at 40, so the strip around 36 must show bare
  // panel color.
  EXPECT_FALSE(InkNear(image, QPointF(36, RowMid(0)), 2, ColorPanel));
}

TEST_F(ListPicker, CoverPressAndWheelCloseWithoutAPick) {
  TOpened t;
  t.Open(Targets(), "g");
  // The point is on the form, well outside the list at x 100 to 200 and y 126 to 218. A right
  // press closes from here, though on a row it does nothing.
  RoutedClick(&t.form, QPoint(700, 500), Qt::RightButton);
  EXPECT_FALSE(t.picker.IsOpen());
  t.Open(Targets(), "g");
  EXPECT_TRUE(RoutedWheel(&t.form, QPoint(10, 590), 1));
  EXPECT_FALSE(t.picker.IsOpen());
  // Both openings record into the same list, so one check at the end covers the press and the
  // wheel.
  EXPECT_TRUE(t.picks.isEmpty());
}
