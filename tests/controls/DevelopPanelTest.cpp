/*
 * Tests the develop panel as a whole: the tab rail, the bar that names the edit target, the
 * scrolled sections, the mask banner and the histogram. TPanel puts the panel on a shown form and
 * writes its callbacks to one log, so the tests can compare the order of events of different
 * kinds. A refresh of the panel resets the scroll position, and several tests scroll down first to
 * tell a refresh from a call that did nothing. The last tests compare the panel's histogram with
 * one computed step by step from a rendered view.
 */
#include "controls/DevelopPanel.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "controls/ListPicker.h"
#include "core/TextMeasure.h"
#include "engine/EditState.h"
#include "engine/GeometrySettings.h"
#include "photo/HistogramView.h"
#include "photo/ViewRender.h"
#include "tests/support/WidgetKit.h"

namespace {

class DevelopPanel : public TWidgetTest {};

constexpr int PanelWidth = 300;
constexpr int PanelHeight = 400;  // short enough for the Base tab to scroll
// Comes to 210, the top of the scroll area while no banner shows. The last 42 are the target bar,
// so ScrollTop - 42 is the bar's top.
constexpr int ScrollTop = 12 + 110 + 8 + 38 + 42;

// The panel on the shown test form, every event it fires written to one log.
struct TPanel {
  TTestForm form;
  TDevelopPanel* panel = new TDevelopPanel(&form);
  QStringList log;

  TPanel() {
    panel->setGeometry(20, 10, PanelWidth, PanelHeight);
    panel->show();
    panel->OnTabChange = [this](TDevelopPanel*, TDevelopTab tab) {
      log.append(QStringLiteral("tab ") + QLatin1String(DevelopTabIds[tab]));
    };
    panel->OnExpandedChange = [this](TDevelopPanel* p) {
      log.append(QStringLiteral("expanded %1").arg(p->Expanded()));
    };
    panel->OnNewMask = [this](TDevelopPanel*) { log.append("new mask"); };
    // Registered before a test can add its own listener, so the "target" line comes first in the
    // log for each change.
    panel->AddTargetListener(
        [this](TDevelopPanel*, const QString& target) { log.append("target " + target); });
  }

  TPanelSection* Row(int row) const { return panel->SectionAt(row); }
  QScrollBar* ScrollBar() const { return panel->Scroll()->verticalScrollBar(); }
  // Scrolls down so that a refresh shows as the scroll back to the top.
  void ScrollDown() {
    ScrollBar()->setValue(40);
    // Fails if the content is too short to scroll by 40, which would make the later checks for 0
    // meaningless. ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(ScrollBar()->value(), 40);
  }
  QPointF BarBox() const { return panel->Bar()->BoxRect().center(); }
};

// The second mask has no name, so the panel must make up a text from its id, "Mask 2".
std::vector<TMaskInfo> SkyAndUnnamed() {
  return {{1, "Sky"}, {2, ""}};
}

QString BarState(const TTargetBar* bar) {
  // Indexed by the kind's value, so the order must match the enum.
  static const char* kinds[] = {"selector", "locked", "label"};
  return QStringLiteral("%1 %2%3").arg(kinds[bar->Kind()], bar->Text(),
                                       bar->IsMask() ? " mask" : "");
}

QStringList Placeholders(const TPanelSection* section) {
  QStringList texts;
  // Finds every label below the content, so a label added to a section would be listed next to the
  // placeholder.
  for (const QLabel* label : section->Content()->findChildren<QLabel*>())
    texts.append(label->text());
  return texts;
}

}  // namespace

TEST_F(DevelopPanel, BuildsTheSeventeenSectionsOfTheTable) {
  TPanel t;
  // Sum of the heights of the Base sections above the current row.
  int y = 0;
  for (int row = 0; row < DevelopSectionCount; ++row) {
    SCOPED_TRACE(row);
    // The section must match its row in the table; the row number, kept as its tag, links the two.
    const TDevelopSectionDef& def = DevelopSectionDefs[size_t(row)];
    TPanelSection* section = t.Row(row);
    EXPECT_EQ(section->Tag(), row);
    EXPECT_EQ(section->Flags(), def.Flags);
    EXPECT_EQ(section->Expanded(), def.OpenByDefault);
    EXPECT_EQ(section->Title(), Tr(QLatin1String(def.TitleKey)));
    EXPECT_EQ(Placeholders(section), QStringList({"Controls coming soon"}));
    const QLabel* placeholder = section->Content()->findChild<QLabel*>();
    // (A hidden section's items take its width when it is shown.)
    if (!section->isHidden())
      EXPECT_EQ(placeholder->geometry(), QRect(12, 4, section->width() - 24, 22));
    EXPECT_EQ(placeholder->font().pixelSize(), 11);
    // A closed section is 30 high, an open one that holds just its placeholder 65.
    EXPECT_EQ(section->height(), def.OpenByDefault ? 65 : 30);
    // The Base tab's sections stacked from the top, the others parked far below.
    EXPECT_EQ(section->isHidden(), def.Tab != dtBase);
    EXPECT_EQ(section->y(), def.Tab == dtBase ? y : 100000 + row);
    // Only Base sections are stacked at first, so the other rows leave the running position alone.
    if (def.Tab == dtBase) y += section->height();
  }
  // After the loop y is the full height of the stack, which the scrolled widget must match exactly
  // or the scroll range would be wrong.
  EXPECT_EQ(t.panel->Scroll()->widget()->height(), y);
  EXPECT_EQ(t.panel->Scroll()->geometry(),
            QRect(0, ScrollTop, PanelWidth, PanelHeight - ScrollTop));
  EXPECT_EQ(t.Row(0)->width(), t.panel->Scroll()->viewport()->width());
}

TEST_F(DevelopPanel, SectionFindsTheRowOfExactlyThatTabAndId) {
  TPanel t;
  struct TCase {
    TDevelopTab tab;
    const char* id;
    int row;  // -1: none
  };
  // Both parts must match, and case counts: "grading" belongs to Color and is not found under
  // Base, nor is "WB".
  const TCase cases[] = {{dtBase, "wb", 0},     {dtBase, "color", 3},      {dtColor, "grading", 7},
                         {dtMasks, "list", 14}, {dtRetouch, "redeye", 16}, {dtBase, "grading", -1},
                         {dtBase, "WB", -1},    {dtCurve, "", -1}};
  for (const TCase& c : cases)
    EXPECT_EQ(t.panel->Section(c.tab, c.id), c.row < 0 ? nullptr : t.Row(c.row)) << c.id;
  EXPECT_EQ(TDevelopPanel::SectionKey(0), "base.wb");
  EXPECT_EQ(TDevelopPanel::SectionKey(9), "detail.sharpen");
}

TEST_F(DevelopPanel, TabChangesNotifyAndLeavingColorEndsTheWideView) {
  TPanel t;
  t.ScrollDown();
  t.panel->SetTab(dtBase);  // the current tab: nothing, not even the scroll
  // x = 5 is within the first of seven tabs, Base, which is already current.
  Press(t.panel->Rail(), QPointF(5, 20));
  EXPECT_EQ(t.ScrollBar()->value(), 40);
  EXPECT_TRUE(t.log.isEmpty());

  // Each of the seven tabs is 300 / 7 wide, so 2.5 / 7 of the width is the middle of the third
  // one, Color.
  Press(t.panel->Rail(), QPointF(PanelWidth * 2.5 / 7, 20));
  EXPECT_EQ(t.panel->Tab(), dtColor);
  EXPECT_EQ(t.panel->Rail()->Tab(), dtColor);
  EXPECT_EQ(t.ScrollBar()->value(), 0);
  t.panel->SetExpanded(true);
  // The second call and the SetTab to the current tab below must add nothing to the log.
  t.panel->SetExpanded(true);
  t.panel->SetTab(dtColor);
  // Leaving Color ends the wide view first, so "expanded 0" comes before "tab base" in the log.
  t.panel->SetTab(dtBase);
  EXPECT_FALSE(t.panel->Expanded());
  // The wide view can be turned on from another tab as well, and it is the later step from Color
  // to Curve that ends it.
  t.panel->SetExpanded(true);
  t.panel->SetTab(dtColor);  // entering Color keeps it
  t.panel->SetTab(dtCurve);
  EXPECT_EQ(t.log, QStringList({"tab color", "expanded 1", "expanded 0", "tab base", "expanded 1",
                                "tab color", "expanded 0", "tab curve"}));
  for (int row = 0; row < DevelopSectionCount; ++row)
    EXPECT_EQ(t.Row(row)->isHidden(), DevelopSectionDefs[size_t(row)].Tab != dtCurve) << row;
}

TEST_F(DevelopPanel, RemembersOpenSectionsAndAltOpensOneAlone) {
  TPanel t;
  // Returns those of the given rows that are open.
  const auto opened = [&t](std::initializer_list<int> rows) {
    QList<int> open;
    for (int row : rows)
      if (t.Row(row)->Expanded()) open.append(row);
    return open;
  };
  Press(t.Row(4), QPointF(100, 15), Qt::LeftButton, Qt::AltModifier);  // opens Filter alone
  EXPECT_EQ(opened({0, 1, 2, 3, 4, 5}), QList<int>({4}));
  // Rows 0 to 3 are closed at 30 each and row 4 is open at 65, so row 5 starts at 185.
  EXPECT_EQ(t.Row(5)->y(), 4 * 30 + 65);
  Press(t.Row(4), QPointF(100, 15), Qt::LeftButton, Qt::AltModifier);  // closing is no solo
  // The Alt press before this closed row 4 without touching the others, so a plain press on row 1
  // leaves it as the only open one.
  Press(t.Row(1), QPointF(100, 15));
  EXPECT_EQ(opened({0, 1, 2, 3, 4, 5}), QList<int>({1}));
  t.Row(2)->SetExpanded(true);  // a program write leaves the remembered state alone
  t.panel->SetTab(dtColor);
  // A plain press adds to what is open: row 7 was open by default and stays so.
  Press(t.Row(8), QPointF(100, 15));
  t.panel->SetTab(dtBase);
  // Coming back restores what presses had left open; row 2, opened by the program above, is closed
  // again.
  EXPECT_EQ(opened({0, 1, 2, 3, 4, 5}), QList<int>({1}));
  t.panel->SetTab(dtColor);
  EXPECT_EQ(opened({7, 8}), QList<int>({7, 8}));
  EXPECT_EQ(t.Row(8)->y(), t.Row(7)->height());
}

TEST_F(DevelopPanel, TargetFollowsTheMaskListAndTheBarShowsIt) {
  TPanel t;
  t.panel->SetMasks(SkyAndUnnamed());
  t.panel->SetTarget("m9");  // not listed: "g", which it already is
  t.panel->SetTarget("x");
  EXPECT_TRUE(t.log.isEmpty());
  // Two equal calls must give one log entry.
  t.panel->SetTarget("m2");
  t.panel->SetTarget("m2");
  EXPECT_EQ(BarState(t.panel->Bar()), "selector Mask 2 mask");
  t.panel->SetTarget("m1");
  EXPECT_EQ(BarState(t.panel->Bar()), "selector Sky mask");
  // An unlisted mask falls back to "g". The target was "m1", so this time the fallback is a change
  // and is logged.
  t.panel->SetTarget("m7");
  t.panel->SetTarget("m+1");  // a listed mask in another spelling is kept as "m1"
  EXPECT_EQ(t.log, QStringList({"target m2", "target m1", "target g", "target m1"}));

  struct TCase {
    TDevelopTab tab;
    const char* bar;
    bool banner;
  };
  // The tab decides what the bar shows: a selector, a locked whole photo or a plain label. The
  // banner goes with the selector. Base comes last to show that the mask returns after tabs that
  // could not use it.
  const TCase cases[] = {
      {dtCurve, "selector Sky mask", true},    {dtColor, "locked Whole photo", false},
      {dtDetail, "locked Whole photo", false}, {dtGeometry, "locked Whole photo", false},
      {dtMasks, "label Mask list", false},     {dtRetouch, "label Local corrections", false},
      {dtBase, "selector Sky mask", true},
  };
  for (const TCase& c : cases) {
    t.panel->SetTab(c.tab);
    EXPECT_EQ(BarState(t.panel->Bar()), c.bar) << c.bar;
    EXPECT_EQ(t.panel->Banner()->isHidden(), !c.banner) << c.bar;
    // The target itself survives the tabs that display something else.
    EXPECT_EQ(t.panel->Target(), "m1");
  }
  t.panel->SetTarget("g");
  EXPECT_EQ(BarState(t.panel->Bar()), "selector Whole photo");
  EXPECT_TRUE(t.panel->Banner()->isHidden());
}

TEST_F(DevelopPanel, SetMasksRefreshesOnlyOnChangeAndFallsBackToTheWholePhoto) {
  TPanel t;
  t.panel->SetMasks(SkyAndUnnamed());
  t.panel->SetTarget("m1");
  t.log.clear();
  t.ScrollDown();
  // A new list with equal ids and names must not refresh, so the scroll position stays.
  t.panel->SetMasks(SkyAndUnnamed());
  EXPECT_EQ(t.ScrollBar()->value(), 40);
  t.panel->SetMasks({{1, "Sky"}, {3, ""}});  // an id differs: refreshed
  EXPECT_EQ(t.ScrollBar()->value(), 0);
  t.ScrollDown();
  t.panel->SetMasks({{1, "Clouds"}, {3, ""}});
  EXPECT_EQ(t.ScrollBar()->value(), 0);
  EXPECT_EQ(BarState(t.panel->Bar()), "selector Clouds mask");
  // The target m1 is no longer in the list, so the panel falls back to "g". That is the one event
  // in the log: the renaming before it changed the bar's text but not the target.
  t.panel->SetMasks({{3, ""}});
  EXPECT_EQ(t.panel->Target(), "g");
  EXPECT_EQ(BarState(t.panel->Bar()), "selector Whole photo");
  EXPECT_EQ(t.log, QStringList({"target g"}));
}

TEST_F(DevelopPanel, TargetListenersRunInOrderAndMayChangeTheTarget) {
  TPanel t;
  t.panel->SetMasks(SkyAndUnnamed());
  // Declared ahead of the second listener, which captures it by reference and reads it after the
  // token has been assigned below.
  TListenerToken last = 0;
  t.panel->AddTargetListener([&](TDevelopPanel* panel, const QString& target) {
    t.log.append("second " + target + " now " + panel->Target());
    if (target == "m1") panel->SetTarget("m2");
    if (target == "m9") panel->RemoveTargetListener(last);
  });
  last = t.panel->AddTargetListener(
      [&](TDevelopPanel*, const QString& target) { t.log.append("third " + target); });
  // The second listener sets m2 from inside the m1 round, so a complete m2 round runs nested in
  // it. The outer round then goes on with its own target, which is why the third listener sees m2
  // first and m1 afterwards.
  t.panel->SetTarget("m1");
  EXPECT_EQ(t.log, QStringList({"target m1", "second m1 now m1", "target m2", "second m2 now m2",
                                "third m2", "third m1"}));
  t.log.clear();
  // The current target m2 is still listed, so changing the masks logs nothing here.
  t.panel->SetMasks({{2, ""}, {9, "Face"}});
  t.panel->SetTarget("m9");  // the second listener removes the third before it is called
  EXPECT_EQ(t.log, QStringList({"target m9", "second m9 now m9"}));
  t.log.clear();
  t.panel->RemoveTargetListener(last);  // gone already: nothing
  t.panel->SetTarget("g");
  EXPECT_EQ(t.log, QStringList({"target g", "second g now g"}));
}

TEST_F(DevelopPanel, FocusToSwitchesTabAndOpensTheSection) {
  struct TCase {
    const char* focus;
    TDevelopTab tab;
    QStringList log;
  };
  // An unknown or empty section still switches the tab. An unknown or wrongly cased tab changes
  // nothing, and naming the current tab logs nothing.
  const TCase cases[] = {
      {"color/mixer", dtColor, {"tab color"}},
      {"masks", dtMasks, {"tab masks"}},
      {"base/nothing", dtBase, {}},
      {"detail/", dtDetail, {"tab detail"}},
      {"colour/mixer", dtBase, {}},
      {"Color/mixer", dtBase, {}},
      {"", dtBase, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.focus);
    TPanel t;
    t.panel->FocusTo(c.focus);
    EXPECT_EQ(t.panel->Tab(), c.tab);
    EXPECT_EQ(t.log, c.log);
  }
  TPanel t;
  t.panel->FocusTo("color/mixer");
  // Row 8 is the mixer section of Color.
  EXPECT_TRUE(t.Row(8)->Expanded());
  t.panel->SetTab(dtBase);
  t.Row(8)->SetExpanded(false);  // not remembered: coming back opens it again
  // Names no section, so row 8 can only be open because the first FocusTo was remembered.
  t.panel->FocusTo("color");
  EXPECT_TRUE(t.Row(8)->Expanded());
  t.panel->FocusTo("color/mixer");  // already there: no tab event, no scroll
  EXPECT_EQ(t.log, QStringList({"tab color", "tab base", "tab color"}));
}

TEST_F(DevelopPanel, PlusButtonSwitchesToMasksThenAsksForANewMask) {
  TPanel t;
  // The tab switches before OnNewMask fires, so its handler finds the Masks tab already showing.
  Press(t.panel->Bar(), t.panel->Bar()->PlusRect().center());
  EXPECT_EQ(t.log, QStringList({"tab masks", "new mask"}));
  Press(t.panel->Bar(), t.panel->Bar()->PlusRect().center());  // now a label: nothing
  EXPECT_EQ(t.log.size(), 2);
}

TEST_F(DevelopPanel, TargetListOpensOnTheWindowAtTheBoxAndPicks) {
  TPanel t;
  t.panel->SetMasks(SkyAndUnnamed());
  TTargetBar* bar = t.panel->Bar();
  RoutedClick(bar, t.BarBox().toPoint());
  TListPicker* picker = t.panel->Picker();
  ASSERT_TRUE(picker->IsOpen());
  // The list is a child of the window, not of the panel, so the panel's edges do not clip it and
  // its position is in window coordinates.
  EXPECT_EQ(picker->parentWidget(), &t.form);
  const QRectF box = bar->BoxAbsoluteRect();
  // The panel stands at (20, 10) and the box 8 px inside the bar, which gives 20 + 8 = 28 and 210
  // - 42 + 10 + 8 = 186.
  EXPECT_EQ(box.topLeft(), QPointF(28, ScrollTop - 42 + 10 + 8));
  EXPECT_EQ(picker->Bounds().topLeft(), QPointF(box.left(), box.bottom() + 2));
  QStringList rows;
  for (const TListPickerItem& item : picker->Items())
    rows.append(QStringLiteral("%1 %2%3").arg(item.Key, item.Text, item.IsMask ? " mask" : ""));
  // The whole photo leads the list and the masks follow in their given order.
  EXPECT_EQ(rows, QStringList({"g Whole photo", "m1 Sky mask", "m2 Mask 2 mask"}));
  EXPECT_EQ(picker->CurrentKey(), "g");
  // Past the 4 px margin and the first 28 px row, to the middle of the second row, Sky.
  RoutedClick(picker, QPoint(30, 4 + 28 + 14));
  EXPECT_FALSE(picker->IsOpen());
  EXPECT_EQ(t.panel->Target(), "m1");
  EXPECT_EQ(t.log, QStringList({"target m1"}));

  TDevelopPanel alone;  // on no window: the list does not open
  alone.resize(PanelWidth, PanelHeight);
  Press(alone.Bar(), alone.Bar()->BoxRect().center());
  EXPECT_FALSE(alone.Picker()->IsOpen());
}

TEST_F(DevelopPanel, BannerIsMeasuredAtTheWrapWidth) {
  TPanel t;
  t.panel->SetMasks(SkyAndUnnamed());
  t.panel->SetTarget("m2");
  const QString text = "Changes here only apply inside the mask (relative values).";
  // The wrap width is the panel width less 24, but at least 100: a 300 px panel measures at 276,
  // while a 90 px panel would give 66 and measures at 100. The label's own width keeps the plain
  // subtraction.
  for (const auto& [width, wrap] : {std::pair{PanelWidth, 276.0f}, std::pair{90, 100.0f}}) {
    SCOPED_TRACE(width);
    t.panel->resize(width, PanelHeight);
    QLabel* banner = t.panel->Banner();
    EXPECT_EQ(banner->text(), text);
    const int height = int(std::ceil(MeasureTextHeight(text, wrap, 11)));
    EXPECT_EQ(banner->geometry(), QRect(12, ScrollTop + 8, width - 24, height));
    // The banner pushes the scroll area down by its height plus 8 above and 4 below.
    EXPECT_EQ(t.panel->Scroll()->y(), ScrollTop + 8 + height + 4);
    EXPECT_EQ(banner->font().pixelSize(), 11);
  }
  // A whole-photo target hides the banner, and the scroll area moves back up.
  t.panel->SetTarget("g");
  EXPECT_EQ(t.panel->Scroll()->y(), ScrollTop);
}

TEST_F(DevelopPanel, ApplyLanguageRelabelsSectionsPlaceholdersAndHints) {
  TPanel t;
  // Leaves a hint in the old language on the rail; ApplyLanguage must clear it, since it would
  // otherwise stay until the next move.
  Move(t.panel->Rail(), QPointF(5, 20));
  EXPECT_EQ(t.panel->Rail()->toolTip(), "Base");
  // Detail shows the sharpening section and also locks the bar, so both hints can be hovered in
  // the loop.
  t.panel->SetTab(dtDetail);
  struct TCase {
    TAppLanguage language;
    QString title, soon, reset, locked;
  };
  const TCase cases[] = {
      {alGerman, QStringLiteral("Sch\u00E4rfen"), QStringLiteral("Regler folgen in K\u00FCrze"),
       QStringLiteral("Diesen Abschnitt zur\u00FCcksetzen"),
       "Dieses Werkzeug wirkt immer auf das ganze Foto"},
      {alEnglish, "Sharpening", "Controls coming soon", "Reset this section",
       "This tool always works on the whole photo"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.language));
    // Sets the language for this pass; ApplyLanguage must run while it is in scope.
    TScopedLanguage language(c.language);
    t.panel->ApplyLanguage();
    TPanelSection* sharpen = t.Row(9);
    EXPECT_EQ(sharpen->Title(), c.title);
    EXPECT_EQ(Placeholders(sharpen), QStringList({c.soon}));
    // Row 0 belongs to the hidden Base tab and must be relabelled too.
    EXPECT_EQ(Placeholders(t.Row(0)), QStringList({c.soon}));
    EXPECT_TRUE(t.panel->Rail()->toolTip().isEmpty());
    Move(sharpen, sharpen->ResetBox().center());
    EXPECT_EQ(sharpen->toolTip(), c.reset);
    // The leave ends the hover, so the next pass enters the section anew and fetches the hint in
    // its language.
    Leave(sharpen);
    Move(t.panel->Bar(), t.BarBox());
    EXPECT_EQ(t.panel->Bar()->toolTip(), c.locked);
    Leave(t.panel->Bar());
    EXPECT_EQ(t.panel->Bar()->Text(), Tr("develop.target.photo"));
  }
  // A label a binding added keeps its text.
  auto* own = new QLabel("own");
  // Takes out the section's own contents first, so the label added next stands in place of the
  // placeholder.
  t.Row(9)->Clear();
  t.Row(9)->AddItem(own, 4);
  t.panel->ApplyLanguage();
  EXPECT_EQ(own->text(), "own");
}

TEST_F(DevelopPanel, HistogramPictureSizes) {
  struct TCase {
    const char* name;
    QSize picture, render;
  };
  // The normal size is 480 wide with the height rounded half to even, at least 1: 480 / 192 = 2.5
  // gives 2. Above 800,000 pixels the width shrinks: 300 x 20000 becomes 109 x 7267 = 792,103
  // pixels, since 110 wide would need 7333 rows and 806,630. On that path the picture's own width
  // is a further limit, but a small picture within the limit is still enlarged, as 1 x 1 shows.
  const TCase cases[] = {
      {"landscape", {6000, 4000}, {480, 320}},
      {"portrait", {4000, 6000}, {480, 720}},
      {"square", {1, 1}, {480, 480}},
      {"a sliver keeps one row", {1000, 1}, {480, 1}},
      {"half a row to even: 0, then at least 1", {960, 1}, {480, 1}},
      {"one and a half rows to 2", {320, 1}, {480, 2}},
      {"two and a half rows to 2", {192, 1}, {480, 2}},
      {"the tallest at 480 wide", {480, 1666}, {480, 1666}},
      {"one row more is narrowed within 800,000 pixels", {480, 1667}, {479, 1664}},
      {"a tall shape of its own width", {300, 20000}, {109, 7267}},
      {"a 16 x 4000 crop is never rendered wider than itself", {16, 4000}, {16, 4000}},
      {"a one-pixel column", {1, 6000}, {1, 6000}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PanelHistogramRenderSize(c.picture), c.render) << c.name;
}

namespace {

// A half-size linear image of a 6000 x 4000 photo: a ramp across and a colour change downwards.
ILinearImage HalfSizeImage() {
  // The buffer holds 600 x 400 pixels while the native size is 6000 x 4000; the picture sizes in
  // the tests below follow the native one.
  auto image = TLinearImage::Create(600, 400, 6000, 4000);
  quint16* p = image->Pixels();
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x, p += 3) {
      // The factors keep each channel within 16 bits: the largest values are 59900, 59850 and
      // 59880, so the ramps do not wrap.
      p[0] = quint16(x * 100);
      p[1] = quint16(y * 150);
      p[2] = quint16((x + y) * 60);
    }
  return image;
}

// A geometry for a source of sw x sh that keeps the given fraction of the width, from the left,
// and the full height: 0.5 of 6000 x 4000 leaves 3000 x 4000.
IGeometry LeftPart(int sw, int sh, double part) {
  TGeometrySettings settings;
  settings.HasCrop = true;
  settings.Crop = {0, 0, part, 1};
  return CreateGeometry(sw, sh, settings, false);
}

IGeometry LeftHalf(int sw, int sh) {
  return LeftPart(sw, sh, 0.5);
}

// Computes the expected histogram from the separate steps: one opaque render at the panel's render
// size, then a count over its pixels. The scale is render width over picture width, so a 3000 px
// wide picture is drawn at 480 / 3000 = 0.16.
THistogram Reference(const ILinearImage& image, const IDevelopLook& look, const IGeometry& geometry,
                     QSize picture) {
  const QSize size = PanelHistogramRenderSize(picture);
  // Four bytes per pixel with no padding between rows, which the stride of width x 4 below relies
  // on.
  std::vector<quint8> pixels(size_t(size.width()) * size.height() * 4);
  RenderLinearView(image, double(size.width()) / picture.width(), 0, 0, pixels.data(),
                   size.width() * 4, size.width(), size.height(), 0xFF000000, look, geometry);
  THistogram histogram;
  ComputeHistogramFromPixels(pixels.data(), size.width(), size.height(), size.width() * 4, hpoBGRA,
                             histogram, HistogramMaxSamples);
  return histogram;
}

// The sample count is compared too, so equal channel tables from differently sized renders do not
// pass.
bool Same(const THistogram& a, const THistogram& b) {
  return a.R == b.R && a.G == b.G && a.B == b.B && a.L == b.L && a.Samples == b.Samples;
}

}  // namespace

TEST_F(DevelopPanel, ShowImageRendersThePictureOfTheMatchingGeometry) {
  const ILinearImage image = HalfSizeImage();
  const IDevelopLook look = CreateLook(LookSettingsFromState(
      EmptyEditState()->Apply({TEditChange::Number("g.exposure", 0.7)}), "g", {}));
  // Without a look the "look" cases would quietly repeat the plain one.
  ASSERT_TRUE(look);
  const IGeometry matching = LeftHalf(6000, 4000);
  // Built for a 5000 px wide source, so it does not match the image and the picture size falls
  // back to the native one.
  const IGeometry other = LeftHalf(5000, 4000);
  // 16 of 6000 columns: the picture is 16 x 4000, which takes the narrowed path of the render
  // size.
  const IGeometry narrow = LeftPart(6000, 4000, 16.0 / 6000);
  EXPECT_EQ(PanelPictureSize(image, nullptr), QSize(6000, 4000));
  EXPECT_EQ(PanelPictureSize(image, matching), QSize(3000, 4000));
  EXPECT_EQ(PanelPictureSize(image, other), QSize(6000, 4000));
  EXPECT_EQ(PanelPictureSize(nullptr, matching), QSize());
  // A native side of zero gives the same empty size as no image at all.
  EXPECT_EQ(PanelPictureSize(TLinearImage::Create(4, 4, 0, 4), nullptr), QSize());

  struct TCase {
    const char* name;
    IDevelopLook look;
    IGeometry geometry;
    QSize picture;
  };
  const TCase cases[] = {
      {"plain", nullptr, nullptr, {6000, 4000}},
      {"look and matching geometry", look, matching, {3000, 4000}},
      // The native size sets the proportions, yet the geometry still draws.
      {"mismatched geometry", look, other, {6000, 4000}},
      {"a narrow crop, rendered narrower", look, narrow, PanelPictureSize(image, narrow)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    THistogram histogram;
    ASSERT_TRUE(ComputePanelHistogram(image, c.look, c.geometry, histogram));
    const QSize render = PanelHistogramRenderSize(c.picture);
    // Every rendered pixel is counted and none skipped: a 3000 x 4000 picture renders at 480 x 640
    // and gives 307,200 samples.
    EXPECT_EQ(histogram.Samples, quint32(render.width() * render.height()));
    EXPECT_LE(qint64(render.width()) * render.height(), PanelHistogramMaxPixels);
    EXPECT_TRUE(Same(histogram, Reference(image, c.look, c.geometry, c.picture)));
  }
  // If the mismatched geometry were dropped from the drawing as well as from the proportions,
  // these two would be equal.
  THistogram withGeometry, without;
  ComputePanelHistogram(image, look, other, withGeometry);
  ComputePanelHistogram(image, look, nullptr, without);
  EXPECT_FALSE(Same(withGeometry, without));

  TPanel t;
  t.panel->ShowImage(image, look, matching);
  EXPECT_TRUE(t.panel->Histogram()->HasData());
  THistogramView expected;
  // Both views must have the same size, as their rendered images are compared pixel by pixel.
  expected.resize(t.panel->Histogram()->size());
  expected.SetHistogram(Reference(image, look, matching, {3000, 4000}));
  EXPECT_EQ(RenderWidget(t.panel->Histogram()), RenderWidget(&expected));
  // A native height of zero leaves nothing to render, and the earlier data must go instead of
  // staying on show.
  t.panel->ShowImage(TLinearImage::Create(4, 4, 4, 0), look, nullptr);
  EXPECT_FALSE(t.panel->Histogram()->HasData());
  // Fills the histogram again, so that the following call with no image has something to clear.
  t.panel->ShowImage(image, nullptr, nullptr);
  t.panel->ShowImage(nullptr, nullptr, nullptr);
  EXPECT_FALSE(t.panel->Histogram()->HasData());
}
