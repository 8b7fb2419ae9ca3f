/*
 * Checks that colour tokens in a style text are replaced and that ApplyTheme sets the style sheet
 * and palette of the one shared application object.
 */
#include "core/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "core/KelvoError.h"
#include "core/ThemeTokens.h"

namespace {

TEST(Theme, FillsTokensAndLeavesUnknownOnes) {
  // @ColorAccent is also the start of @ColorAccentHover: replacing the short name first would
  // leave #f28c28Hover, so the longest name must win.
  EXPECT_EQ(FillThemeTokens("a { color: @ColorAccent; border: @ColorAccentHover; x: @ColorNone }"),
            "a { color: #f28c28; border: #f5a24a; x: @ColorNone }");
  EXPECT_EQ(FillThemeTokens("@ColorCanvasMid@ColorCanvas"), "#6e6e6e#1c1c1c");
}

TEST(Theme, AppliesTheStyleResource) {
  ApplyTheme();
  const QString sheet = qApp->styleSheet();
  EXPECT_TRUE(sheet.contains("#f28c28"));       // the accent
  EXPECT_TRUE(sheet.contains("modetabstyle"));  // the program's own styles
  EXPECT_TRUE(sheet.contains("menubuttonstyle"));
  EXPECT_FALSE(sheet.contains('@'));  // every token is a theme colour
  EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), ColorWindow);
  // The application outlives this test, so the sheet is cleared for later ones.
  qApp->setStyleSheet(QString());
}

TEST(Theme, MissingStyleResourceStopsTheStart) {
  try {
    ApplyTheme("NoSuchStyle");
    FAIL();
  } catch (const EKelvoError& e) {
    EXPECT_EQ(e.Message(), "Style resource \"NoSuchStyle\" not found in the executable");
  }
}

}  // namespace
