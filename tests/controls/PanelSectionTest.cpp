/*
 * Tests a collapsible panel section: a header 30 high with a title and optional reset and eye
 * icons, above a content area that stacks items. Layout, header zones, events, hover and painting
 * are each checked against numbers worked out from that geometry. Most tests use a section shown
 * on a form whose three callbacks write to a log, so user input can be told from setter calls by
 * what the log holds. Tests of pure geometry or drawing use a bare section without a parent.
 */
#include "controls/PanelSection.h"

#include <QCoreApplication>
#include <QLabel>

#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class PanelSection : public TWidgetTest {};

constexpr int Width = 300;
// White with an alpha of 0x0D, so expected pixels must be blended with Over and never compared
// with this value directly.
constexpr quint32 TitleHover = 0x0DFFFFFF;
const TDevelopSectionFlags NoIcons;
const TDevelopSectionFlags ResetOnly(sfReset);
const TDevelopSectionFlags EyeOnly(sfEye);
const TDevelopSectionFlags BothIcons(sfReset | sfEye);

// A section on the shown test form, so that its items get their resize events as they happen.
struct TShownSection {
  TTestForm form;
  TPanelSection* section = new TPanelSection(&form);
  TEventLog log;

  explicit TShownSection(TDevelopSectionFlags flags = BothIcons) {
    // Only the width is imposed; the height stays the one the section worked out itself, which the
    // tests then check.
    section->setGeometry(0, 0, Width, section->height());
    section->SetFlags(flags);
    section->SetTitle("Tone");
    section->SetHints("reset hint", "effect hint");
    section->show();
    section->OnToggled = [this](TPanelSection*, bool expanded, bool solo) {
      // The bool is written as a number, so a collapse logs "toggled 0" and one with Alt held
      // "toggled 0 solo".
      log.Add(QStringLiteral("toggled %1%2").arg(expanded).arg(solo ? " solo" : ""));
    };
    section->OnReset = [this](TPanelSection*) { log.Add("reset"); };
    section->OnEffectChanged = [this](TPanelSection* s) {
      log.Add(QStringLiteral("effect %1").arg(s->EffectOn()));
    };
  }

  // The width of 50 is only a start: the section stretches the item to its own width less 24. The
  // height given here is kept and decides where the next item goes.
  QWidget* Item(int height, float gap) {
    auto* item = new QLabel("item");
    item->resize(50, height);
    section->AddItem(item, gap);
    return item;
  }
};

}  // namespace

TEST_F(PanelSection, StacksItemsFromY4AndFollowsTheHeightRule) {
  TShownSection t;
  EXPECT_EQ(t.section->height(), 38);  // expanded and empty: 4 + 30 + 4
  QWidget* first = t.Item(22, 4);
  EXPECT_EQ(t.section->NextY(), 31);  // 4 + 22 + 4 + 1
  // Header 30, content 31 and a bottom margin of 4 make 65.
  EXPECT_EQ(t.section->height(), 65);
  EXPECT_EQ(first->geometry(), QRect(12, 4, Width - 24, 22));
  QWidget* second = t.Item(30, 0);
  EXPECT_EQ(second->y(), 31);
  // The second item adds its height, its gap of 0 and 1 more: 31 + 30 + 0 + 1 = 62. The content
  // area is exactly that high, and the section 30 + 62 + 4 = 96 once expanded again.
  EXPECT_EQ(t.section->NextY(), 62);
  EXPECT_EQ(t.section->Content()->geometry(), QRect(0, 30, Width, 62));

  t.section->SetExpanded(false);
  EXPECT_EQ(t.section->height(), 30);
  EXPECT_TRUE(t.section->Content()->isHidden());
  t.section->SetExpanded(true);
  EXPECT_EQ(t.section->height(), 96);

  t.section->resize(200, t.section->height());
  EXPECT_EQ(first->width(), 176);  // 12 from either side

  t.section->Clear();
  EXPECT_EQ(t.section->NextY(), 4);
  EXPECT_EQ(t.section->height(), 38);
  // After Clear the stacking starts over, so a new item lands at the first place and not below the
  // removed ones.
  EXPECT_EQ(t.Item(10, 2)->y(), 4);
}

TEST_F(PanelSection, RelayoutClosesTheGapOfAHiddenItem) {
  TShownSection t;
  QWidget* a = t.Item(20, 4);
  QWidget* b = t.Item(20, 4);
  QWidget* c = t.Item(20, 4);
  b->hide();
  t.section->Relayout();
  EXPECT_EQ(a->y(), 4);
  // With b skipped, c takes its place at 4 + 20 + 4 + 1 = 29, and the next free place is 29 + 25 =
  // 54.
  EXPECT_EQ(c->y(), 29);
  EXPECT_EQ(t.section->NextY(), 54);
  // Items of a collapsed section are not visible, yet they still count.
  t.section->SetExpanded(false);
  // In a collapsed section b stays invisible even after show(), since its parent is hidden. The
  // layout must therefore ask whether an item was itself hidden, not whether it is visible;
  // otherwise collapsing would drop all items from the stack.
  b->show();
  t.section->Relayout();
  EXPECT_EQ(c->y(), 54);
  EXPECT_EQ(t.section->NextY(), 79);
  // An item hidden before it is added stays hidden and is skipped by the next relayout.
  auto* hidden = new QLabel("hidden");
  hidden->resize(50, 20);
  // An explicit hide() differs in Qt from never having been shown: labels from Item() were not
  // shown either, yet they appear and count once added.
  hidden->hide();
  t.section->AddItem(hidden, 4);
  EXPECT_TRUE(hidden->isHidden());
  t.section->Relayout();
  EXPECT_EQ(t.section->NextY(), 79);
}

// Counts the paint events of the widgets it watches.
class TPaintCounter : public QObject {
 public:
  int Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    // Returning false passes the event on, so the watched widgets still paint as usual while being
    // counted.
    return false;
  }
};

TEST_F(PanelSection, RelayoutThatMovesNothingPaintsNothing) {
  TShownSection t;
  QWidget* a = t.Item(20, 4);
  QWidget* b = t.Item(20, 4);
  // Delivers the paints still pending from showing the section and adding the items, which would
  // otherwise be counted below.
  QCoreApplication::processEvents();
  TPaintCounter counter;
  // The cast gives the braced list a single element type; without it the loop would not compile.
  for (QWidget* widget : {static_cast<QWidget*>(t.section), a, b}) widget->installEventFilter(&counter);
  t.section->Relayout();
  // Qt delivers repaint requests through the event loop, so without this call the count would stay
  // 0 whatever Relayout did.
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.Paints, 0);
  // A change still moves the items below it and paints them.
  a->resize(a->width(), 30);
  t.section->Relayout();
  QCoreApplication::processEvents();
  // The taller item pushes b to 4 + 30 + 4 + 1 = 39.
  EXPECT_EQ(b->y(), 39);
  EXPECT_GT(counter.Paints, 0);
}

TEST_F(PanelSection, FollowsTheHeightOfItsItems) {
  TShownSection t;
  int resizes = 0;
  // Set before the first item, so that each of the two additions below counts as one resize.
  t.section->OnResize = [&](TPanelSection*) { ++resizes; };
  QWidget* a = t.Item(20, 4);
  QWidget* b = t.Item(20, 4);
  EXPECT_EQ(resizes, 2);
  a->resize(a->width(), 40);
  // No Relayout call is needed here: the section notices the item's new height. b moves to 4 + 40
  // + 4 + 1 = 49, the next free place is 74 and the section becomes 30 + 74 + 4 = 108 high.
  EXPECT_EQ(b->y(), 49);
  EXPECT_EQ(t.section->height(), 108);
  EXPECT_EQ(resizes, 3);
  a->resize(a->width() - 10, 40);  // a width alone changes nothing
  EXPECT_EQ(resizes, 3);
  // While collapsed the change waits for the items to be shown again.
  t.section->SetExpanded(false);
  a->resize(a->width(), 10);
  t.section->SetExpanded(true);
  // Expanding applies the height set meanwhile: 4 + 10 + 4 + 1 = 19, then 44 as the next place and
  // 30 + 44 + 4 = 78 in all.
  EXPECT_EQ(b->y(), 19);
  EXPECT_EQ(t.section->height(), 78);
}

TEST_F(PanelSection, ZonesOfTheHeader) {
  struct TCase {
    const char* name;
    TDevelopSectionFlags flags;
    QPointF point;
    TSectionZone zone;
  };
  // Width 300: the rightmost icon spans x 272 to 288, the one left of it 250 to 266, y 7 to 23;
  // hit boxes grow 3 sideways and 4 up and down, and the eye is tried first.
  const TCase cases[] = {
      {"no icons: eye place", NoIcons, {280, 15}, szTitle},
      {"no icons: chevron", NoIcons, {18, 15}, szTitle},
      {"reset only, rightmost", ResetOnly, {280, 15}, szReset},
      {"reset only, left of it", ResetOnly, {258, 15}, szTitle},
      {"eye only", EyeOnly, {280, 15}, szEye},
      {"both: eye", BothIcons, {280, 15}, szEye},
      {"both: reset", BothIcons, {258, 15}, szReset},
      {"both: reset's grown edge", BothIcons, {268, 15}, szReset},
      {"both: shared edge goes to the eye", BothIcons, {269, 15}, szEye},
      {"both: eye grown right", BothIcons, {291, 15}, szEye},
      {"both: beyond", BothIcons, {292, 15}, szTitle},
      {"both: eye grown up", BothIcons, {280, 3}, szEye},
      {"both: eye grown down", BothIcons, {280, 27}, szEye},
      {"both: below the grown eye", BothIcons, {280, 28}, szTitle},
      {"both: reset beyond its left", BothIcons, {246, 15}, szTitle},
      {"header bottom", BothIcons, {100, 30}, szTitle},
      {"content area", BothIcons, {100, 31}, szNone},
      {"above", BothIcons, {100, -1}, szNone},
  };
  // With both icons the eye's hit box covers x 269 to 291 and y 3 to 27, the reset's x 247 to 269.
  // Edges belong to the box, so 269 lies in both and the order of the tests decides. A missing
  // icon leaves its place to the title, and a lone reset moves to the rightmost place. The header
  // includes y 30; the content begins after it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPanelSection section;
    section.resize(Width, 30);
    section.SetFlags(c.flags);
    EXPECT_EQ(section.ZoneAt(c.point), c.zone);
  }
}

TEST_F(PanelSection, ClicksFireTheirEventsAndProgramWritesNothing) {
  struct TCase {
    const char* name;
    TDevelopSectionFlags flags;
    QPointF point;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    QStringList log;
    bool expanded;
  };
  const TCase cases[] = {
      {"title", BothIcons, {100, 15}, Qt::LeftButton, Qt::NoModifier, {"toggled 0"}, false},
      {"chevron", BothIcons, {18, 15}, Qt::LeftButton, Qt::NoModifier, {"toggled 0"}, false},
      {"alt on the title",
       BothIcons,
       {100, 15},
       Qt::LeftButton,
       Qt::AltModifier,
       {"toggled 0 solo"},
       false},
      {"reset", BothIcons, {258, 15}, Qt::LeftButton, Qt::NoModifier, {"reset"}, true},
      {"eye", BothIcons, {280, 15}, Qt::LeftButton, Qt::NoModifier, {"effect 0"}, true},
      {"no icons: eye place toggles",
       NoIcons,
       {280, 15},
       Qt::LeftButton,
       Qt::NoModifier,
       {"toggled 0"},
       false},
      {"right button", BothIcons, {100, 15}, Qt::RightButton, Qt::NoModifier, {}, true},
      {"content area", BothIcons, {100, 40}, Qt::LeftButton, Qt::NoModifier, {}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh section for each case, because a press on the title changes the expanded state the
    // next case starts from.
    TShownSection t(c.flags);
    t.Item(22, 4);
    // A press without a release is enough: the header acts when the button goes down.
    Press(t.section, c.point, c.button, c.modifiers);
    EXPECT_EQ(t.log.Entries(), c.log);
    EXPECT_EQ(t.section->Expanded(), c.expanded);
    EXPECT_EQ(t.section->height(), c.expanded ? 65 : 30);
  }
  TShownSection t;
  // Each setter here changes a value or sets a new one without logging. They also prepare the next
  // steps: effect off, section collapsed and the eye alone at the right.
  t.section->SetEffectOn(false);
  t.section->SetExpanded(false);
  t.section->SetModified(true);
  t.section->SetFlags(EyeOnly);
  t.section->SetTitle("Other");
  EXPECT_TRUE(t.log.Entries().isEmpty());
  Press(t.section, QPointF(280, 15));
  EXPECT_EQ(t.log.Entries(), QStringList({"effect 1"}));
  EXPECT_TRUE(t.section->EffectOn());
  // The section was collapsed above, so the first press expands it and the second collapses it
  // again.
  DoubleClick(t.section, QPointF(100, 15));  // both presses act
  EXPECT_EQ(t.log.Entries(), QStringList({"effect 1", "toggled 1", "toggled 0"}));
}

TEST_F(PanelSection, HoverSetsHintAndCursorOnlyWhenTheZoneChanges) {
  TShownSection t;
  struct TStep {
    QPointF point;
    TSectionZone zone;
    QString hint;
    Qt::CursorShape cursor;
  };
  // The order matters, since hint and cursor are set on entering a zone: each step lands in a
  // different zone from the one before.
  const TStep steps[] = {
      {{258, 15}, szReset, "reset hint", Qt::PointingHandCursor},
      {{280, 15}, szEye, "effect hint", Qt::PointingHandCursor},
      {{100, 15}, szTitle, "", Qt::PointingHandCursor},
      {{100, 40}, szNone, "", Qt::ArrowCursor},
  };
  for (const TStep& step : steps) {
    Move(t.section, step.point);
    EXPECT_EQ(t.section->Hover(), step.zone);
    EXPECT_EQ(t.section->toolTip(), step.hint);
    EXPECT_EQ(t.section->cursor().shape(), step.cursor);
  }
  Move(t.section, QPointF(258, 15));
  t.section->SetHints("new reset", "new effect");  // shown from the next entry on
  // x 259 is still inside the reset zone, so no zone is entered and the old hint stays until the
  // pointer leaves and comes back.
  Move(t.section, QPointF(259, 15));
  EXPECT_EQ(t.section->toolTip(), "reset hint");
  Leave(t.section);
  EXPECT_EQ(t.section->Hover(), szNone);
  Move(t.section, QPointF(258, 15));
  EXPECT_EQ(t.section->toolTip(), "new reset");
}

TEST_F(PanelSection, PaintsHoverFillEyeDotAndBottomLine) {
  TShownSection t;
  t.Item(22, 4);
  QImage image = RenderWidget(t.section);
  EXPECT_ARGB(image, 150, 3, Sentinel);
  // The section is 65 high, so its bottom line is the pixel row 64.
  EXPECT_ARGB(image, 150, 64, ColorBorder);
  EXPECT_TRUE(ColorNear(image, t.section->EyeBox().center(), 7, ColorTextDim, 12));
  EXPECT_FALSE(ColorNear(image, t.section->EyeBox().center(), 7, ColorAccent, 40));
  // Nothing is modified yet, so the place of the dot must be empty; the same spot is checked again
  // below once it is.
  EXPECT_FALSE(ColorNear(image, QPointF(241, 15), 2, ColorAccent, 12));

  Move(t.section, QPointF(150, 15));
  // Turning the effect off changes the eye from dim to accent, the reverse of the two checks
  // above.
  t.section->SetEffectOn(false);
  t.section->SetModified(true);
  image = RenderWidget(t.section);
  EXPECT_ARGB(image, 150, 3, Over(TitleHover, Sentinel));
  EXPECT_ARGB(image, 150, 40, Sentinel);  // the content area is not filled
  EXPECT_TRUE(ColorNear(image, t.section->EyeBox().center(), 7, ColorAccent, 12));
  // Dot left of the reset icon: (250 - 6 - 6, 12) to (244, 18).
  EXPECT_ARGB(image, 241, 15, Over(ColorAccent, Over(TitleHover, Sentinel)));

  Move(t.section, QPointF(280, 15));  // the eye hovered: the header is not filled
  image = RenderWidget(t.section);
  EXPECT_ARGB(image, 150, 3, Sentinel);
}

TEST_F(PanelSection, WithoutIconsNoDotAndTheTitleNeedsMoreThan8Px) {
  struct TCase {
    const char* name;
    TDevelopSectionFlags flags;
    int width;
    bool title;
  };
  // The title runs from 30 to the limit: width - 12 without icons.
  const TCase cases[] = {
      {"room of 24", NoIcons, 66, true},
      {"room of 8", NoIcons, 50, false},
      {"reset takes 22 of it", ResetOnly, 88, true},
      {"reset leaves 8", ResetOnly, 72, false},
  };
  // Room is the width less 12, less 22 with an icon, less the start at 30: 66 gives 24, 50 gives
  // 8, 88 gives 24 and 72 gives 8. Exactly 8 is not enough and the title is left out.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPanelSection section;
    section.resize(c.width, 30);
    section.SetFlags(c.flags);
    section.SetModified(true);
    section.SetTitle("Wide title");
    const QImage image = RenderWidget(&section);
    EXPECT_EQ(ColorNear(image, QPointF(34, 15), 4, ColorText, 100), c.title);
  }
  // No flags are set here, so this also relies on a new section having no icons. The one-letter
  // title keeps its ink far from the probed area, x 246 to 274.
  TPanelSection section;
  section.resize(Width, 30);
  section.SetModified(true);
  section.SetTitle("x");
  const QImage image = RenderWidget(&section);
  EXPECT_FALSE(InkNear(image, QPointF(260, 14), 14));  // no dot, no icon on the right
}

TEST_F(PanelSection, TitleTurnsOnlyAToZIntoCapitals) {
  // "é" stays small: the drawn title equals the one drawn from the prepared text.
  const auto render = [](const QString& title) {
    TPanelSection section;
    section.resize(Width, 30);
    section.SetTitle(title);
    return RenderWidget(&section);
  };
  EXPECT_EQ(render(QStringLiteral("d\u00E9tail")), render(QStringLiteral("D\u00E9TAIL")));
  // Shows that the equality above means something: a capital É would give a visibly different
  // image.
  EXPECT_NE(render(QStringLiteral("d\u00E9tail")), render(QStringLiteral("D\u00C9TAIL")));
}
