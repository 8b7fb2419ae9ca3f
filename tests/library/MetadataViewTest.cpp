/*
 * Feeds a metadata view two sections of known size and checks how folding sets its height, how a y
 * position maps to a header or a row, and what is painted. SetMetadata fills the sections, a left
 * press on a header opens or folds one, and a paint shortens values to their column. The positions
 * follow from three measures: 28 for a header, 18 for a row and 4 for the gap after a section. The
 * view sets its own height, so the tests choose only the width.
 */
#include "library/MetadataView.h"

#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "library/TextFit.h"
#include "tests/support/WidgetKit.h"

namespace {

class MetadataView : public TWidgetTest {};

constexpr int ViewWidth = 300;

// EXIF with 30 rows and a maker note with 50, "Name i" = "Value i".
std::unique_ptr<TPhotoMetadata> Sample(const QString& longValue = QString()) {
  auto metadata = std::make_unique<TPhotoMetadata>();
  auto exif = std::make_unique<TMetaSection>(mkExif, "EXIF");
  for (int i = 0; i < 30; ++i)
    exif->Add(QStringLiteral("Name %1").arg(i), QStringLiteral("Value %1").arg(i));
  // Only the first row gets the long value, so the second stays short for comparison.
  if (!longValue.isEmpty()) exif->Items()[0].Value = longValue;
  metadata->Add(std::move(exif));
  auto maker = std::make_unique<TMetaSection>(mkMaker, "MAKER NOTE");
  for (int i = 0; i < 50; ++i)
    maker->Add(QStringLiteral("M %1").arg(i), "x");
  metadata->Add(std::move(maker));
  return metadata;
}

}  // namespace

TEST_F(MetadataView, HeightFollowsFoldingWhichOutlivesThePhoto) {
  TMetadataView view;
  view.resize(ViewWidth, 0);
  EXPECT_EQ(view.height(), 0);
  // The sample is a temporary that dies at the end of this statement, so the later checks hold
  // only if the view does not depend on it. Both sections start folded: 2 * (28 + 4) = 64.
  view.SetMetadata(Sample().get());
  EXPECT_EQ(view.height(), 64);
  Click(&view, QPointF(50, 14));  // the EXIF header
  EXPECT_FALSE(view.IsFolded(mkExif));
  EXPECT_EQ(view.height(), 28 + 540 + 4 + 28 + 4);
  // New data arrives while EXIF is open and the height stays 604, because folding is remembered by
  // section kind and not in the metadata.
  view.SetMetadata(Sample().get());
  EXPECT_EQ(view.height(), 604);
  Click(&view, QPointF(50, 572 + 10));  // the maker note's header below the open EXIF
  EXPECT_EQ(view.height(), 604 + 900);
  Click(&view, QPointF(50, 5));
  EXPECT_EQ(view.height(), 28 + 4 + 28 + 900 + 4);
  // Clearing removes the sections and the height but not the fold state, which is queried below
  // with no section left.
  view.Clear();
  EXPECT_EQ(view.height(), 0);
  EXPECT_FALSE(view.IsFolded(mkMaker));
}

TEST_F(MetadataView, OnlyALeftPressOnAHeaderFolds) {
  struct TCase {
    const char* name;
    float y;
    Qt::MouseButton button;
    bool exifFolded, makerFolded;
  };
  // EXIF open: header 0..28, rows 28..568, gap 568..572, maker header 572..600, gap, nothing.
  const TCase cases[] = {
      {"a row", 40, Qt::LeftButton, false, true},
      {"the gap", 570, Qt::LeftButton, false, true},
      {"below the last", 603, Qt::LeftButton, false, true},
      {"right button on a header", 580, Qt::RightButton, false, true},
      {"the maker header's last pixel", 599, Qt::LeftButton, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMetadataView view;
    view.resize(ViewWidth, 0);
    view.SetMetadata(Sample().get());
    // Each case has a new view that starts folded, so this press opens EXIF and gives the layout
    // the table's y values assume.
    Click(&view, QPointF(10, 10));
    Click(&view, QPointF(10, c.y), c.button);
    EXPECT_EQ(view.IsFolded(mkExif), c.exifFolded);
    EXPECT_EQ(view.IsFolded(mkMaker), c.makerFolded);
  }
}

TEST_F(MetadataView, HoverNamesTheRowAndTheLongValueIsShortened) {
  const QString longValue = QString("A very long value ").repeated(6);
  TMetadataView view;
  view.resize(ViewWidth, 0);
  view.SetMetadata(Sample(longValue).get());
  Click(&view, QPointF(10, 10));
  struct TCase {
    float y;
    int section, row;
    QString hint;
  };
  // Section and row are read as a pair: row -1 is the section's header, and section -1 with row -2
  // means neither header nor row. 28 + 18 * 29 + 17 = 567 is just inside the last row, which ends
  // at 568. The hint holds the whole value even where the painted one is cut.
  const TCase cases[] = {
      {30, 0, 0, "Name 0: " + longValue},
      {28 + 18 * 29 + 17, 0, 29, "Name 29: Value 29"},
      {5, 0, -1, ""},
      {569, -1, -2, ""},
      {580, 1, -1, ""},
  };
  for (const TCase& c : cases) {
    Move(&view, QPointF(100, c.y));
    EXPECT_EQ(view.HoverSection(), c.section) << c.y;
    EXPECT_EQ(view.HoverRow(), c.row) << c.y;
    EXPECT_EQ(view.toolTip(), c.hint) << c.y;
  }
  Leave(&view);
  EXPECT_EQ(view.HoverSection(), -1);
  EXPECT_EQ(view.HoverRow(), -2);
  EXPECT_EQ(view.toolTip(), "");

  // ShownValue is worked out while painting, so a paint must come before it is read.
  RenderWidget(&view);
  const TMetadataView::TRow& row = view.Sections()[0].Rows[0];
  // The value column starts at 0.42 of the width: 300 - 126 leaves 174.
  const float valueWidth = ViewWidth - 0.42f * ViewWidth;
  EXPECT_TRUE(row.ShownValue.endsWith("…"));
  EXPECT_LE(LayoutTextWidth(row.ShownValue, 11.5f), valueWidth);
  // The longest beginning that fits: one character more does not.
  const QString longer = longValue.left(row.ShownValue.size()) + "…";
  // ShownValue counts the ellipsis as a character, so left(size) takes one more character than is
  // shown: for "A ve…" of size 5 it gives "A ver".
  EXPECT_GT(LayoutTextWidth(longer, 11.5f), valueWidth);
  EXPECT_EQ(view.Sections()[0].Rows[1].ShownValue, "Value 1");
  // A narrower view shortens again on its next paint.
  const QString wideShown = row.ShownValue;
  // The wide text was copied first because row refers to the view's own entry, which the next
  // paint changes. The column shrinks to 200 - 84 = 116.
  view.resize(200, view.height());
  RenderWidget(&view);
  EXPECT_LE(LayoutTextWidth(view.Sections()[0].Rows[0].ShownValue, 11.5f), 200 - 0.42f * 200);
  EXPECT_LT(view.Sections()[0].Rows[0].ShownValue.size(), wideShown.size());
}

TEST_F(MetadataView, FittingKeepsAtLeastOneCharacter) {
  struct TCase {
    QString text;
    float width;
    QString fitted;
  };
  // A width of zero or less returns the text whole. A positive width that is too small still keeps
  // the first character, even though "a…" is then wider than allowed, and an empty text gets no
  // ellipsis.
  const TCase cases[] = {
      {"abc", 0, "abc"}, {"abc", -5, "abc"}, {"abc", 1000, "abc"}, {"abcdef", 1, "a…"}, {"", 1, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FitTextLine(c.text, c.width, 11.5f), c.fitted) << c.text.toStdString();
}

TEST_F(MetadataView, NoMetadataLineIsTranslatedWhenDrawn) {
  TMetadataView view;
  view.resize(ViewWidth, 0);
  view.SetNoMetadata();
  EXPECT_EQ(view.height(), 28);
  const QRect english = InkBounds(RenderWidget(&view));
  EXPECT_LE(english.left(), 1);  // leading-aligned
  // SetNoMetadata is not called again after the language changes, so the wording can only differ
  // if it is looked up during the paint.
  TScopedLanguage german(alGerman);
  const QImage image = RenderWidget(&view);
  const QRect bounds = InkBounds(image);
  EXPECT_GT(bounds.width(), english.width());  // "Keine Metadaten in der Datei" is longer
  EXPECT_NEAR(bounds.center().y(), 14, 2);
  EXPECT_TRUE(ColorNear(image, QPointF(bounds.center()), 8, ColorTextDim, 40));
  // Null metadata differs from SetNoMetadata: it drops the line and leaves the view empty.
  view.SetMetadata(nullptr);
  EXPECT_EQ(view.height(), 0);
  EXPECT_FALSE(view.NoMetadata());
}

TEST_F(MetadataView, PaintsHeadersChevronsAndRows) {
  TMetadataView view;
  view.resize(ViewWidth, 0);
  view.SetMetadata(Sample().get());
  Click(&view, QPointF(10, 10));           // EXIF open
  Move(&view, QPointF(150, 28 + 18 + 9));  // row 1 hovered
  QImage image = RenderWidget(&view, 2);
  EXPECT_ARGB(image, 150, 0.25, ColorControl);       // the line over the header
  EXPECT_ARGB(image, 150, 10, Sentinel);             // header not hovered
  // x = 290 lies well to the right of the short "Value 1", so the probe meets the plain fill and
  // not text.
  EXPECT_ARGB(image, 290, 28 + 18 + 2, ColorPanel);  // the hovered row's fill
  EXPECT_ARGB(image, 290, 28 + 2, Sentinel);
  // Open chevron points down: its tip at (8, 16); folded one points right: tip at (10, 14).
  EXPECT_TRUE(ColorNear(image, QPointF(8, 15.5), 1, ColorTextDim, 40));
  EXPECT_TRUE(ColorNear(image, QPointF(9.5, 572 + 14), 1, ColorTextDim, 40));
  EXPECT_FALSE(InkNear(image, QPointF(13, 572 + 11), 1));                   // no open chevron there
  EXPECT_TRUE(ColorNear(image, QPointF(40, 14), 8, ColorText, 40));         // title
  EXPECT_TRUE(ColorNear(image, QPointF(290, 14), 6, ColorTextDim, 40));     // count 30
  EXPECT_TRUE(ColorNear(image, QPointF(20, 28 + 9), 6, ColorTextDim, 40));  // a name
  EXPECT_TRUE(ColorNear(image, QPointF(0.42 * ViewWidth + 15, 28 + 9), 6, ColorText, 40));
  // After this move the maker header has the fill, and row 1 must have lost it.
  Move(&view, QPointF(150, 572 + 5));  // the maker header hovered
  image = RenderWidget(&view, 2);
  EXPECT_ARGB(image, 150, 572 + 3, ColorPanel);
  EXPECT_ARGB(image, 290, 28 + 18 + 2, Sentinel);
}
