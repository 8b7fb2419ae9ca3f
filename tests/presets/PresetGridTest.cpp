/*
 * Checks the preset grid by its layout, its mouse behaviour and its painted pixels. The fixture
 * builds one widget with nine tiles and writes its callbacks as text into fLog, so a mouse test
 * can compare a whole sequence of events at once. Clicks and moves are aimed through the grid's
 * current rectangles, which shift when a row or category is toggled. Items() gives direct access
 * to the list, so after an edit ItemsChanged has to run before rectangles are read again.
 */
#include <gtest/gtest.h>

#include "core/ThemeTokens.h"
#include "presets/PresetGrid.h"
#include "tests/support/WidgetKit.h"

namespace {

TPresetItem Item(TPresetCategory category, const QString& collection, const QString& title) {
  TPresetItem item;
  item.Preset.Category = category;
  item.Preset.Collection = collection;
  item.Preset.Name = title;
  item.Title = title;
  return item;
}

// 332 wide: cells of 100, thumbnails 75 high, cells 109 high, rows of tiles 117 apart.
class TPresetGridTest : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    fGrid = std::make_unique<TPresetGrid>();
    // Three columns: (332 - 2 * 8 for the margins - 2 * 8 for the gaps) / 3 = 100. The height is
    // only a start, as the grid sets its own from its content.
    fGrid->resize(332, 100);
    fGrid->show();
    // Film is split by Mono, so it makes two rows; the last built-in has no collection.
    fGrid->Items() = {Item(pcBuiltIn, "Film", "A"),   Item(pcBuiltIn, "Film", "B"),
                      Item(pcBuiltIn, "Mono", "C"),   Item(pcBuiltIn, "Film", "D"),
                      Item(pcBuiltIn, "", "E"),       Item(pcImported, "Pack", "P1"),
                      Item(pcImported, "Pack", "P2"), Item(pcImported, "Pack", "P3"),
                      Item(pcImported, "Pack", "P4")};
    fGrid->SetTexts({"Built-in", "Custom", "Imported"}, {"", "No custom", "No imported"});
    fGrid->ItemsChanged();
    // Selected() is logged from inside the callback to show that the selection is stored before
    // OnSelect runs.
    fGrid->OnSelect = [this](int i) {
      fLog.append(QString("select %1 (selected %2)").arg(i).arg(fGrid->Selected()));
    };
    fGrid->OnPick = [this](int i) { fLog.append(QString("pick %1").arg(i)); };
    fGrid->OnHover = [this](int i) { fLog.append(QString("hover %1").arg(i)); };
    fGrid->OnDeleteCollection = [this](const QString& name) { fLog.append("delete " + name); };
  }

  // Use it only for a tile that is laid out; in a closed row or category the rectangle is empty.
  QPoint Centre(int item) const { return fGrid->ItemRects()[size_t(item)].center(); }
  // 40 from the left keeps clear of the trash at the right end, so a click toggles the row. The
  // row is looked up at the time of the call, after earlier toggles have moved it.
  QPoint RowPoint(int row, int dx = 40) const {
    const QRect& rect = fGrid->CollectionRows()[size_t(row)].Rect;
    return QPoint(rect.left() + dx, rect.center().y());
  }
  QPoint HeaderPoint(TPresetCategory category) const {
    return fGrid->HeaderRects()[size_t(category)].center();
  }

  std::unique_ptr<TPresetGrid> fGrid;
  QStringList fLog;
};

}  // namespace

TEST_F(TPresetGridTest, LaysOutCategoriesCollectionRowsAndTiles) {
  EXPECT_EQ(fGrid->CellWidth(), 100);
  EXPECT_EQ(fGrid->ThumbHeight(), 75);
  // The tops add up: 4 + 30 for the header gives the first row at 34, + 26 gives its tiles at 60,
  // + 117 gives the next row at 177. The last built-in row starts at 463 and ends at 463 + 26 +
  // 117 = 606, and a gap of 6 puts Custom at 612.
  const auto& headers = fGrid->HeaderRects();
  EXPECT_EQ(headers[pcBuiltIn], QRect(8, 4, 316, 30));
  EXPECT_EQ(headers[pcCustom], QRect(8, 612, 316, 30));
  EXPECT_EQ(headers[pcImported], QRect(8, 692, 316, 30));
  // Only the empty category has a note band.
  EXPECT_TRUE(fGrid->NoteRects()[pcBuiltIn].isEmpty());
  // The note follows its header at 612 + 30 = 642. Its 44 units and the gap of 6 lead to Imported
  // at 692.
  EXPECT_EQ(fGrid->NoteRects()[pcCustom], QRect(12, 642, 308, 44));
  EXPECT_TRUE(fGrid->NoteRects()[pcImported].isEmpty());

  struct TRow {
    QString Name;
    TPresetCategory Category;
    int Top;
  };
  // A built-in preset without a collection still gets a row, with an empty name.
  const std::vector<TRow> rows = {{"Film", pcBuiltIn, 34},
                                  {"Mono", pcBuiltIn, 177},
                                  {"Film", pcBuiltIn, 320},
                                  {"", pcBuiltIn, 463},
                                  {"Pack", pcImported, 722}};
  ASSERT_EQ(fGrid->CollectionRows().size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = fGrid->CollectionRows()[i];
    EXPECT_EQ(row.Name, rows[i].Name) << i;
    EXPECT_EQ(row.Category, rows[i].Category) << i;
    EXPECT_EQ(row.Rect, QRect(18, rows[i].Top, 306, 26)) << i;
  }
  // P4 no longer fits in the three columns and starts a second line at 748 + 117 = 865.
  const std::vector<QPoint> tiles = {{8, 60},  {116, 60},  {8, 203},   {8, 346}, {8, 489},
                                     {8, 748}, {116, 748}, {224, 748}, {8, 865}};
  for (size_t i = 0; i < tiles.size(); ++i)
    EXPECT_EQ(fGrid->ItemRects()[i], QRect(tiles[i], QSize(100, 109))) << i;
  // 865 + 117 = 982, then 6 after the category and 8 at the bottom.
  EXPECT_EQ(fGrid->height(), 996);
}

TEST_F(TPresetGridTest, CollapsedGroupsKeepTheirHeadersAndSharedFlags) {
  // Closing the first Film row closes the other Film row too: one key, one flag.
  Click(fGrid.get(), RowPoint(0));
  // Tile 3 lies in the second Film row, which was not clicked.
  for (int i : {0, 1, 3})
    EXPECT_TRUE(fGrid->ItemRects()[size_t(i)].isEmpty()) << i;
  // Closed rows stay in the list, so row indexes hold across toggles.
  EXPECT_EQ(fGrid->CollectionRows().size(), 5u);
  // 34 + 26 = 60: a closed row leaves no gap behind.
  EXPECT_EQ(fGrid->CollectionRows()[1].Rect.top(), 60);  // Mono right under the closed Film row
  EXPECT_EQ(fGrid->ItemRects()[2], QRect(8, 86, 100, 109));

  // A closed category keeps its header and the 6-unit gap; its note and tiles go.
  Click(fGrid.get(), HeaderPoint(pcCustom));
  const int customTop = fGrid->HeaderRects()[pcCustom].top();
  EXPECT_TRUE(fGrid->NoteRects()[pcCustom].isEmpty());
  EXPECT_EQ(fGrid->HeaderRects()[pcImported].top(), customTop + 30 + 6);
  Click(fGrid.get(), HeaderPoint(pcImported));
  EXPECT_TRUE(fGrid->ItemRects()[5].isEmpty());
  // Two closed categories of 30 + 6 each, then the bottom margin of 8.
  EXPECT_EQ(fGrid->height(), customTop + 30 + 6 + 30 + 6 + 8);

  // Reloads keep the flags; a renamed collection starts open.
  fGrid->Items()[0].Preset.Collection = "Film 2";
  fGrid->ItemsChanged();
  // Tile 0 now has a key without a flag, while tile 1 is still under Film and stays closed.
  EXPECT_FALSE(fGrid->ItemRects()[0].isEmpty());
  EXPECT_TRUE(fGrid->ItemRects()[1].isEmpty());
}

TEST_F(TPresetGridTest, FlatFormShowsTheBuiltInCategoryWithoutHeader) {
  fGrid->SetFlat(true);
  for (const QRect& header : fGrid->HeaderRects())
    EXPECT_TRUE(header.isEmpty());
  EXPECT_EQ(fGrid->CollectionRows().size(), 4u);
  // Without the header the first row moves up from 34 to 4.
  EXPECT_EQ(fGrid->CollectionRows()[0].Rect.top(), 4);
  EXPECT_TRUE(fGrid->ItemRects()[5].isEmpty());
  // Four rows with one line of tiles each: 4 * (26 + 117) = 572.
  EXPECT_EQ(fGrid->height(), 4 + 572 + 6 + 8);

  // An empty built-in category keeps its 44-unit band, which is never drawn.
  fGrid->Items().clear();
  fGrid->ItemsChanged();
  EXPECT_EQ(fGrid->NoteRects()[pcBuiltIn], QRect(12, 4, 308, 44));
  EXPECT_EQ(fGrid->height(), 4 + 44 + 6 + 8);
  EXPECT_EQ(InkBounds(RenderWidget(fGrid.get())), QRect());
}

TEST_F(TPresetGridTest, CustomPresetsHaveNoCollectionRows) {
  fGrid->Items() = {Item(pcCustom, "", "X"), Item(pcCustom, "Odd", "Y")};
  fGrid->ItemsChanged();
  EXPECT_TRUE(fGrid->CollectionRows().empty());
  // The empty built-in category takes 30 + 44 + 6 below the top margin of 4, and the Custom header
  // 30 more, which gives 114. No 26 for a collection row is added.
  EXPECT_EQ(fGrid->ItemRects()[0], QRect(8, 4 + 30 + 44 + 6 + 30, 100, 109));
  // A different collection does not start a new line here: 8 + 100 + 8 = 116.
  EXPECT_EQ(fGrid->ItemRects()[1].left(), 116);
}

TEST_F(TPresetGridTest, NarrowControlKeepsCellsAndThumbnailsAtTheirMinimum) {
  // (60 - 32) / 3 is about 9, so the minimum of 40 applies. The height follows the width: a
  // thumbnail of 30 plus 34 gives 64, and the second tile starts at 8 + 40 + 8 = 56.
  fGrid->resize(60, 100);
  EXPECT_EQ(fGrid->CellWidth(), 40);
  EXPECT_EQ(fGrid->ItemRects()[1], QRect(56, 60, 40, 64));  // past the right edge
  // The thumbnail's pixel width has a minimum of its own, above the cell's 40.
  EXPECT_EQ(fGrid->ThumbWidthPx(), 64);
  fGrid->resize(332, 100);
  EXPECT_EQ(fGrid->ThumbWidthPx(), 100);
}

TEST(FitWordsTest, ShortensEachWordOnItsOwn) {
  // A fixed 10 per character makes the cuts countable. At width 45 three letters and the ellipsis
  // take 40 and fit, one letter more would take 50. At 60 the word Golden fits exactly although
  // the whole text takes 110, so the limit holds for each word.
  const TTextMeasure tenPerChar = [](const QString& text) { return float(text.size() * 10); };
  struct TCase {
    QString Text;
    float Width;
    QString Shown;
  };
  const std::vector<TCase> cases = {
      {"Golden hour", 45, QString::fromUtf8("Gol\u2026 hour")},
      {"Golden hour", 60, "Golden hour"},
      {"a  b", 5, "a  b"},  // empty pieces keep their spaces; one character is never cut
      {" lead", 100, "lead"},
      {"Wide", 25, QString::fromUtf8("W\u2026")},
      {"Wide", 5, QString::fromUtf8("\u2026")},  // at last the ellipsis alone
      {"", 10, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FitWords(c.Text, c.Width, tenPerChar), c.Shown) << c.Text.toStdString();
}

TEST_F(TPresetGridTest, ClicksSelectThenPickAndTrashOnlyDeletes) {
  // The second click on a selected tile reports both events again; OnSelect does not wait for a
  // change.
  Click(fGrid.get(), Centre(6));
  Click(fGrid.get(), Centre(6));
  EXPECT_EQ(fLog,
            QStringList({"select 6 (selected 6)", "pick 6", "select 6 (selected 6)", "pick 6"}));
  fLog.clear();

  // TrashRect needs only the row's rectangle and gives a place for built-in rows too. Whether a
  // trash is there is decided when the click is handled.
  const QRect trash = TPresetGrid::TrashRect(fGrid->CollectionRows()[4].Rect);
  Click(fGrid.get(), trash.center());
  EXPECT_EQ(fLog, QStringList({"delete Pack"}));
  // The grid only reports the deletion. Tiles and selection stay until the owner changes the
  // items.
  EXPECT_FALSE(fGrid->ItemRects()[5].isEmpty());
  EXPECT_EQ(fGrid->Selected(), 6);
  // Built-in rows have no trash: their right end toggles.
  fLog.clear();
  Click(fGrid.get(), TPresetGrid::TrashRect(fGrid->CollectionRows()[1].Rect).center());
  EXPECT_TRUE(fGrid->ItemRects()[2].isEmpty());
  // Beside the trash the imported row toggles; the selected tile stays selected, not laid out.
  Click(fGrid.get(), RowPoint(4));
  EXPECT_EQ(fGrid->Selected(), 6);
  EXPECT_TRUE(fGrid->SelectedRect().isEmpty());
  Click(fGrid.get(), RowPoint(4));
  EXPECT_EQ(fGrid->SelectedRect(), fGrid->ItemRects()[6]);
  // Right clicks and clicks between tiles do nothing.
  fLog.clear();
  Click(fGrid.get(), Centre(0), Qt::RightButton);
  // x = 112 lies in the gap between tile 0, which ends at 107, and tile 1, which starts at 116.
  Click(fGrid.get(), QPoint(112, 100));
  EXPECT_TRUE(fLog.isEmpty());
}

TEST_F(TPresetGridTest, HoverEndsWithMinusOneOnToggleAndLeaveButNotOnReload) {
  fGrid->OnHintFor = [](int i) { return QString("hint %1").arg(i); };
  Move(fGrid.get(), Centre(0));
  // Still the same tile, so no second event is logged.
  Move(fGrid.get(), Centre(0) + QPoint(3, 3));
  Move(fGrid.get(), Centre(1));
  EXPECT_EQ(fGrid->toolTip(), "hint 1");
  Move(fGrid.get(), QPoint(112, 100));
  // The hint callback is also asked with -1 and must have an answer for it.
  EXPECT_EQ(fGrid->toolTip(), "hint -1");
  Move(fGrid.get(), Centre(1));
  Click(fGrid.get(), HeaderPoint(pcCustom));
  Move(fGrid.get(), Centre(0));
  Leave(fGrid.get());
  // With the hover already gone, a second leave adds no further -1.
  Leave(fGrid.get());
  Move(fGrid.get(), Centre(0));
  // Resets Hover without calling OnHover, so the log ends with hover 0. An owner that remembers
  // the hovered tile has to forget it by itself on a reload.
  fGrid->ItemsChanged();
  EXPECT_EQ(fGrid->Hover(), -1);
  EXPECT_EQ(fLog, QStringList({"hover 0", "hover 1", "hover -1", "hover 1", "hover -1", "hover 0",
                               "hover -1", "hover 0"}));
}

TEST_F(TPresetGridTest, PaintsTheSelectedOutlineAndTheHoveredTrash) {
  fGrid->SetSelected(0);
  const QRect trash = TPresetGrid::TrashRect(fGrid->CollectionRows()[4].Rect);
  // Just inside the corner, so the whole square has to react and not only the drawn symbol.
  Move(fGrid.get(), trash.topLeft() + QPoint(1, 1));
  // HoverTrash is a row index, and Pack is row 4.
  EXPECT_EQ(fGrid->HoverTrash(), 4);
  EXPECT_EQ(fGrid->toolTip(), "Delete collection");
  const QImage image = RenderWidget(fGrid.get());
  const QRect tile = fGrid->ItemRects()[0];
  // Samples the outline 1.5 units in from the left edge and then from the top, with a tolerance
  // for blended edges.
  EXPECT_ARGB_TOL(image, tile.left() + 1.5, tile.center().y(), ColorAccent, 24);
  EXPECT_ARGB_TOL(image, tile.center().x(), tile.top() + 1.5, ColorAccent, 24);
  // Inside the outline the tile is filled; the thumbnail placeholder lies on the same colour.
  EXPECT_ARGB(image, tile.left() + 3, tile.center().y(), ColorControl);
  // The hovered trash sits on a ColorControl plate and is drawn in ColorText.
  EXPECT_ARGB(image, trash.left() + 1.5, trash.center().y(), ColorControl);
  EXPECT_TRUE(ColorNear(image, trash.center(), 6, ColorText, 40));
  Leave(fGrid.get());
  const QImage left = RenderWidget(fGrid.get());
  // The background is back where the plate was, so the plate is painted only while the trash is
  // hovered.
  EXPECT_ARGB(left, trash.left() + 1.5, trash.center().y(), Sentinel);
  EXPECT_FALSE(ColorNear(left, trash.center(), 6, ColorText, 40));
}
