/*
 * Drives a popup menu through its public calls and synthesized mouse events, then checks its
 * bounds, hit rows, picks and painted pixels. TOpened pairs the menu with a test form and gathers
 * the picked keys in a list, so a test reads the outcome from that list and from IsOpen. The
 * expected positions all follow from one layout: 4 px margins above and below, 28 px per command
 * and 9 px per separator.
 */
#include "controls/ContextMenu.h"

#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class ContextMenu : public TWidgetTest {};

// Row tops of the filmstrip menu: 4, 32, 41, 69, 97, 106; height 4 + 4 x 28 + 2 x 9 + 4 = 138.
constexpr float FilmstripHeight = 138;
// Vertical centre of a 28 px command row, in menu coordinates: Mid(41) is 55.
float Mid(float top) {
  return top + 14;
}

// The form is declared first and so destroyed last, after the menu that was opened on it.
struct TOpened {
  TTestForm form;
  TContextMenu menu;
  QStringList picks;

  // The callback holds this, so the object must stay where it is while the menu can still call
  // back.
  void Open(std::vector<TContextMenuItem> items, QPointF point = QPointF(100, 100)) {
    menu.Open(&form, std::move(items), point, [this](const QString& key) { picks.append(key); });
  }
};

}  // namespace

TEST_F(ContextMenu, SizeCountsRowsAndCommandTexts) {
  const QString longText = "A command whose text is long enough to widen the menu";
  struct TCase {
    const char* name;
    std::vector<TContextMenuItem> items;
    float width, height;
  };
  // Heights add up as 4 + 28 + 9 + 28 + 4 = 73 and 4 + 28 + 4 = 36; an empty menu is just its two
  // margins. 170 is the minimum width, and a disabled text widens the menu like an enabled one.
  const TCase cases[] = {
      {"command, line, command",
       {TContextMenuItem::Command("a", "A", true), TContextMenuItem::Line(),
        TContextMenuItem::Command("b", "B", false)},
       170,
       73},
      {"a long disabled command widens it",
       {TContextMenuItem::Command("a", longText, false)},
       MeasureTextWidth(longText, 12) + 32,
       36},
      {"empty", {}, 170, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    t.Open(c.items);
    EXPECT_RECTF(t.menu.Bounds(), 100, 100, 100 + c.width, 100 + c.height);
  }
}

TEST_F(ContextMenu, PlacementKeepsInsideTheParent) {
  struct TCase {
    const char* name;
    QPointF point;
    QPointF topLeft;
  };
  // The form is 800 wide. From y = 550 the menu would reach 688, so it ends at the point instead,
  // with its top at 412. The right edge keeps a 2 px gap, 628 for the left side, while the upper
  // left clamps to 0 without one.
  const TCase cases[] = {
      {"at the point", {200, 150}, {200, 150}},
      {"near the lower edge opens upward", {200, 550}, {200, 550 - FilmstripHeight}},
      {"near the right edge", {750, 150}, {800 - 170 - 2, 150}},
      {"past the origin", {-20, -10}, {0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    t.Open(FilmstripMenuItems(true), c.point);
    EXPECT_EQ(t.menu.Bounds().topLeft(), c.topLeft);
    EXPECT_EQ(t.menu.Cover()->geometry(), t.form.rect());
  }
}

TEST_F(ContextMenu, OnlyEnabledCommandsPick) {
  struct TCase {
    const char* name;
    qreal y;
    Qt::MouseButton button;
    QString pick;  // empty: nothing, the menu stays open
  };
  // The separator case hits y = 36, inside the 32 to 41 band, and the bottom margin case 136,
  // below the last row's end at 134.
  const TCase cases[] = {
      {"enabled command", Mid(41), Qt::LeftButton, "rotateLeft"},
      {"last command", Mid(106), Qt::LeftButton, "delete"},
      {"disabled command", Mid(4), Qt::LeftButton, ""},
      {"separator", 36, Qt::LeftButton, ""},
      {"top margin", 2, Qt::LeftButton, ""},
      {"bottom margin", FilmstripHeight - 2, Qt::LeftButton, ""},
      {"right button", Mid(69), Qt::RightButton, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TOpened t;
    // Passing false disables the first command, the one whose key is "revert".
    t.Open(FilmstripMenuItems(false));
    Press(&t.menu, QPointF(50, c.y), c.button);
    EXPECT_EQ(t.picks, c.pick.isEmpty() ? QStringList() : QStringList({c.pick}));
    EXPECT_EQ(t.menu.IsOpen(), c.pick.isEmpty());
  }
}

TEST_F(ContextMenu, RowsUnderY) {
  TOpened t;
  t.Open(FilmstripMenuItems(true));
  // A row includes its top edge and excludes its bottom edge. Separators and margins answer -1,
  // yet separators still use up an index: the command at 41 is row 2.
  const std::pair<float, int> cases[] = {{3.9f, -1}, {4, 0},   {31.9f, 0}, {32, -1},    {40.9f, -1},
                                         {41, 2},    {97, -1}, {106, 5},   {133.9f, 5}, {134, -1}};
  for (const auto& [y, row] : cases)
    EXPECT_EQ(t.menu.RowAt(y), row) << y;
}

TEST_F(ContextMenu, DisabledCommandIsDimAndNeverHighlighted) {
  TOpened t;
  t.Open(FilmstripMenuItems(false));
  Move(&t.menu, QPointF(50, Mid(4)));
  // Hover records the disabled row all the same; what is missing is the highlight, so the pixel at
  // x = 8 keeps the panel colour.
  EXPECT_EQ(t.menu.Hover(), 0);
  const QImage disabledHovered = RenderWidget(&t.menu);
  EXPECT_ARGB(disabledHovered, 8, Mid(4), ColorPanel);
  EXPECT_TRUE(ColorNear(disabledHovered, QPointF(22, Mid(4)), 6, ColorTextDim, 30));
  // Finding the dim colour is not enough, since text in the normal colour could have blended edges
  // close to it.
  EXPECT_FALSE(ColorNear(disabledHovered, QPointF(22, Mid(4)), 6, ColorText, 30));
  Move(&t.menu, QPointF(50, Mid(41)));
  const QImage enabledHovered = RenderWidget(&t.menu);
  EXPECT_ARGB(enabledHovered, 8, Mid(41), ColorControl);
  EXPECT_TRUE(ColorNear(enabledHovered, QPointF(22, Mid(41)), 6, ColorText, 30));
  // The separator line, 4 in from the row's sides, half a pixel below row top + 4.
  EXPECT_ARGB(enabledHovered, 20, 36, ColorControlHi);
  EXPECT_ARGB(enabledHovered, 6, 36, ColorPanel);
  Leave(&t.menu);
  EXPECT_EQ(t.menu.Hover(), -1);
  EXPECT_ARGB(RenderWidget(&t.menu), 8, Mid(41), ColorPanel);
}

// A pick has to close the menu before it runs the callback. Closing afterwards would shut the menu
// that the callback has just reopened.
TEST_F(ContextMenu, ReopeningDropsTheEarlierCallbackAndTheCallbackMayReopen) {
  TOpened t;
  QStringList first;
  t.menu.Open(&t.form, FilmstripMenuItems(true), QPointF(10, 10),
              [&](const QString& key) { first.append(key); });
  t.menu.Open(&t.form, FilmstripMenuItems(true), QPointF(10, 10), [&](const QString& key) {
    t.picks.append(key);
    t.Open(FilmstripMenuItems(true), QPointF(20, 20));
  });
  Press(&t.menu, QPointF(50, Mid(69)));
  EXPECT_TRUE(first.isEmpty());
  EXPECT_EQ(t.picks, QStringList({"rotateRight"}));
  // The next press needs an open menu, and it must arrive through the callback that t.Open
  // installed from inside the first one.
  ASSERT_TRUE(t.menu.IsOpen());
  Press(&t.menu, QPointF(50, Mid(4)));
  EXPECT_EQ(t.picks, QStringList({"rotateRight", "revert"}));
}

TEST_F(ContextMenu, CoverPressClosesWithoutReachingTheControlBelow) {
  TOpened t;
  TEventLog log;
  log.Spy(&t.form, QRect(400, 300, 100, 100), "spy");
  t.Open(FilmstripMenuItems(true));
  // (450, 350) is the middle of the spy and outside the menu, so the first press lands on the
  // cover. Qt delivers the second press as MouseButtonDblClick, which is why a MouseButtonPress
  // entry would mean the first one leaked through.
  RoutedDoubleClick(&t.form, QPoint(450, 350));
  EXPECT_FALSE(t.menu.IsOpen());
  EXPECT_TRUE(t.picks.isEmpty());
  // The double click's first press closed the menu; only its second press reached the spy.
  EXPECT_FALSE(log.Entries().contains("spy MouseButtonPress"));
}
