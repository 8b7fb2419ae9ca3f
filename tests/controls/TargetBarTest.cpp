/*
 * Tests the bar that shows a target in a box, for its three kinds: selector, locked and label.
 * TBar builds one bar with callbacks that write to a log; the tests send it presses and moves and
 * compare rects, log, hint, cursor and pixels for each kind. The kind given to Setup decides the
 * behaviour: a selector has a working box and plus button, while the other two stretch the box
 * over the button's place and fire nothing.
 */
#include "controls/TargetBar.h"

#include "core/ThemeTokens.h"
#include "photodata/MarkTypes.h"
#include "tests/support/WidgetKit.h"

namespace {

class TargetBar : public TWidgetTest {};

constexpr int Width = 300;  // plus button 266 to 292, y 8 to 34

struct TBar {
  TTestForm form;
  TTargetBar* bar = new TTargetBar(&form);
  QStringList log;

  explicit TBar(TTargetKind kind = tkSelector, bool mask = false) {
    // The offset of 50 and 60 makes the bar's coordinates differ from the form's, so
    // BoxAbsoluteRect can't pass by returning the plain box.
    bar->setGeometry(50, 60, Width, bar->height());
    bar->show();
    bar->Setup(kind, "Whole photo", mask);
    bar->SetHints("locked hint", "new hint");
    bar->OnOpen = [this](TTargetBar*) { log.append("open"); };
    bar->OnNew = [this](TTargetBar*) { log.append("new"); };
  }
};

}  // namespace

TEST_F(TargetBar, BoxAndPlusButtonGeometry) {
  struct TCase {
    const char* name;
    TTargetKind kind;
    bool mask;
    qreal left, right;
  };
  // In a width of 300 with margins of 8, a selector's box ends at 258, 8 before the plus button.
  // The other kinds run to 292. The stripe of a mask pushes the left edge from 8 to 11.
  const TCase cases[] = {
      {"selector", tkSelector, false, 8, 258},
      {"selector of a mask, beside the stripe", tkSelector, true, 11, 258},
      {"locked", tkLocked, false, 8, 292},
      {"label", tkLabel, false, 8, 292},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBar t(c.kind, c.mask);
    EXPECT_EQ(t.bar->height(), 42);
    EXPECT_RECTF(t.bar->BoxRect(), c.left, 8, c.right, 34);
    // The rect is the same for each kind, even where no button is shown, so a caller has to look
    // at the kind too.
    EXPECT_RECTF(t.bar->PlusRect(), 266, 8, 292, 34);
    EXPECT_RECTF(t.bar->BoxAbsoluteRect(), 50 + c.left, 68, 50 + c.right, 94);
  }
}

TEST_F(TargetBar, OnlyASelectorFiresAndOnlyOnTheLeftButton) {
  struct TCase {
    const char* name;
    TTargetKind kind;
    QPointF point;
    Qt::MouseButton button;
    QStringList log;
  };
  // The points follow from the rects above: x 100 is in the box, 279 in the plus button, 262 in
  // the gap from 258 to 266, and y 4 is above the top edge at 8. An empty log means that neither
  // callback ran.
  const TCase cases[] = {
      {"selector box", tkSelector, {100, 20}, Qt::LeftButton, {"open"}},
      {"selector plus", tkSelector, {279, 20}, Qt::LeftButton, {"new"}},
      {"selector gap", tkSelector, {262, 20}, Qt::LeftButton, {}},
      {"selector above the box", tkSelector, {100, 4}, Qt::LeftButton, {}},
      {"selector right button", tkSelector, {100, 20}, Qt::RightButton, {}},
      {"locked box", tkLocked, {100, 20}, Qt::LeftButton, {}},
      {"locked plus place", tkLocked, {279, 20}, Qt::LeftButton, {}},
      {"label", tkLabel, {100, 20}, Qt::LeftButton, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBar t(c.kind);
    Press(t.bar, c.point, c.button);
    EXPECT_EQ(t.log, c.log);
  }
}

TEST_F(TargetBar, HoverSetsHintAndCursorAndSetupKeepsIt) {
  struct TCase {
    const char* name;
    TTargetKind kind;
    QPointF point;
    // 0 stands for nothing, 1 for the box and 2 for the plus button.
    int hover;
    QString hint;
    Qt::CursorShape cursor;
  };
  // The hand cursor marks what a press would act on, so just the selector's two parts get it. A
  // hint appears on the selector's plus button and on the locked box.
  const TCase cases[] = {
      {"selector box", tkSelector, {100, 20}, 1, "", Qt::PointingHandCursor},
      {"selector plus", tkSelector, {279, 20}, 2, "new hint", Qt::PointingHandCursor},
      {"selector outside", tkSelector, {4, 20}, 0, "", Qt::ArrowCursor},
      {"locked box", tkLocked, {100, 20}, 1, "locked hint", Qt::ArrowCursor},
      {"locked plus place is its box", tkLocked, {279, 20}, 1, "locked hint", Qt::ArrowCursor},
      {"label", tkLabel, {100, 20}, 1, "", Qt::ArrowCursor},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBar t(c.kind);
    Move(t.bar, c.point);
    EXPECT_EQ(t.bar->Hover(), c.hover);
    EXPECT_EQ(t.bar->toolTip(), c.hint);
    EXPECT_EQ(t.bar->cursor().shape(), c.cursor);
  }
  TBar t;
  Move(t.bar, QPointF(100, 20));
  // The pointer rests on the box while the kind changes. No move follows, so Setup itself has to
  // keep the hover and choose the cursor for the new kind.
  t.bar->Setup(tkLocked, "Whole photo", false);
  EXPECT_EQ(t.bar->Hover(), 1);
  EXPECT_EQ(t.bar->cursor().shape(), Qt::ArrowCursor);
  Leave(t.bar);
  EXPECT_EQ(t.bar->Hover(), 0);
}

TEST_F(TargetBar, PaintsStripeBoxesAndPlusButton) {
  {
    TBar t(tkSelector, true);
    QImage image = RenderWidget(t.bar);
    // The stripe covers x 1 and has ended by x 5; its colour returns inside the box near x 27.
    EXPECT_ARGB(image, 1, 20, MarkColorValues[mcAzure]);
    EXPECT_ARGB(image, 5, 20, BarBackground);
    EXPECT_ARGB(image, 150, 41, ColorBorder);
    EXPECT_ARGB(image, 150, 10, ColorControl);
    EXPECT_ARGB(image, 270, 10, ColorControl);
    EXPECT_TRUE(ColorNear(image, QPointF(27, 21), 6, MarkColorValues[mcAzure], 30));
    EXPECT_TRUE(ColorNear(image, QPointF(279, 21), 1, ColorText, 20));
    // Hover lights one part at a time: first the button with a plain box, then the reverse.
    Move(t.bar, QPointF(279, 20));
    image = RenderWidget(t.bar);
    EXPECT_ARGB(image, 270, 10, ColorControlHi);
    EXPECT_ARGB(image, 150, 10, ColorControl);
    Move(t.bar, QPointF(150, 20));
    image = RenderWidget(t.bar);
    EXPECT_ARGB(image, 150, 10, ColorControlHi);
    EXPECT_ARGB(image, 270, 10, ColorControl);
  }
  {
    TBar t(tkLocked);
    const QImage image = RenderWidget(t.bar);
    EXPECT_ARGB(image, 1, 20, BarBackground);
    EXPECT_ARGB(image, 150, 10, ColorWindow);
    // The locked box ends at 292, so this is bar background again.
    EXPECT_ARGB(image, 293, 20, BarBackground);
    EXPECT_TRUE(ColorNear(image, QPointF(277, 21), 5, ColorTextDim, 30));  // padlock
  }
  {
    TBar t(tkLabel);
    const QImage image = RenderWidget(t.bar);
    // A label paints no box, so the spot that is filled in the other kinds shows the bar itself.
    EXPECT_ARGB(image, 150, 10, BarBackground);
    EXPECT_TRUE(InkNear(image, QPointF(16, 21), 6, BarBackground));  // text from 10
    EXPECT_FALSE(InkNear(image, QPointF(5, 21), 2, BarBackground));
  }
}

TEST_F(TargetBar, TextNeedsMoreThan8Px) {
  // In a locked box the text runs from box left + 30 to box right - 26: width - 72.
  for (const auto& [width, drawn] : {std::pair{92, true}, std::pair{80, false}}) {
    SCOPED_TRACE(width);
    TBar t(tkLocked);
    t.bar->resize(width, 42);
    t.bar->Setup(tkLocked, "MMMMMMMM", false);
    const QImage image = RenderWidget(t.bar);
    EXPECT_EQ(ColorNear(image, QPointF(42, 21), 4, ColorTextDim, 60), drawn);
  }
}
