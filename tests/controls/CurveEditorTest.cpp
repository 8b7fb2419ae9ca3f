/*
 * Tests a curve editor widget by feeding it mouse and key events and comparing the points, the
 * selection and the order of its callbacks. TLogged turns each callback into a short string: a
 * drag reads as begin, changes and end, while a removal or a key nudge is a single step outside
 * that bracket. Px gives the pixel of a curve position at the default size, so the tests can aim
 * at points by their curve values. The later tests cover focus, the value label and painting.
 */
#include "controls/CurveEditor.h"

#include <cmath>

#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class CurveEditor : public TWidgetTest {};

// At the default size the plot runs from (8, 8) to (268, 224): x = 8 + 260 X, y = 224 - 216 Y.
QPointF Px(double x, double y) {
  // Y runs upward in the curve and downward in pixels, hence the subtraction: Px(0.25, 0.25) is
  // (73, 170). The formula is written out here and does not call PointToPixel, so an error there
  // shows up as a missed point.
  return QPointF(8 + 260 * x, 224 - 216 * y);
}

// Index 1 is the one interior point, at pixel (138, 116); the end points follow different rules
// for removal.
TCurve Three() {
  return {Pt(0, 0), Pt(0.5, 0.5), Pt(1, 1)};
}

// The form is the editor's parent and deletes it. The callbacks hold this, so the object must not
// be moved.
struct TLogged {
  TTestForm form;
  TCurveEditor* editor = new TCurveEditor(&form);
  QStringList events;

  explicit TLogged(const TCurve& points = Three()) {
    editor->show();
    editor->SetPoints(points);
    editor->OnBeginDrag = [this] { events.append("begin"); };
    // The point count in the text shows that an insertion has already taken place when the first
    // change is reported.
    editor->OnChange = [this] { events.append(QStringLiteral("change %1").arg(Count())); };
    editor->OnEndDrag = [this] { events.append("end"); };
    editor->OnStep = [this](TCurveStepKind kind) {
      events.append(kind == csRemove ? "remove" : "nudge");
    };
  }
  int Count() const { return int(editor->Points().size()); }
  // Selects a point by clicking it, then forgets the events.
  void Select(int index) {
    // The reference is used up before the click is sent, so it does not matter if the click alters
    // the point list.
    const TCurvePoint& p = editor->Points()[size_t(index)];
    Click(editor, Px(p.X, p.Y));
    events.clear();
  }
};

void ExpectPoint(const TCurvePoint& point, double x, double y) {
  EXPECT_NEAR(point.X, x, 1e-9);
  EXPECT_NEAR(point.Y, y, 1e-9);
}

}  // namespace

TEST_F(CurveEditor, StartsWithTheIdentityAndKeepsAtLeastTwoPoints) {
  TLogged t;
  // The plot of 260 x 216 plus 8 px on each side.
  EXPECT_EQ(t.editor->size(), QSize(276, 232));
  EXPECT_EQ(TCurveEditor().Points().size(), 2u);
  EXPECT_EQ(t.editor->focusPolicy(), Qt::StrongFocus);
  t.Select(1);
  // Fewer than two points give the identity. Index 1 exists there too, so the selection made above
  // survives.
  t.editor->SetPoints({Pt(0.3, 0.7)});
  EXPECT_EQ(t.Count(), 2) << "one point shows the identity";
  ExpectPoint(t.editor->Points()[1], 1, 1);
  EXPECT_EQ(t.editor->Selected(), 1);
  t.editor->SetPoints({Pt(0, 0), Pt(0.2, 0.3), Pt(0.4, 0.5), Pt(0.6, 0.7), Pt(1, 1)});
  t.Select(4);
  // Index 4 has no counterpart among three points, so the selection is dropped and not moved to a
  // neighbour.
  t.editor->SetPoints(Three());
  EXPECT_EQ(t.editor->Selected(), -1) << "beyond the last point";
  // Select cleared its own events, so an empty list shows that SetPoints reports nothing.
  EXPECT_TRUE(t.events.isEmpty());
}

TEST_F(CurveEditor, MapsPointsAndPixels) {
  TCurveEditor editor;
  EXPECT_EQ(editor.Plot(), QRectF(8, 8, 260, 216));
  struct TCase {
    TCurvePoint point;
    QPointF pixel;
  };
  // For (0.5, 0.25) the pixel is 8 + 130 = 138 across and 224 - 54 = 170 down; both directions of
  // the mapping must agree.
  for (const TCase& c :
       {TCase{Pt(0, 0), {8, 224}}, TCase{Pt(1, 1), {268, 8}}, TCase{Pt(0.5, 0.25), {138, 170}}}) {
    EXPECT_EQ(editor.PointToPixel(c.point), c.pixel);
    ExpectPoint(editor.PixelToPoint(c.pixel), c.point.X, c.point.Y);
  }
  // Positions outside the plot clamp to the unit square, so a drag past the border still yields
  // valid values.
  ExpectPoint(editor.PixelToPoint(QPointF(-20, 300)), 0, 0);
  ExpectPoint(editor.PixelToPoint(QPointF(400, -5)), 1, 1);
}

TEST_F(CurveEditor, PointAtTakesTheNearestWithinNinePixelsAndTheLaterOnATie) {
  // Points 1 and 2 lie at (73, 116) and (81.125, 116), both exact in binary.
  TCurveEditor editor;
  editor.SetPoints({Pt(0, 0), Pt(0.25, 0.5), Pt(0.28125, 0.5), Pt(1, 1)});
  struct TCase {
    QPointF at;
    int index;
  };
  // 77.0625 is 4.0625 px from both points, and the tie goes to the later index. At 76 the
  // distances are 3 and 5.125, so point 1 wins. Exactly 9 px still counts, as (73, 125) shows, and
  // 9.01 does not.
  const TCase cases[] = {
      {{77.0625, 116}, 2}, {{76, 116}, 1}, {{73, 125}, 1},  {{73, 125.01}, -1},
      {{8, 224}, 0},       {{268, 8}, 3},  {{140, 40}, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(editor.PointAt(c.at), c.index) << c.at.x() << "," << c.at.y();
}

TEST_F(CurveEditor, MouseSequences) {
  // Sixteen points fill the curve. The click at x = 140 maps to 0.508, about 0.026 from the
  // nearest point, so the count refuses it and not the minimum distance in x.
  TCurve sixteen;
  for (int i = 0; i < 16; ++i)
    sixteen.push_back(Pt(i / 15.0, i / 15.0));
  struct TCase {
    const char* name;
    TCurve points;
    std::function<void(TCurveEditor*)> act;
    int count;
    int selected;
    QStringList events;
  };
  // A click at (73, 20) maps to X = 0.25 and becomes index 1. The click at (140, 200) lies 0.008
  // in X from the middle point but 84 px below it, too far to grab and too close in X to insert.
  // In a double click the first press grabs the point, giving begin and end, and the second
  // removes it.
  const TCase cases[] = {
      {"a click far above the curve inserts on it",
       Three(),
       [](TCurveEditor* e) { Click(e, QPointF(73, 20)); },
       4,
       1,
       {"begin", "change 4", "end"}},
      {"a full curve refuses",
       sixteen,
       [](TCurveEditor* e) { Click(e, QPointF(140, 30)); },
       16,
       -1,
       {}},
      {"within 0.01 in x and farther than 9 px refuses",
       Three(),
       [](TCurveEditor* e) { Click(e, QPointF(140, 200)); },
       3,
       -1,
       {}},
      {"a click on a point grabs it",
       Three(),
       [](TCurveEditor* e) { Click(e, Px(0.5, 0.5) + QPointF(3, 3)); },
       3,
       1,
       {"begin", "end"}},
      {"every drag move changes, even in place",
       Three(),
       [](TCurveEditor* e) { Drag(e, Px(0.5, 0.5), Px(0.5, 0.5), Qt::LeftButton, 3); },
       3,
       1,
       {"begin", "change 3", "change 3", "change 3", "end"}},
      {"a right click removes an interior point",
       Three(),
       [](TCurveEditor* e) { Click(e, Px(0.5, 0.5), Qt::RightButton); },
       2,
       -1,
       {"remove"}},
      {"a right click on an end point does nothing",
       Three(),
       [](TCurveEditor* e) { Click(e, Px(1, 1), Qt::RightButton); },
       3,
       -1,
       {}},
      {"a right click on empty space does nothing",
       Three(),
       [](TCurveEditor* e) { Click(e, QPointF(73, 20), Qt::RightButton); },
       3,
       -1,
       {}},
      {"a double click removes an interior point after grabbing it",
       Three(),
       [](TCurveEditor* e) { DoubleClick(e, Px(0.5, 0.5)); },
       2,
       -1,
       {"begin", "end", "remove"}},
      {"a double click on an end point only grabs it",
       Three(),
       [](TCurveEditor* e) { DoubleClick(e, Px(0, 0)); },
       3,
       0,
       {"begin", "end"}},
      {"the middle button does nothing",
       Three(),
       [](TCurveEditor* e) { Click(e, QPointF(73, 20), Qt::MiddleButton); },
       3,
       -1,
       {}},
      {"any button's release ends the drag",
       Three(),
       [](TCurveEditor* e) {
         Press(e, Px(0.5, 0.5));
         // The drag began with the left button, yet the right button's release ends it. The move
         // that follows must then log no change.
         Release(e, Px(0.5, 0.5), Qt::RightButton);
         Move(e, Px(0.7, 0.2));
       },
       3,
       1,
       {"begin", "end"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh editor for each case, so no selection or drag carries over.
    TLogged t(c.points);
    c.act(t.editor);
    EXPECT_EQ(t.Count(), c.count);
    EXPECT_EQ(t.editor->Selected(), c.selected);
    EXPECT_EQ(t.events, c.events);
    EXPECT_FALSE(t.editor->Dragging());
  }
}

TEST_F(CurveEditor, AnInsertedPointFollowsThePointerFromThePress) {
  TLogged t;
  // The press maps to X = 0.25 and the new point takes the curve's own height there, 0.25, not the
  // pointer's. The vertical distance to the pointer is kept for the rest of the drag.
  Press(t.editor, QPointF(73, 20));
  ExpectPoint(t.editor->Points()[1], 0.25, 0.25);
  Move(t.editor, QPointF(83, 10), Qt::LeftButton);
  // Grabbed 150 px below the pointer, at (73, 170).
  ExpectPoint(t.editor->Points()[1], 75.0 / 260, 64.0 / 216);
  // Far outside the plot, X stops MinCurveGap before the neighbour at 0.5, which keeps the points
  // in order, and Y clamps to 1.
  Move(t.editor, QPointF(500, -500), Qt::LeftButton);
  ExpectPoint(t.editor->Points()[1], 0.5 - MinCurveGap, 1);
  Release(t.editor, QPointF(500, 500));
  EXPECT_EQ(t.events.last(), "end");
}

TEST_F(CurveEditor, KeysNudgeAndRemoveTheSelectedPoint) {
  // One step of the 0 to 255 scale that the label shows; Shift multiplies it by ten.
  constexpr double Step = 1.0 / 255;
  struct TCase {
    const char* name;
    int select;  // -1: none
    int key;
    Qt::KeyboardModifiers modifiers;
    bool consumed;
    int count;
    QStringList events;
    TCurvePoint point;  // the selected point afterwards, when one stays
  };
  // Consumed and changed are separate results. Left at X = 0 is consumed and reports a nudge
  // without moving, Delete on an end point is consumed and reports nothing, and a key without a
  // selection is passed on.
  const TCase cases[] = {
      {"left on the first point at 0 stays and still nudges",
       0,
       Qt::Key_Left,
       Qt::NoModifier,
       true,
       3,
       {"nudge"},
       Pt(0, 0)},
      {"right", 1, Qt::Key_Right, Qt::NoModifier, true, 3, {"nudge"}, Pt(0.5 + Step, 0.5)},
      {"down", 1, Qt::Key_Down, Qt::NoModifier, true, 3, {"nudge"}, Pt(0.5, 0.5 - Step)},
      {"shift up moves 10/255",
       1,
       Qt::Key_Up,
       Qt::ShiftModifier,
       true,
       3,
       {"nudge"},
       Pt(0.5, 0.5 + 10 * Step)},
      {"the last point moves down too",
       2,
       Qt::Key_Down,
       Qt::NoModifier,
       true,
       3,
       {"nudge"},
       Pt(1, 1 - Step)},
      {"delete removes an interior point",
       1,
       Qt::Key_Delete,
       Qt::NoModifier,
       true,
       2,
       {"remove"},
       {}},
      {"backspace too", 1, Qt::Key_Backspace, Qt::NoModifier, true, 2, {"remove"}, {}},
      {"delete on an end point is consumed and does nothing",
       2,
       Qt::Key_Delete,
       Qt::NoModifier,
       true,
       3,
       {},
       Pt(1, 1)},
      {"no selection, no keys", -1, Qt::Key_Left, Qt::NoModifier, false, 3, {}, {}},
      {"other keys are left alone", 1, Qt::Key_A, Qt::NoModifier, false, 3, {}, Pt(0.5, 0.5)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLogged t;
    if (c.select >= 0) t.Select(c.select);
    EXPECT_EQ(Key(t.editor, c.key, c.modifiers), c.consumed);
    EXPECT_EQ(t.Count(), c.count);
    EXPECT_EQ(t.events, c.events);
    // Starting from three points, a count of two means a removal, which must clear the selection.
    if (c.count == 2) {
      EXPECT_EQ(t.editor->Selected(), -1);
    }
    // The removal cases and the one without a selection end here, so their empty point is not
    // compared.
    if (t.editor->Selected() >= 0)
      ExpectPoint(t.editor->Points()[size_t(t.editor->Selected())], c.point.X, c.point.Y);
  }
}

TEST_F(CurveEditor, KeysWaitForTheDragToEnd) {
  TLogged t;
  t.Select(1);
  // The press starts a drag on the selected point. Until the release, keys are neither consumed
  // nor reported, so a point cannot vanish while the pointer holds it.
  Press(t.editor, Px(0.5, 0.5));
  t.events.clear();
  EXPECT_FALSE(Key(t.editor, Qt::Key_Delete));
  EXPECT_FALSE(Key(t.editor, Qt::Key_Up));
  EXPECT_TRUE(t.events.isEmpty());
  Release(t.editor, Px(0.5, 0.5));
  EXPECT_TRUE(Key(t.editor, Qt::Key_Up));
}

TEST_F(CurveEditor, APressTakesTheFocusSoKeysReachIt) {
  TLogged t;
  EXPECT_FALSE(t.editor->hasFocus());
  RoutedClick(t.editor, Px(0.5, 0.5).toPoint());
  EXPECT_TRUE(t.editor->hasFocus());
  // Drops the begin and end of the click, which also selected the middle point and so gave Delete
  // something to remove.
  t.events.clear();
  RoutedKey(t.editor, Qt::Key_Delete);
  EXPECT_EQ(t.events, QStringList({"remove"}));
}

TEST_F(CurveEditor, LabelShowsTheDraggedElseHoveredElseSelectedPoint) {
  // The middle point lies off the diagonal, so swapped X and Y would show: 0.5 x 255 = 127.5 and
  // 0.25 x 255 = 63.75.
  TLogged t({Pt(0, 0), Pt(0.5, 0.25), Pt(1, 1)});
  EXPECT_EQ(t.editor->LabelText(), "");
  t.Select(1);
  EXPECT_EQ(t.editor->LabelText(), "128 → 64") << "127.5 rounds to the even 128";
  // A move without a button only hovers; the hovered point's values replace those of the selected
  // one until the pointer leaves.
  Move(t.editor, Px(1, 1));
  EXPECT_EQ(t.editor->LabelText(), "255 → 255");
  Leave(t.editor);
  EXPECT_EQ(t.editor->Hover(), -1);
  EXPECT_EQ(t.editor->LabelText(), "128 → 64");
  Press(t.editor, Px(0, 0));
  // 54 px of the 216 px plot height is 0.25, which reads as 64. Point 1 is still the one selected
  // before, so the label must come from the drag.
  Move(t.editor, Px(0, 0) + QPointF(0, -54), Qt::LeftButton);
  EXPECT_EQ(t.editor->LabelText(), "0 → 64");
}

TEST_F(CurveEditor, PaintsPointsByStateAndHalfOpacityWhenDisabled) {
  TLogged t({Pt(0, 0), Pt(0.25, 0.25), Pt(0.5, 0.5), Pt(1, 1)});
  t.editor->SetLineColor(0xFFFF0000);
  // Point 1 ends up selected, point 2 hovered and the end points plain, which puts three states
  // into one image.
  t.Select(1);
  Move(t.editor, Px(0.5, 0.5));
  QImage image = RenderWidget(t.editor);
  EXPECT_ARGB(image, 40, 40, 0xFF262626);
  EXPECT_ARGB(image, 0, 100, ColorBorder);
  EXPECT_ARGB(image, Px(0.25, 0.25).x(), Px(0.25, 0.25).y(), ColorAccent);
  EXPECT_ARGB(image, Px(0.5, 0.5).x(), Px(0.5, 0.5).y(), ColorAccentHover);
  // 4.5 px from the centre is where the ring lies, in the brand colour for the selected point and
  // in the line colour for a plain one.
  EXPECT_TRUE(ColorNear(image, Px(0.25, 0.25) + QPointF(4.5, 0), 1, ColorBrand, 30));
  EXPECT_ARGB(image, Px(1, 1).x() - 0.5, Px(1, 1).y(), 0xFF262626) << "a plain point's fill";
  EXPECT_TRUE(ColorNear(image, Px(1, 1) - QPointF(4.5, 0), 1, 0xFFFF0000, 30));
  EXPECT_TRUE(ColorNear(image, Px(0.75, CurveValueAt(t.editor->Points(), 0.75)), 1, 0xFFFF0000, 30))
      << "the curve";

  t.editor->setEnabled(false);
  image = RenderWidget(t.editor);
  // The plot colour at half opacity, laid over the Sentinel colour.
  EXPECT_ARGB(image, 40, 40, Over(Faded(0xFF262626, 0.5), Sentinel));
  // The label keeps the full opacity: its strokes reach the text colour.
  EXPECT_TRUE(ColorNear(image, QPointF(24, 19), 10, ColorTextDim, 12));
}
