/*
 * Checks the about box without showing it to a person. The two text helpers are called as plain
 * functions with made-up versions. The layout test builds a box itself, in three languages, and
 * measures the finished widgets against each other. The last test goes through Execute, with a
 * hook that receives the built box.
 */
#include "app/FormAbout.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>

#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "tests/support/WidgetKit.h"

namespace {

class FormAbout : public TWidgetTest {};

// Searches all descendants for the exact text shown, so the caller must pass the text in the
// language the box was built in. Gives null when no label matches, which the tests assert on
// before using the result.
QLabel* LabelOf(const TFormAbout& box, const QString& text) {
  for (QLabel* label : box.findChildren<QLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

// The 1-unit rules, top to bottom.
std::vector<QRect> Rules(const TFormAbout& box) {
  std::vector<QRect> rules;
  // Direct children only: a 1-high widget inside the text box would otherwise count as a rule.
  for (QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->height() == 1) rules.push_back(child->geometry());
  std::sort(rules.begin(), rules.end(),
            [](const QRect& a, const QRect& b) { return a.y() < b.y(); });
  return rules;
}

}  // namespace

TEST_F(FormAbout, TheLibRawCreditNamesTheVersionUpToItsDash) {
  // The cut needs something before the dash: "0.22.2-Release" loses its ending, while "-Release"
  // stays whole. An unusable library gives the bare name whatever its version says.
  const struct {
    bool Usable;
    const char* Version;
    const char* Name;
  } cases[] = {{true, "0.22.2-Release", "LibRaw 0.22.2"},
               {true, "0.22.0", "LibRaw 0.22.0"},
               {true, "-Release", "LibRaw -Release"},
               {true, "", "LibRaw"},
               {false, "0.22.2-Release", "LibRaw"}};
  for (const auto& c : cases)
    EXPECT_EQ(TFormAbout::LibRawName(c.Usable, c.Version), c.Name) << c.Version;
  // The library the build puts beside the tests.
  EXPECT_EQ(TFormAbout::LibRawName(), "LibRaw 0.22.2");
}

TEST_F(FormAbout, TheVersionLineShowsTheBuildOnlyWhenThereIsOne) {
  EXPECT_EQ(TFormAbout::VersionLine("0.9", 2), "Version 0.9 (build 2)");
  EXPECT_EQ(TFormAbout::VersionLine("0.9", 0), "Version 0.9");
  // Without a version the line is empty, even though a build number is given.
  EXPECT_EQ(TFormAbout::VersionLine("", 2), "");
  TScopedLanguage german(alGerman);
  EXPECT_EQ(TFormAbout::VersionLine("0.9", 2),
            TrFmt("about.versionBuild", {QStringLiteral("0.9"), 2}));
}

// In every language the layout keeps its rules: the first rule below the logo, the close button
// right-aligned, the notice line beside it and the box as high as what it holds.
TEST_F(FormAbout, IsLaidOutFromTopToBottom) {
  for (const TAppLanguage language : {alEnglish, alGerman, alFrench}) {
    TScopedLanguage scoped(language);
    TFormAbout box;
    box.Build();
    EXPECT_EQ(box.windowTitle(), Tr("menu.about"));
    EXPECT_EQ(box.width(), 560);
    EXPECT_EQ(box.Logo()->geometry(), QRect(24, 24, 96, 96));

    const QLabel* tagline = LabelOf(box, Tr("about.tagline"));
    ASSERT_NE(tagline, nullptr);
    const std::vector<QRect> rules = Rules(box);
    ASSERT_EQ(rules.size(), 2u);
    // The logo ends at 24 + 96 = 120, so a short tagline puts the rule at 136 and a longer one
    // pushes it down. The + 1 is there because QRect::bottom() is the last row inside the
    // rectangle.
    EXPECT_EQ(rules[0].y(), std::max(120, tagline->geometry().bottom() + 1) + 16);
    EXPECT_GE(rules[0].y(), 136);
    EXPECT_EQ(rules[0].x(), 24);
    EXPECT_EQ(rules[0].width(), 512);

    const QPushButton* close = box.CloseButton();
    // A caption 50 wide gives 82 and is raised to 100; one 80 wide gives 112.
    const int closeWidth = int(std::max(MeasureTextWidth(Tr("about.close"), 12) + 32, 100.0f));
    EXPECT_EQ(close->width(), closeWidth);
    EXPECT_EQ(close->geometry().right() + 1, 560 - 24);
    EXPECT_TRUE(close->isDefault());
    const QLabel* notice = LabelOf(box, Tr("about.copyright"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->width(), 512 - closeWidth - 16);
    EXPECT_EQ(notice->y(), close->y() + 4);
    EXPECT_EQ(box.height(), int(std::max(close->y() + 28, notice->geometry().bottom() + 1)) + 24);

    // The text box gives its no-break spaces back as plain ones.
    const QString credits = box.Credits()->toPlainText();
    const auto plain = [](QString text) { return text.replace(QChar(0xA0), u' '); };
    EXPECT_TRUE(box.Credits()->isReadOnly());
    // Three blank lines mean four paragraphs.
    EXPECT_EQ(credits.count(QStringLiteral("\n\n")), 3) << credits.toStdString();
    EXPECT_TRUE(credits.startsWith(plain(TrFmt("about.libraw", {QStringLiteral("LibRaw 0.22.2")}))))
        << credits.toStdString();
    EXPECT_TRUE(credits.endsWith(plain(Tr("about.framework"))));
  }
}

TEST_F(FormAbout, ExecuteBuildsTheBoxAndHandsItToTheHook) {
  QString shown;
  TFormAbout::ExecuteHook = [&shown](TFormAbout& box) {
    const QImage logo = RenderWidget(box.Logo());
    shown = box.windowTitle();
    EXPECT_TRUE(ColorNear(logo, QPointF(48, 48), 12, 0xFFFFD592, 40));
  };
  TFormAbout::Execute(nullptr);
  // The hook is static and captures a local string by reference, so it must be cleared before the
  // test returns.
  TFormAbout::ExecuteHook = nullptr;
  EXPECT_EQ(shown, "About Kelvo");
}
