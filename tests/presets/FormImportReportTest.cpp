/*
 * Checks the report shown after an import, first as text and then in its window. Small builders
 * make import results in memory, so no preset file is read. ReportText is static and is compared
 * whole, line breaks included; the window test then relies on it for the expected content of the
 * text box.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "presets/FormImportReport.h"
#include "tests/support/WidgetKit.h"

namespace {

TImportedPreset Preset(bool skipped, QStringList ignored = {}) {
  TImportedPreset preset;
  preset.Skipped = skipped;
  preset.Info.Ignored = std::move(ignored);
  return preset;
}

// The path is the same for each result and appears in none of the expected texts; only collections
// and unreadable entries vary.
TImportResult Result(std::vector<TImportedCollection> collections, QStringList unreadable = {}) {
  return {QStringLiteral("/x/file.zip"), std::move(collections), std::move(unreadable)};
}

// The closing part of the report. It begins with its own blank line and is expected only in the
// cases where at least one preset was stored.
const QString Approx = QStringLiteral(
    "\r\nThe programs use different algorithms: the imported values are an approximation, to be "
    "touched up by eye.\r\n");

class TFormImportReportTest : public TWidgetTest {};

TEST_F(TFormImportReportTest, ReportText) {
  std::vector<TImportedPreset> twelve(10, Preset(false));
  twelve.insert(twelve.end(), 2, Preset(true));
  struct TCase {
    const char* What;
    std::vector<TImportResult> Results;
    // Both totals are handed to ReportText beside the results, so each case must give numbers that
    // agree with its presets.
    qint32 Stored, Skipped;
    QString Text;
  };
  // In the last case Dead is listed but not counted as a collection, as it has no usable preset.
  // Ignored words are summed over skipped and stored presets alike: vignette occurs once in each
  // collection, giving 2, and stands before the words found once.
  const std::vector<TCase> cases = {
      {"12 presets, 2 unusable",
       {Result({{"Film Look", twelve}})},
       10,
       2,
       "Imported 10 presets in 1 collections\r\n\r\n"
       "  Film Look: 10 presets  (2 with nothing usable)\r\n\r\n"
       "2 presets not imported: they hold nothing that Kelvo can use (only color tables, effects, "
       "textures...).\r\n" +
           Approx},
      {"nothing read",
       {Result({}, {"a.xmp: too big"}), Result({}, {"b.jpg: a kind of file that is not known"})},
       0,
       0,
       "Imported 0 presets in 0 collections\r\n\r\n\r\n"
       "File could not be read: a.xmp: too big\r\n"
       "File could not be read: b.jpg: a kind of file that is not known\r\n"},
      {"an unusable collection and ignored words over all presets",
       {Result({{"Dead", {Preset(true, {"lut"}), Preset(true, {"vignette"})}},
                {"Live", {Preset(false, {"vignette", "glow"})}}})},
       1,
       2,
       "Imported 1 presets in 1 collections\r\n\r\n"
       "  Dead: 0 presets  (2 with nothing usable)\r\n"
       "  Live: 1 presets\r\n\r\n"
       "2 presets not imported: they hold nothing that Kelvo can use (only color tables, effects, "
       "textures...).\r\n"
       "Cannot be reproduced in Kelvo: vignette (2), color table (LUT) (1), glow (1).\r\n" +
           Approx},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TFormImportReport::ReportText(c.Results, c.Stored, c.Skipped), c.Text) << c.What;
}

TEST_F(TFormImportReportTest, WindowShowsTheReportAndCloses) {
  // One preset stored, one skipped with an ignored word and one unreadable file, so the optional
  // lines all occur. The box returns plain line feeds while the report has CR LF, which is why
  // each side is split at its own break.
  const std::vector<TImportResult> results = {
      Result({{"Film Look", {Preset(false), Preset(true, {"lens"})}}}, {"x.xmp: too big"})};
  TFormImportReport form(results, 1, 1, nullptr);
  EXPECT_EQ(form.windowTitle(), u"Import presets");
  EXPECT_EQ(form.size(), QSize(540, 420));
  // The box holds the report's lines (it keeps its own line breaks).
  EXPECT_EQ(form.Memo()->toPlainText().split(u'\n').mid(0, 7),
            TFormImportReport::ReportText(results, 1, 1).split(QStringLiteral("\r\n")).mid(0, 7));
  EXPECT_TRUE(form.Memo()->isReadOnly());
  EXPECT_EQ(form.CloseButton()->text(), u"Close");
  EXPECT_TRUE(form.CloseButton()->isDefault());
  // The button may sit inside another widget, so its corner is mapped to the window before it is
  // compared with window measures.
  const QRect close(form.CloseButton()->mapTo(&form, QPoint()), form.CloseButton()->size());
  // QRect's right() is the last column inside, one less than the true edge, hence the added 1. The
  // edge must be at 524.
  EXPECT_EQ(close.right() + 1, 540 - 16);
  EXPECT_EQ(form.Memo()->geometry().topLeft(), QPoint(16, 16));
  EXPECT_LE(form.Memo()->geometry().bottom() + 1 + 8, close.top());
  // The form has to be visible before the click, or the last check would pass without anything
  // having closed.
  form.show();
  QTest::mouseClick(form.CloseButton(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
