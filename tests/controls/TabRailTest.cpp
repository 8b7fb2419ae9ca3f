/*
 * Tests the tab rail: which tab an x position stands for, what presses report through OnSelect,
 * how hovering drives the hint, and the colours of each icon state. Each test builds a TRail,
 * sends input to its rail and reads the getters, the recorded tab ids or a rendered image.
 * Positions follow from seven cells of 40 in a width of 280.
 */
#include "controls/TabRail.h"

#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class TabRail : public TWidgetTest {};

constexpr int Width = 280;  // cells of 40
constexpr float Cell = 40;

struct TRail {
  TTestForm form;
  TTabRail* rail = new TTabRail(&form);
  QStringList selected;

  TRail() {
    rail->setGeometry(0, 0, Width, rail->height());
    rail->show();
    // The lambda holds this, so a TRail has to stay where it was built. Tabs are logged by id,
    // which keeps a failed comparison readable.
    rail->OnSelect = [this](TTabRail*, TDevelopTab tab) {
      selected.append(QLatin1String(DevelopTabIds[tab]));
    };
  }
};

QPointF IconCentre(int tab) {
  return QPointF(Cell * tab + Cell / 2, 18);  // one above the middle of 38
}

}  // namespace

TEST_F(TabRail, TabUnderAnXIsTheTruncatedSeventhClamped) {
  TRail t;
  EXPECT_EQ(t.rail->height(), 38);
  // The tab is x / 40 cut to a whole number: 39.9 gives 0, 139 gives 3 and 160 gives 4. Results
  // past the last tab are pulled back, so 280 (7) and 500 (12) give tab 6, and -30 gives tab 0.
  const std::pair<float, TDevelopTab> cases[] = {
      {0, dtBase},         {39.9f, dtBase},  {40, dtCurve},    {139, dtDetail}, {160, dtGeometry},
      {279.9f, dtRetouch}, {280, dtRetouch}, {500, dtRetouch}, {-30, dtBase},
  };
  for (const auto& [x, tab] : cases)
    EXPECT_EQ(t.rail->TabAt(x), tab) << x;
}

TEST_F(TabRail, EveryLeftPressSelectsAndProgramWritesFireNothing) {
  TRail t;
  Press(t.rail, QPointF(279.5, 20));  // the very right edge
  Press(t.rail, QPointF(0, 20));
  Press(t.rail, QPointF(10, 20));  // the highlighted tab again
  Press(t.rail, QPointF(100, 20), Qt::RightButton);
  // Moves the highlight without calling OnSelect, so the log ends with the second press on base.
  t.rail->SetTab(dtMasks);
  EXPECT_EQ(t.selected, QStringList({"retouch", "base", "base"}));
  EXPECT_EQ(t.rail->Tab(), dtMasks);
}

TEST_F(TabRail, HoverShowsTheTabNameWhichStaysAfterLeaving) {
  TRail t;
  Move(t.rail, QPointF(90, 20));
  EXPECT_EQ(t.rail->Hover(), dtColor);
  EXPECT_EQ(t.rail->toolTip(), "Color");
  EXPECT_EQ(t.rail->cursor().shape(), Qt::ArrowCursor);
  {
    // The hint is made when the pointer enters another tab, so a new language shows up late: 95 is
    // still in tab 2, while 250 is in tab 6.
    TScopedLanguage german(alGerman);
    Move(t.rail, QPointF(95, 20));  // the same tab: the hint is not made again
    EXPECT_EQ(t.rail->toolTip(), "Color");
    Move(t.rail, QPointF(250, 20));
    EXPECT_EQ(t.rail->toolTip(), "Retusche");
  }
  Leave(t.rail);
  EXPECT_EQ(t.rail->Hover(), -1);
  EXPECT_EQ(t.rail->toolTip(), "Retusche");
}

TEST_F(TabRail, PaintsIconsInTheirStateColoursAndTheUnderline) {
  TRail t;
  t.rail->SetTab(dtCurve);
  Move(t.rail, QPointF(130, 20));  // detail hovered
  const QImage image = RenderWidget(t.rail);
  EXPECT_ARGB(image, 2, 10, RailBackground);
  EXPECT_ARGB(image, 100, 0, ColorBorder);
  EXPECT_ARGB(image, 100, 37, ColorBorder);
  // The accent bar under the highlighted cell only, 2 px above the bottom line.
  EXPECT_ARGB(image, 41, 36, ColorAccent);
  EXPECT_ARGB(image, 79, 36, ColorAccent);
  EXPECT_ARGB(image, 81, 36, RailBackground);
  EXPECT_ARGB(image, 60, 34, RailBackground);
  // The bar's upper edge falls within this pixel row, which gets the accent at half strength; y 36
  // has it in full.
  EXPECT_ARGB(image, 60, 35, Over(Faded(ColorAccent, 0.5f), RailBackground));
  EXPECT_TRUE(ColorNear(image, IconCentre(dtCurve), 9, ColorBrand, 30));
  EXPECT_TRUE(ColorNear(image, IconCentre(dtDetail), 9, RailHoverIcon, 30));
  EXPECT_FALSE(ColorNear(image, IconCentre(dtDetail), 9, ColorBrand, 30));
  EXPECT_TRUE(ColorNear(image, IconCentre(dtMasks), 9, ColorTextDim, 30));
  EXPECT_FALSE(ColorNear(image, IconCentre(dtMasks), 9, RailHoverIcon, 30));
  // The icons stay inside their 20 x 20 boxes.
  EXPECT_FALSE(InkNear(image, QPointF(Cell * 3 + 3, 18), 2, RailBackground));
}
