/*
 * Tests a pop-up list for choosing a colour or a review status, shown over a parent widget
 * together with a cover that catches input outside it. Open makes picker and cover children of the
 * given parent and stores a callback. A left press on a row closes the picker and passes the row's
 * value to the callback, while a press on the cover or a turn of the wheel closes it without a
 * pick. Most expected positions follow from rows 28 high with a margin of 4 above and below.
 */
#include "library/MarkPicker.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "photodata/MarkTypes.h"
#include "tests/support/WidgetKit.h"

namespace {

class MarkPicker : public TWidgetTest {};

constexpr float Row = 28;

// The vertical middle of a row, counted from the picker's top: row 1 gives 4 + 28 + 14 = 46.
float RowMid(int row) {
  return 4 + Row * row + Row / 2;
}

// The width the picker must take: its widest row text, measured unrounded, + 56.
float ExpectedWidth(const TMarkPicker& picker) {
  // Uses the picker's own row texts, so the result fits the kind last opened and the current
  // language.
  float widest = 0;
  for (int row = 0; row < picker.RowCount(); ++row)
    widest = std::max(widest, LayoutTextWidth(picker.RowText(row), 12));
  return widest + 56;
}

// A picker opened on the form with every pick recorded.
struct TOpened {
  // The form has to be declared before the picker. An open picker is a child of the form, and a
  // form destroyed first would delete it although it is a member here. In this order the picker
  // goes first and takes itself off the form.
  TTestForm form;
  TMarkPicker picker;
  QList<int> picks;

  // May be called again while the picker is open; the new call then replaces the earlier one.
  void Open(TPickerKind kind, int current, const QRectF& anchor = QRectF(100, 100, 40, 20)) {
    picker.Open(&form, kind, anchor, current, [this](int value) { picks.append(value); });
  }
};

}  // namespace

TEST_F(MarkPicker, OpensUnderItsAnchorSizedToItsTexts) {
  TOpened t;
  t.Open(pkStatus, rsApproved);
  ASSERT_TRUE(t.picker.IsOpen());
  EXPECT_EQ(t.picker.parentWidget(), &t.form);
  EXPECT_EQ(t.picker.Cover()->parentWidget(), &t.form);
  EXPECT_EQ(t.picker.Cover()->geometry(), QRect(0, 0, 800, 600));
  EXPECT_TRUE(t.picker.Cover()->isVisible());
  const float width = ExpectedWidth(t.picker);
  // The anchor ends at 120 and the picker starts 2 below it. Five status rows and the two margins
  // make it 5 * 28 + 8 = 148 high.
  EXPECT_RECTF(t.picker.Bounds(), 100, 122, 100 + width, 122 + 5 * Row + 8);
  EXPECT_EQ(t.picker.RowText(3), "Pending approval");
  t.Open(pkColor, mcNone);
  EXPECT_EQ(t.picker.Bounds().height(), 8 * Row + 8);
  EXPECT_EQ(t.picker.RowText(7), "None");
  // Above the cover, so presses outside it reach the cover.
  EXPECT_EQ(t.form.childAt(t.picker.geometry().center()), &t.picker);
  EXPECT_EQ(t.form.childAt(QPoint(700, 500)), t.picker.Cover());
  // The cover paints nothing: the window shows through it, the picker over it.
  EXPECT_TRUE(InkBounds(RenderWidget(t.picker.Cover())).isNull());
  const QImage form = RenderForm(&t.form);
  EXPECT_ARGB(form, 700, 500, ColorWindow);
  EXPECT_ARGB(form, 100 + 40, 122 + 1, ColorPanel);
}

TEST_F(MarkPicker, TextsFollowTheLanguageAtEachOpening) {
  TOpened t;
  t.Open(pkStatus, rsUnset);
  const float english = float(t.picker.Bounds().width());
  TScopedLanguage german(alGerman);
  // The row texts follow the language even while the picker is open, but the width is worked out
  // in Open. That is why the picker is opened again before its width is compared.
  EXPECT_EQ(t.picker.RowText(0), Tr("marks.status.unset"));
  EXPECT_NE(t.picker.RowText(0), "Not set");
  t.Open(pkStatus, rsUnset);
  EXPECT_FLOAT_EQ(float(t.picker.Bounds().width()), ExpectedWidth(t.picker));
  EXPECT_NE(float(t.picker.Bounds().width()), english);
}

TEST_F(MarkPicker, PlacementKeepsInsideTheParent) {
  struct TCase {
    const char* name;
    QSize parent;
    QRectF anchor;
    bool alignRight;  // right side 2 inside the parent
    qreal top;        // -1: 2 above the anchor
    qreal left;       // -1: the anchor's left unless aligned right
  };
  // With eight colour rows the picker is 232 high. Below the anchor at 570 it would start at 592
  // and overrun the 600, so it goes above and ends at 568. In the parent of 100 it fits neither
  // below nor above, so its top is held at 0, as is its left side, which the anchor would put at
  // -30.
  const TCase cases[] = {
      {"below", {800, 600}, {100, 100, 40, 20}, false, 122, -1},
      {"near the bottom", {800, 600}, {100, 570, 40, 20}, false, -1, -1},
      {"near the right edge", {800, 600}, {780, 100, 10, 20}, true, 122, -1},
      {"near the origin", {100, 100}, {-30, 50, 20, 20}, false, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTestForm form;
    // The parent is a plain child widget and not the form, so the cover has to take the size of
    // that widget.
    auto* host = new QWidget(&form);
    host->setGeometry(QRect(QPoint(0, 0), c.parent));
    host->show();
    TMarkPicker picker;
    // A null callback is accepted: the picker opens and is placed as usual.
    picker.Open(host, pkColor, c.anchor, mcRed, nullptr);
    const QRectF bounds = picker.Bounds();
    EXPECT_EQ(picker.Cover()->geometry(), host->rect());
    if (c.top < 0)
      EXPECT_DOUBLE_EQ(bounds.bottom(), c.anchor.top() - 2);
    else
      EXPECT_DOUBLE_EQ(bounds.top(), c.top);
    if (c.alignRight)
      EXPECT_DOUBLE_EQ(bounds.right(), c.parent.width() - 2);
    else
      EXPECT_DOUBLE_EQ(bounds.left(), c.left < 0 ? c.anchor.left() : c.left);
  }
}

TEST_F(MarkPicker, LeftPressPicksByYAloneAcrossTheWidth) {
  struct TCase {
    const char* name;
    TPickerKind kind;
    qreal x, y;  // x < 0: from the right edge
    Qt::MouseButton button;
    int pick;  // -1: none, the picker stays open
  };
  // The row comes from y alone. The top margin counts as row 0, but the rows end at 4 + 8 * 28 =
  // 228, so the press at 230 picks nothing and leaves the picker open.
  const TCase cases[] = {
      {"colour row", pkColor, 30, RowMid(1), Qt::LeftButton, mcRed},
      {"left margin", pkColor, 1, RowMid(3), Qt::LeftButton, mcGreen},
      {"right margin", pkColor, -1, RowMid(6), Qt::LeftButton, mcWhite},
      {"none row", pkColor, 30, RowMid(7), Qt::LeftButton, mcNone},
      {"top margin picks row 0", pkColor, 30, 1, Qt::LeftButton, mcYellow},
      {"bottom margin", pkColor, 30, 8 * Row + 6, Qt::LeftButton, -1},
      {"right button", pkColor, 30, RowMid(2), Qt::RightButton, -1},
      {"status row", pkStatus, 30, RowMid(2), Qt::LeftButton, rsInProgress},
      {"status top margin", pkStatus, 30, 2, Qt::LeftButton, rsUnset},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    t.Open(c.kind, 0);
    const qreal x = c.x < 0 ? t.picker.Bounds().width() + c.x : c.x;
    Press(&t.picker, QPointF(x, c.y), c.button);
    if (c.pick < 0) {
      EXPECT_TRUE(t.picks.isEmpty());
      EXPECT_TRUE(t.picker.IsOpen());
    } else {
      EXPECT_EQ(t.picks, QList<int>({c.pick}));
      EXPECT_FALSE(t.picker.IsOpen());
      // Closing takes the picker off its parent, so a closed picker is not deleted along with the
      // form.
      EXPECT_EQ(t.picker.parentWidget(), nullptr);
      EXPECT_FALSE(t.picker.Cover()->isVisible());
    }
  }
}

TEST_F(MarkPicker, CallbackMayReopenThePicker) {
  TOpened t;
  QList<int> second;
  // The picker has to be closed, and its callback set aside, before the callback runs. Closing it
  // afterwards would shut the list that the callback has just opened.
  t.picker.Open(&t.form, pkColor, QRectF(10, 10, 10, 10), mcNone, [&](int value) {
    t.picks.append(value);
    t.picker.Open(&t.form, pkStatus, QRectF(10, 10, 10, 10), rsUnset,
                  [&](int status) { second.append(status); });
  });
  Press(&t.picker, QPointF(20, RowMid(4)));
  EXPECT_EQ(t.picks, QList<int>({mcAzure}));
  ASSERT_TRUE(t.picker.IsOpen());
  EXPECT_EQ(t.picker.Kind(), pkStatus);
  // The same row now gives a status, and only the second callback hears of it, so picks keeps its
  // single entry.
  Press(&t.picker, QPointF(20, RowMid(4)));
  EXPECT_EQ(second, QList<int>({rsRejected}));
  EXPECT_EQ(t.picks.size(), 1);
}

TEST_F(MarkPicker, ReopeningOrClosingDropsTheCallbackUncalled) {
  TOpened t;
  QList<int> first;
  // This callback is replaced by the next Open while the picker is still showing, and it must not
  // be told about that.
  t.picker.Open(&t.form, pkColor, QRectF(), mcNone, [&](int value) { first.append(value); });
  t.Open(pkColor, mcNone);
  Press(&t.picker, QPointF(20, RowMid(0)));
  EXPECT_TRUE(first.isEmpty());
  EXPECT_EQ(t.picks, QList<int>({mcYellow}));
  t.Open(pkColor, mcNone);
  t.picker.Close();
  EXPECT_FALSE(t.picker.IsOpen());
  t.picker.Close();  // closing a closed picker is harmless
  EXPECT_EQ(t.picks.size(), 1);
}

TEST_F(MarkPicker, PressOnTheCoverClosesWithoutReachingTheControlBelow) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    TOpened t;
    TEventLog log;
    // The logging widget lies under the point pressed below, so a press that got through the cover
    // would show up in the log.
    log.Spy(&t.form, QRect(400, 300, 100, 100), "spy");
    t.Open(pkColor, mcNone);
    RoutedPress(&t.form, QPoint(450, 350), button);
    RoutedRelease(&t.form, QPoint(450, 350), button);
    EXPECT_FALSE(t.picker.IsOpen());
    EXPECT_FALSE(t.picker.Cover()->isVisible());
    EXPECT_TRUE(t.picks.isEmpty());
    EXPECT_FALSE(log.Entries().contains("spy MouseButtonPress"))
        << log.Entries().join(", ").toStdString();
  }
}

TEST_F(MarkPicker, RoutedPressOnARowPicksAndRightPressKeepsItOpen) {
  TOpened t;
  t.Open(pkStatus, rsUnset);
  // Worked out once and used for both clicks, which holds because the right click leaves the
  // picker where it is.
  const QPoint row1 = t.picker.geometry().topLeft() + QPoint(30, int(RowMid(1)));
  RoutedClick(&t.form, row1, Qt::RightButton);
  EXPECT_TRUE(t.picker.IsOpen());
  RoutedClick(&t.form, row1);
  EXPECT_EQ(t.picks, QList<int>({rsApproved}));
  EXPECT_FALSE(t.picker.IsOpen());
}

TEST_F(MarkPicker, WheelAnywhereClosesAndScrollsNothing) {
  TOpened t;
  auto* area = new QScrollArea(&t.form);
  auto* content = new QWidget;
  content->resize(300, 3000);
  area->setWidget(content);
  area->setGeometry(300, 200, 300, 300);
  area->show();
  // Shows first that this turn of the wheel does scroll the area. Without that, the unchanged
  // value further down would prove nothing.
  ASSERT_TRUE(RoutedWheel(&t.form, QPoint(450, 350), -1));
  const int scrolled = area->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);  // the wheel scrolls the area while nothing is open
  t.Open(pkColor, mcNone);
  EXPECT_TRUE(RoutedWheel(&t.form, QPoint(450, 350), -1));
  EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
  EXPECT_FALSE(t.picker.IsOpen());
  EXPECT_TRUE(t.picks.isEmpty());
}

TEST_F(MarkPicker, HoverFollowsTheRowUntilThePointerLeavesSideways) {
  TOpened t;
  t.Open(pkColor, mcNone);
  Move(&t.picker, QPointF(20, RowMid(2)));
  EXPECT_EQ(t.picker.Hover(), 2);
  // One past the right edge clears the hover although y is still on row 2. For hovering x counts,
  // unlike for a press.
  Move(&t.picker, QPointF(t.picker.Bounds().width() + 1, RowMid(2)));
  EXPECT_EQ(t.picker.Hover(), -1);
  Move(&t.picker, QPointF(20, RowMid(5)));
  Leave(&t.picker);
  EXPECT_EQ(t.picker.Hover(), 5);  // no leave handling: the row stays lit over the cover
}

TEST_F(MarkPicker, PaintsTheAccentBarOnTheCurrentRowAndTheHoveredFill) {
  struct TCase {
    const char* name;
    TPickerKind kind;
    int current;
    int markedRow;  // -1: none
  };
  // Values are matched to rows, not used as row numbers: mcNone is on row 7 and mcYellow on row 0.
  // 42 matches no row, so no bar is drawn.
  const TCase cases[] = {
      {"status unset", pkStatus, rsUnset, 0}, {"status rejected", pkStatus, rsRejected, 4},
      {"colour none", pkColor, mcNone, 7},    {"colour yellow", pkColor, mcYellow, 0},
      {"no such value", pkColor, 42, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    t.Open(c.kind, c.current);
    // Row 1 is hovered and is not the current row in these cases, which keeps the two effects
    // apart: hovering changes the fill, the current value adds the bar.
    Move(&t.picker, QPointF(20, RowMid(1)));
    const QImage image = RenderWidget(&t.picker);
    for (int row = 0; row < t.picker.RowCount(); ++row) {
      const quint32 rowFill = row == 1 ? ColorControl : ColorPanel;
      // The bar covers x = 5 and has ended by x = 7, where the row's own fill shows again.
      EXPECT_ARGB(image, 5, RowMid(row), row == c.markedRow ? ColorAccent : rowFill) << row;
      EXPECT_ARGB(image, 7, RowMid(row), rowFill) << row;
    }
    // The outermost line, y = 0, is the border; the panel colour starts right below it.
    EXPECT_ARGB(image, 40, 1, ColorPanel);
    EXPECT_ARGB(image, 40, 0, ColorControlHi);
  }
}

TEST_F(MarkPicker, PaintsRowIconsAndTexts) {
  TOpened t;
  t.Open(pkColor, mcNone);
  const QImage colours = RenderWidget(&t.picker);
  // Icon box centre of row r: (4 + 18, 4 + 28 r + 14).
  EXPECT_ARGB(colours, 22, RowMid(1), MarkColorValues[mcRed]);
  EXPECT_ARGB(colours, 22, RowMid(6), MarkColorValues[mcWhite]);
  EXPECT_TRUE(ColorNear(colours, QPointF(48, RowMid(0)), 8, ColorText, 40));
  t.Open(pkStatus, rsUnset);
  const QImage statuses = RenderWidget(&t.picker);
  // Status icons are sampled 5 above the centre of their box, so at y = 46 - 5 = 41 for row 1.
  EXPECT_ARGB(statuses, 22, RowMid(1) - 5, ColorStatusApproved);
  EXPECT_ARGB(statuses, 22, RowMid(4) - 5, ColorStatusRejected);
}

TEST_F(MarkPicker, CallbackMayFreeThePicker) {
  TTestForm form;
  QPointer<TMarkPicker> picker = new TMarkPicker;
  int picked = -1;
  picker->Open(&form, pkStatus, QRectF(0, 0, 10, 10), rsUnset, [&](int value) {
    picked = value;
    // The callback deletes the picker while the press is still being handled. After the call the
    // picker must not touch its own members, and the function being run must not be destroyed
    // along with it.
    delete picker.data();
  });
  Press(picker.data(), QPointF(20, RowMid(2)));
  EXPECT_EQ(picked, rsInProgress);
  EXPECT_TRUE(picker.isNull());
}

TEST_F(MarkPicker, OwnerHoldsThePickerThroughAGuardedPointer) {
  auto* form = new TTestForm;
  QPointer<TMarkPicker> picker = new TMarkPicker;
  picker->Open(form, pkColor, QRectF(0, 0, 10, 10), mcNone, nullptr);
  // Open made the picker a child of the form, and Qt deletes children with their parent. An owner
  // with a plain pointer would be left with a dangling one; QPointer turns null instead.
  delete form;  // the open picker went with its parent
  EXPECT_TRUE(picker.isNull());
}
