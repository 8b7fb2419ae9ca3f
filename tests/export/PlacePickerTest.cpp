/*
 * Checks a control of three by three cells from which one place is chosen. The layout test fixes
 * where cells and gaps lie. The others drive the widget with presses and pointer moves aimed at
 * cell centres, then read back the place, the hover, the number of OnChange calls and the painted
 * colours.
 */
#include "export/PlacePicker.h"

#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class PlacePicker : public TWidgetTest {};

// The tests pass places as cell numbers, so the values of the place constants must match the
// numbering of the cells.
QPointF Middle(const TPlacePicker& picker, int cell) {
  return picker.CellRect(cell).center();
}

}  // namespace

TEST_F(PlacePicker, CellsFillTheControlWithGapsOfFour) {
  TTestForm form;
  TPlacePicker picker(&form);
  ASSERT_EQ(picker.size(), QSize(132, 84));
  // Two gaps of 4 are taken off before dividing: (132 - 8) / 3 is 41.33 and (84 - 8) / 3 is 25.33.
  const double cw = float(124.0 / 3), ch = float(76.0 / 3);
  EXPECT_NEAR(cw, 41.33, 0.01);
  EXPECT_NEAR(ch, 25.33, 0.01);
  for (int n = 0; n < 9; ++n) {
    // Cells are numbered row by row: cell 5 is column 2 of row 1, at 2 * 45.33 = 90.67 and 29.33.
    const double left = float((n % 3) * float(cw + 4)), top = float((n / 3) * float(ch + 4));
    EXPECT_RECTF(picker.CellRect(n), left, top, left + cw, top + ch) << n;
  }
  EXPECT_NEAR(picker.CellRect(8).right(), 132, 1e-4);
  EXPECT_NEAR(picker.CellRect(8).bottom(), 84, 1e-4);

  // Points in gaps or outside the control give -1. Cell 0 ends at 41.33 and cell 1 begins at
  // 45.33, so 41.34 misses and 45.34 hits.
  struct TCase {
    QPointF point;
    int cell;
  } cases[] = {
      {{0, 0}, 0},      {{41.3, 25.3}, 0}, {{41.34, 10}, -1},  // right edge excluded
      {{44, 10}, -1},   {{45.34, 10}, 1},  {{131.9, 83.9}, 8}, {{60, 27}, -1},
      {{60, 29.34}, 4}, {{132, 40}, -1},   {{-1, 10}, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(picker.CellAt(c.point), c.cell) << c.point.x() << "," << c.point.y();
}

TEST_F(PlacePicker, PressChoosesAndReportsEveryTime) {
  TTestForm form;
  auto* picker = new TPlacePicker(&form);
  picker->show();
  int changes = 0;
  picker->OnChange = [&] { ++changes; };
  EXPECT_EQ(picker->Place(), wpBottomRight);

  picker->SetPlace(wpBottomRight);
  picker->SetPlace(wpTopLeft);  // the setter never reports
  EXPECT_EQ(changes, 0);

  Press(picker, Middle(*picker, wpCenter), Qt::RightButton);  // any button
  EXPECT_EQ(picker->Place(), wpCenter);
  Press(picker, Middle(*picker, wpCenter));
  EXPECT_EQ(changes, 2);           // the lit cell again still reports
  Press(picker, QPointF(43, 40));  // in a gap
  EXPECT_EQ(picker->Place(), wpCenter);
  EXPECT_EQ(changes, 2);

  // While disabled, the picker neither changes its place nor reports.
  picker->setEnabled(false);
  RoutedClick(picker, Middle(*picker, wpTop).toPoint());
  EXPECT_EQ(picker->Place(), wpCenter);
  EXPECT_EQ(changes, 2);
}

TEST_F(PlacePicker, PaintsChosenHoveredAndPlainCellsWithBorders) {
  TTestForm form;
  auto* picker = new TPlacePicker(&form);
  picker->show();
  // One picture shows all three states: the default place is chosen, the top cell hovered and the
  // left one neither.
  Move(picker, Middle(*picker, wpTop));
  EXPECT_EQ(picker->Hover(), int(wpTop));
  QImage image = RenderWidget(picker);
  EXPECT_ARGB(image, Middle(*picker, wpBottomRight).x(), Middle(*picker, wpBottomRight).y(),
              ColorAccentDim);
  EXPECT_ARGB(image, Middle(*picker, wpTop).x(), Middle(*picker, wpTop).y(), ColorControlHi);
  EXPECT_ARGB(image, Middle(*picker, wpLeft).x(), Middle(*picker, wpLeft).y(), ColorControl);
  // The stroke runs along the cell's edge; the gaps stay empty.
  EXPECT_TRUE(ColorNear(image, QPointF(20, 0.5), 0.5, ColorBorder, 24));
  EXPECT_EQ(PixelAt(image, 43, 40), Sentinel);

  Move(picker, QPointF(43, 40));  // a gap clears the hover
  EXPECT_EQ(picker->Hover(), -1);
  EXPECT_ARGB(RenderWidget(picker), Middle(*picker, wpTop).x(), Middle(*picker, wpTop).y(),
              ColorControl);
  // Hovers a cell again first; after the gap the hover is already -1, and Leave would have nothing
  // to clear.
  Move(picker, Middle(*picker, wpRight));
  Leave(picker);
  EXPECT_EQ(picker->Hover(), -1);
}
