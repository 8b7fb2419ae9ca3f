#include "core/TextMeasure.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include "core/FontFamily.h"

namespace {

TEST(FontFamily, WindowsFamiliesMapToInstalledOnes) {
  EXPECT_EQ(InstalledFontFamily("Segoe UI"), "DejaVu Sans");
  EXPECT_EQ(InstalledFontFamily("times new roman"), "DejaVu Serif");
  EXPECT_EQ(InstalledFontFamily("Courier New"), "DejaVu Sans Mono");
  EXPECT_EQ(InstalledFontFamily("Noto Sans"), "Noto Sans");
  // The texts are measured and drawn in the family that is really installed.
  EXPECT_EQ(QFontInfo(DefaultFont(12)).family(), "DejaVu Sans");
  EXPECT_EQ(DefaultFont(12).pixelSize(), 12);
}

TEST(TextMeasure, Width) {
  EXPECT_EQ(MeasureTextWidth("", 12), 0);
  const float w = MeasureTextWidth("Library", 12);
  EXPECT_GT(w, 30);
  EXPECT_LT(w, 70);
  EXPECT_EQ(w, std::ceil(w));
  EXPECT_GT(MeasureTextWidth("Library", 24), 1.8f * w);
  EXPECT_EQ(MeasureTextWidth("Library", 11.5f), MeasureTextWidth("Library", 12));
  EXPECT_EQ(MeasureTextWidth("Library", 12.5f), MeasureTextWidth("Library", 12));
  // One line however long; at most 10000.
  EXPECT_EQ(MeasureTextWidth(QString(3000, u'W'), 12), 10000);
}

TEST(TextMeasure, HeightWrapsAtTheWidth) {
  const float line = MeasureTextHeight("Mask", 1000, 12) - 4;
  EXPECT_GT(line, 10);
  EXPECT_LT(line, 20);
  EXPECT_EQ(MeasureTextHeight("", 1000, 12), line + 4);  // an empty layout is one line high
  const float w = MeasureTextWidth("word", 12);
  EXPECT_EQ(MeasureTextHeight("word word word", w + 2, 12), 3 * line + 4);
  EXPECT_EQ(MeasureTextHeight("word word word", 3000, 12), line + 4);
  // A width below 1 wraps at 1: one character per line.
  EXPECT_EQ(MeasureTextHeight("abcd", 0, 12), 4 * line + 4);
  EXPECT_EQ(MeasureTextHeight("abcd", -5, 12), 4 * line + 4);
  EXPECT_EQ(MeasureTextHeight(QString(20000, u'x'), 0, 12), 10000 + 4);
}

}  // namespace
