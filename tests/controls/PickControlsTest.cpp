/*
 * Runs four pick controls (chip bar, row list, swatch bar, text tabs) through shared tests and
 * then through tests of their own: which item a point hits, what a press reports, and what is
 * painted. The shared tests take each control from PickCases, send mouse input to it and read back
 * the OnPick calls, Hover and the selection. The painting tests render a control to an image and
 * compare single pixels with theme colours, so a changed size or gap in a control has to be
 * matched by the numbers here.
 */
#include <QApplication>
#include <functional>
#include <memory>

#include "controls/ChipBar.h"
#include "controls/RowList.h"
#include "controls/SwatchBar.h"
#include "controls/TextTabs.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class PickControls : public TWidgetTest {};

// The hint is built from the text, so "One" gets the "hint One" that the hover test looks for. The
// glyph is the same for each chip, since these tests tell chips apart by text.
std::vector<TChipItem> TextChips(const QStringList& texts) {
  std::vector<TChipItem> items;
  for (const QString& text : texts)
    items.push_back({text, ggRotateLeft, "hint " + text});
  return items;
}

// Swatch 1 alone gets true in the last field, which the painting test sees as the mark dot. The
// discs share one colour, so a single value can be checked at a disc centre.
std::vector<TSwatchItem> Swatches(int count) {
  std::vector<TSwatchItem> items;
  for (int i = 0; i < count; ++i)
    items.push_back(
        {QStringLiteral("S%1").arg(i), QStringLiteral("swatch %1").arg(i), 0xFF3A6FD8, i == 1});
  return items;
}

// Each control filled with three items, and a point on its item 1.
struct TPickCase {
  const char* name;
  std::function<TPickControl*()> make;
  // In the control's own coordinates. It has to hit index 1, the value that both shared tests
  // expect.
  QPointF onItem1;
};

std::vector<TPickCase> PickCases() {
  return {
      {"chip bar",
       [] {
         auto* chips = new TChipBar;
         // The point given below steps over chip 0: its text width plus 24, then the gap of 4,
         // then 5 more to land inside chip 1, at half the chip height of 26.
         chips->SetItems(TextChips({"One", "Two", "Three"}));
         return chips;
       },
       QPointF(MeasureTextWidth("One", 11) + 24 + 4 + 5, 13)},
      {"row list",
       [] {
         auto* rows = new TRowList;
         // Rows are spaced by 26, so the y of 30 below lies in row 1, which runs from 26 to 52.
         rows->SetItems({"a", "b", "c"}, 0, "none");
         return rows;
       },
       QPointF(100, 30)},
      {"swatch bar",
       [] {
         auto* swatches = new TSwatchBar;
         // Three swatches share 276 in cells of 92, so x 138 is the middle of cell 1.
         swatches->SetItems(Swatches(3), 0);
         return swatches;
       },
       QPointF(138, 18)},
      {"text tabs",
       [] {
         auto* tabs = new TTextTabs;
         // The tabs share the widget's width, so it is fixed here: 276 gives three tabs of 92,
         // with x 138 in the middle of tab 1.
         tabs->resize(276, 38);
         tabs->SetTexts({"a", "b", "c"});
         return tabs;
       },
       QPointF(138, 18)},
  };
}

// The answer is an index for three of the controls, but for chips it is 1 or 0, telling whether
// chip 1 is selected. The two meanings can mix because the caller just compares a value taken
// before the input with one taken after. A new control type in PickCases needs its own branch
// here, since the last line takes whatever remains as text tabs.
int Selection(TPickControl* control) {
  if (auto* chips = qobject_cast<TChipBar*>(control)) return chips->IsSelected(1) ? 1 : 0;
  if (auto* rows = qobject_cast<TRowList*>(control)) return rows->Selected();
  if (auto* swatches = qobject_cast<TSwatchBar*>(control)) return swatches->Selected();
  return qobject_cast<TTextTabs*>(control)->Index();
}

}  // namespace

TEST_F(PickControls, EveryLeftPressPicksAndNothingChangesTheSelection) {
  for (const TPickCase& c : PickCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TPickControl> control(c.make());
    QList<int> picks;
    control->OnPick = [&picks](int index) { picks.append(index); };
    // A control reports a pick and leaves the selection to the handler. The handler above stores
    // the index and nothing else, so this value has to be the same at the end.
    const int selection = Selection(control.get());
    Click(control.get(), c.onItem1);
    DoubleClick(control.get(), c.onItem1);
    Click(control.get(), c.onItem1, Qt::RightButton);
    Click(control.get(), c.onItem1, Qt::MiddleButton);
    // One pick comes from the click and two from the double click, whose second press counts as
    // well. The right and middle buttons add none.
    EXPECT_EQ(picks, QList<int>({1, 1, 1}));
    EXPECT_EQ(Selection(control.get()), selection);
    EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
  }
}

TEST_F(PickControls, HoverFollowsThePointerWithTheHandCursorAndHint) {
  for (const TPickCase& c : PickCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TPickControl> control(c.make());
    EXPECT_EQ(control->Hover(), -1);
    Move(control.get(), c.onItem1);
    EXPECT_EQ(control->Hover(), 1);
    EXPECT_EQ(control->cursor().shape(), Qt::PointingHandCursor);
    Leave(control.get());
    EXPECT_EQ(control->Hover(), -1);
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);
  }
  TChipBar chips;
  chips.SetItems(TextChips({"One", "Two"}));
  Move(&chips, QPointF(5, 5));
  EXPECT_EQ(chips.toolTip(), "hint One");
  Move(&chips, QPointF(5, 27));  // under the row
  EXPECT_EQ(chips.Hover(), -1);
  EXPECT_EQ(chips.toolTip(), "");
  TSwatchBar swatches;
  swatches.SetItems(Swatches(2), -1);
  // Two swatches get cells of 138, so x 200 is in the second one.
  Move(&swatches, QPointF(200, 10));
  EXPECT_EQ(swatches.toolTip(), "swatch 1");
}

TEST_F(PickControls, ChipsWrapAtTwoHundredSeventySixWhateverTheWidth) {
  const QString wide = "A chip text that is far wider than the whole bar of chips is";
  struct TCase {
    const char* name;
    std::vector<TChipItem> items;
  };
  const TCase cases[] = {
      {"texts", TextChips({"Luma", "RGB", "Red", "Green", "Blue", "Reset this curve"})},
      {"glyphs", {{"", ggRotateLeft, ""}, {"", ggRotateRight, ""}, {"", ggFlipHorizontal, ""}}},
      {"a chip wider than the bar", TextChips({"One", wide, "Two"})},
      {"none", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TChipBar chips;
    // 120 is far below 276, so a layout that went by the widget's width would break the texts into
    // more rows than the loop expects.
    chips.resize(120, 26);
    chips.SetItems(c.items);
    // The rule: widths 36 or text + 24, gaps of 4, a new row 30 lower when a chip would pass 276.
    double x = 0, y = 0;
    for (size_t i = 0; i < c.items.size(); ++i) {
      const double width =
          c.items[i].Text.isEmpty() ? 36 : MeasureTextWidth(c.items[i].Text, 11) + 24;
      // The x > 0 test keeps a chip that is already first on its row from moving down again,
      // however wide it is. Three glyph chips end at 36 * 3 + 4 * 2 = 116 and so share one row.
      if (x > 0 && x + width > 276) {
        x = 0;
        y += 30;
      }
      EXPECT_RECTF(chips.Rects()[i], x, y, x + width, y + 26);
      x += width + 4;
    }
    EXPECT_EQ(chips.height(), int(c.items.empty() ? 26 : y + 26));
  }
  TChipBar chips;
  chips.SetItems(TextChips({"One", wide, "Two"}));
  // An ASSERT, because the lines below index into the list and can't go on with fewer chips.
  ASSERT_EQ(chips.Rects().size(), 3u);
  EXPECT_EQ(chips.Rects()[1].left(), 0) << "alone on its row";
  EXPECT_GT(chips.Rects()[1].width(), 276);
  // "One" is at y 0, and the wide chip doesn't fit beside it and goes to 30. It ends past 276, so
  // "Two" starts another row at 60.
  EXPECT_EQ(chips.Rects()[2].top(), 60);
}

TEST_F(PickControls, ChipFlagsSurviveRefillingByIndex) {
  TChipBar chips;
  chips.SetItems(TextChips({"Luma", "RGB", "Red"}));
  chips.SetSelected(1, true);
  chips.SetSelected(2, true);
  // Neither 7 nor -1 names one of the three chips; both calls must leave the flags checked below
  // alone.
  chips.SetSelected(7, true);
  chips.SetSelected(-1, true);
  chips.SetItems(TextChips({"Luminanz", "RGB", "Rot", "Grün"}));  // translated, one more
  EXPECT_FALSE(chips.IsSelected(0));
  EXPECT_TRUE(chips.IsSelected(1));
  EXPECT_TRUE(chips.IsSelected(2));
  EXPECT_FALSE(chips.IsSelected(3));
  // Chip 2 is still selected at this point. Shrinking to two chips has to drop its flag, or the
  // next call would bring it back.
  chips.SetItems(TextChips({"A", "B"}));
  chips.SetItems(TextChips({"A", "B", "C"}));
  EXPECT_FALSE(chips.IsSelected(2)) << "a dropped index comes back unselected";
  chips.SelectOnly(0);
  EXPECT_TRUE(chips.IsSelected(0));
  EXPECT_FALSE(chips.IsSelected(1));
  // No chip has index -1, so this clears the whole bar.
  chips.SelectOnly(-1);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(chips.IsSelected(i));
}

// Glyph chips start at 0, 40 and 80, and the sampled x values are these starts plus an offset.
// With chip 0 selected, the pointer at 45 on chip 1 and chip 2 left plain, one image shows all
// three fills.
TEST_F(PickControls, ChipFillShowsSelectionThenHover) {
  TChipBar chips;
  chips.SetItems({{"", ggRotateLeft, ""}, {"", ggRotateRight, ""}, {"", ggFlipVertical, ""}});
  chips.SetSelected(0, true);
  Move(&chips, QPointF(45, 13));
  // The chip's corner just inside its outline, clear of the glyph.
  QImage image = RenderWidget(&chips);
  EXPECT_ARGB(image, 3, 3, ColorAccentDim);
  EXPECT_ARGB(image, 40 + 3, 3, ColorControlHi);
  EXPECT_ARGB(image, 80 + 3, 3, ColorControl);
  EXPECT_ARGB(image, 80 + 18, 0, ColorBorder);
  EXPECT_ARGB(image, 37, 13, Sentinel) << "the gap";
  EXPECT_TRUE(ColorNear(image, QPointF(18, 13), 8, ColorBrand, 12)) << "selected glyph";
  EXPECT_TRUE(ColorNear(image, QPointF(98, 13), 8, ColorText, 12));
  Move(&chips, QPointF(5, 13));
  // An image is a snapshot, so it is rendered again after the move before more pixels are read.
  image = RenderWidget(&chips);
  EXPECT_ARGB(image, 3, 3, ColorAccentDim) << "a selected chip shows no hover";
  EXPECT_ARGB(image, 40 + 3, 3, ColorControl);
}

TEST_F(PickControls, RowListRowsGapsAndEmptyText) {
  TRowList rows;
  // An empty list keeps the height of one row and outlines it around the text: lines at y 0 and
  // 23, with y 25 already in the gap.
  rows.SetItems({}, -1, "No masks yet");
  EXPECT_EQ(rows.height(), 26);
  QImage image = RenderWidget(&rows);
  EXPECT_ARGB(image, 100, 0, ColorBorder);
  EXPECT_ARGB(image, 0, 12, ColorBorder);
  EXPECT_ARGB(image, 100, 23, ColorBorder);
  EXPECT_ARGB(image, 100, 25, Sentinel);
  EXPECT_ARGB(image, 200, 12, Sentinel) << "not filled";
  EXPECT_TRUE(ColorNear(image, QPointF(20, 12), 8, ColorTextDim, 30));

  rows.SetItems({"Sky", "Face", "Ground"}, 1, "No masks yet");
  EXPECT_EQ(rows.height(), 78);
  struct TCase {
    double y;
    int row;
  };
  // A row is painted 24 high but spaced by 26, and the gap counts as part of the row above it. So
  // 24.5 and 25.9 give row 0, and 26 gives row 1. Three rows end at 78, from where on nothing is
  // hit.
  for (const TCase& c : {TCase{0, 0}, TCase{24.5, 0}, TCase{25.9, 0}, TCase{26, 1}, TCase{77.9, 2},
                         TCase{78, -1}, TCase{200, -1}})
    EXPECT_EQ(rows.ItemAt(QPointF(10, c.y)), c.row) << c.y;
  // y 60 is in row 2 (52 to 78), so the image has a plain, a selected and a hovered row at once.
  Move(&rows, QPointF(10, 60));
  image = RenderWidget(&rows);
  EXPECT_ARGB(image, 200, 12, ColorControl);
  EXPECT_ARGB(image, 200, 26 + 12, ColorAccentDim);
  EXPECT_ARGB(image, 200, 52 + 12, ColorControlHi);
  EXPECT_ARGB(image, 200, 25, Sentinel) << "the gap";

  // Hover is 2 from the move above, an index that a list of one row no longer has.
  rows.SetItems({"Sky"}, 0, "");
  EXPECT_EQ(rows.Hover(), -1) << "the hovered row is gone";
}

TEST_F(PickControls, SwatchCellsDiscsAndRings) {
  TSwatchBar bar;
  EXPECT_EQ(bar.size(), QSize(276, 54));
  bar.SetItems(Swatches(4), 2);
  for (int i = 0; i < 4; ++i) {
    // Four swatches split the width of 276 into cells of 69, and a disc is centred 34.5 into its
    // cell.
    EXPECT_RECTF(bar.Cell(i), 69.0 * i, 0, 69.0 * (i + 1), 54);
    EXPECT_EQ(bar.DiscCentre(i), QPointF(69.0 * i + 34.5, 18));
  }
  // The whole cell is hit, not just the disc, which is why y 50 works. A shared edge belongs to
  // the cell on its right, and 276 is past the last cell.
  EXPECT_EQ(bar.ItemAt(QPointF(68.9, 50)), 0);
  EXPECT_EQ(bar.ItemAt(QPointF(69, 50)), 1);
  EXPECT_EQ(bar.ItemAt(QPointF(276, 10)), -1);

  const QImage image = RenderWidget(&bar);
  const QPointF selected = bar.DiscCentre(2);
  EXPECT_ARGB(image, selected.x(), selected.y(), 0xFF3A6FD8);
  // 16 is the disc radius of 13 used with captions, plus 3.
  EXPECT_ARGB(image, selected.x(), selected.y() - 16, ColorAccent) << "the ring, 3 outside";
  EXPECT_ARGB(image, bar.DiscCentre(0).x(), 18 - 16, Sentinel) << "no ring";
  const QPointF marked = bar.DiscCentre(1);
  EXPECT_ARGB(image, marked.x() + 13, 18 - 13 - 2, ColorAccent) << "the mark dot";
  // The captions are looked for around y 45 (18 + 13 + 6 + 8); the selected one has the brighter
  // text colour.
  EXPECT_TRUE(ColorNear(image, QPointF(selected.x(), 18 + 13 + 6 + 8), 6, ColorText, 40));
  EXPECT_TRUE(ColorNear(image, QPointF(marked.x(), 18 + 13 + 6 + 8), 6, ColorTextDim, 40));

  bar.SetShowCaptions(false);
  EXPECT_EQ(bar.height(), 34);
  EXPECT_EQ(bar.DiscRadius(), 11);
  EXPECT_EQ(bar.DiscCentre(0).y(), 16);
  // There are four swatches, so a reader of Selected has to expect an index past the end.
  bar.SetSelected(9);
  EXPECT_EQ(bar.Selected(), 9) << "stored without a range test";
}

TEST_F(PickControls, TabsShareTheWidthAndUnderlineTheActiveOne) {
  TTextTabs tabs;
  tabs.resize(300, 38);
  EXPECT_EQ(tabs.ItemAt(QPointF(10, 10)), -1) << "no tabs";
  tabs.SetTexts({"Folders", "Tags"});
  // Two tabs of 150 each. Points beyond either end go to the nearest tab, and y plays no part: 40
  // is below the bar, which is 38 high.
  for (double x : {150.0, 299.9, 350.0})
    EXPECT_EQ(tabs.ItemAt(QPointF(x, 0)), 1) << x;
  for (double x : {0.0, 149.9, -5.0})
    EXPECT_EQ(tabs.ItemAt(QPointF(x, 40)), 0) << x;

  QList<int> picks;
  tabs.OnPick = [&picks](int index) { picks.append(index); };
  // OnPick is already set, so a pick reported by this program call would show up in the list.
  tabs.SetIndex(1);
  EXPECT_TRUE(picks.isEmpty());
  const QImage image = RenderWidget(&tabs);
  // Tab 1 runs from 150 to 300: x 200 samples its underline and x 100 the same height under tab 0.
  // The labels are then looked for around the tab middles, 75 and 225.
  EXPECT_ARGB(image, 200, 36, ColorAccent);
  EXPECT_ARGB(image, 100, 36, 0xFF2A2A2A);
  EXPECT_ARGB(image, 100, 0, ColorBorder);
  EXPECT_ARGB(image, 100, 37, ColorBorder);
  EXPECT_TRUE(ColorNear(image, QPointF(225, 18), 10, ColorBrand, 30));
  EXPECT_FALSE(ColorNear(image, QPointF(75, 18), 20, ColorBrand, 30));
}
