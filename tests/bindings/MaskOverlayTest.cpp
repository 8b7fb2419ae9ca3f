/*
 * Presses, moves and hovers on a viewer's overlay hook and checks the masks, handles and cursors
 * that come of it. Show builds the viewer, a new session and the binding between them; a test then
 * picks a target, a tool and a mode, calls the hook at points that At works out, and reads the
 * stored list back. The viewer pointer is null until Show has run, so neither At nor the hook can
 * be used before it. Sizes are fixed so that a drag of 30 control units covers 40 source pixels,
 * and the expected values are built on that ratio.
 */
#include <QApplication>
#include <QTest>
#include <cmath>
#include <numbers>

#include "bindings/MaskBinding.h"
#include "core/ThemeTokens.h"
#include "engine/ColorGrade.h"
#include "engine/ColorMath.h"
#include "engine/Geometry.h"
#include "engine/MasksJson.h"
#include "tests/bindings/MaskKit.h"

namespace {

constexpr int PhotoW = 600;
constexpr int PhotoH = 400;
// The viewer shows the photo fitted at three quarters of its native pixels.
constexpr int ViewW = 450;
// Both sides are three quarters of the photo's, so the fit leaves no margin and one control unit
// is 1 / 0.75 source pixels in either direction.
constexpr int ViewH = 300;

class MaskOverlay : public MaskBindingTest {
 protected:
  // A binding on a viewer of the picture (a flat half-size one by default) with a new session
  // of the state.
  TMaskBinding& Show(IEditState state = nullptr, ILinearImage picture = nullptr) {
    // The default picture has half the native pixels, so a position worked out in image pixels
    // instead of native ones would be off by a factor of two.
    fViewer = ShowViewer(picture ? picture : FlatPicture(PhotoW / 2, PhotoH / 2, PhotoW, PhotoH),
                         ViewW, ViewH);
    TMaskBinding& binding = Bind(NewSession(std::move(state)));
    binding.SetViewer(fViewer);
    Panel()->SetTab(dtMasks);
    binding.UpdateOverlay();
    Events().clear();
    return binding;
  }
  // The control point of a point given in fractions of the native size.
  QPointF At(double fx, double fy) const {
    return fViewer->PictureToLocal(fx * PhotoW, fy * PhotoH);
  }
  const TImageViewer::TOverlayMouseEvent& Hook() const { return fViewer->OnOverlayMouse; }
  // A press at p, moves to p + each offset, the release at the last.
  bool Drag(QPointF p, std::initializer_list<QPointF> offsets) {
    // The answer is the press's own. Moves and release follow even after a refused press, and
    // without offsets the release falls on the press, which makes the gesture a click.
    const bool taken = Down(Hook(), p);
    QPointF last = p;
    for (QPointF offset : offsets)
      MoveTo(Hook(), last = p + offset);
    Up(Hook(), last);
    return taken;
  }
  bool Click(QPointF p) { return Drag(p, {}); }
  // The stored component of a mask.
  TMaskComponent Comp(int maskIndex, int comp) const {
    // An index out of range gives a default component, so a failing test goes on to its other
    // checks instead of reading past the end.
    const TMasks masks = StoredMasks();
    EXPECT_LT(size_t(maskIndex), masks.size());
    if (size_t(maskIndex) >= masks.size() ||
        size_t(comp) >= masks[size_t(maskIndex)].Components.size())
      return {};
    return masks[size_t(maskIndex)].Components[size_t(comp)];
  }

  TImageViewer* fViewer = nullptr;
};

TMask MaskOf(int id, std::initializer_list<TMaskComponent> components) {
  // NewMask takes a single component, so the assignment below replaces it with the whole list, the
  // first one included. The list must not be empty, as its first element is read here.
  TMask mask = NewMask(id, *components.begin());
  mask.Components.assign(components.begin(), components.end());
  return mask;
}

}  // namespace

TEST_F(MaskOverlay, AClickOrADragWithAGradientToolMakesANewMaskAndDisarmsTheTool) {
  // The offset (150, 90) is 200 by 120 source pixels. A click puts the gradient's end a quarter of
  // the height below the press and gives an ellipse radii of 0.15; a radial drag of 2 units still
  // counts as a click. At 4 units the drag counts, and its vertical radius of 0 is raised to
  // 0.005. Both radii are fractions of the photo's width, so 60 units down give 80 / 600.
  const struct {
    const char* name;
    int tool;
    QPointF offset;  // of the release from the press, control units; none for a click
    double x2, y2, rx, ry;
  } rows[] = {
      {"linear click", ToolLinear, {}, 0.5, 0.55, 0, 0},
      {"linear drag", ToolLinear, {150, 90}, 0.5 + 200.0 / PhotoW, 0.3 + 120.0 / PhotoH, 0, 0},
      {"radial click", ToolRadial, {}, 0, 0, 0.15, 0.15},
      {"radial drag of 2", ToolRadial, {2, 0}, 0, 0, 0.15, 0.15},
      {"radial drag of 4", ToolRadial, {4, 0}, 0, 0, 4 / 0.75 / PhotoW, 0.005},
      {"radial drag", ToolRadial, {30, 60}, 0, 0, 40.0 / PhotoW, 80.0 / PhotoW},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMaskBinding& binding = Show();
    PickChip(binding.Tools(), row.tool);
    Panel()->SetTab(dtMasks);
    if (row.offset.isNull())
      EXPECT_TRUE(Click(At(0.5, 0.3)));
    else
      EXPECT_TRUE(Drag(At(0.5, 0.3), {row.offset / 2, row.offset}));
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), "New mask");
    EXPECT_EQ(LastFocus(), "masks/list");
    const TMaskComponent c = Comp(0, 0);
    EXPECT_EQ(c.Kind, row.tool == ToolLinear ? mkLinear : mkRadial);
    EXPECT_NEAR(c.X1, 0.5, 1e-5);
    EXPECT_NEAR(c.Y1, 0.3, 1e-5);
    if (row.tool == ToolLinear) {
      EXPECT_NEAR(c.X2, row.x2, 1e-5);
      EXPECT_NEAR(c.Y2, row.y2, 1e-5);
    } else {
      EXPECT_NEAR(c.RX, row.rx, 1e-5);
      EXPECT_NEAR(c.RY, row.ry, 1e-5);
      EXPECT_EQ(c.Feather, 0.5);
    }
    EXPECT_EQ(binding.Armed(), -1);
    EXPECT_EQ(binding.Mode(), int(TMaskBinding::ModeNew));
    EXPECT_EQ(Panel()->Target(), "m1");
    EXPECT_EQ(binding.List()->Selected(), 0);
    EXPECT_EQ(Events().mid(Events().size() - 2), QStringList({"edited", "look"}));
  }
}

TEST_F(MaskOverlay, ANewComponentJoinsTheSelectedMaskInAnAddingModeUnlessItIsFull) {
  TMask full = NewMask(1, Linear());
  full.Components.assign(MaxComponents, Linear());
  // A mask with MaxComponents can't take another, so the press in Subtract starts a new mask,
  // whose first component gets Add instead of the picked operation. With MaxMasks in the list the
  // New mode has no room either, and the press is refused.
  const struct {
    const char* name;
    TMasks masks;
    int mode;
    bool taken;
    int maskCount;
    int comps;  // of the mask the press went to, the last one listed
    const char* label;
    TMaskOp op;
  } rows[] = {
      {"add", {NewMask(1, Linear())}, TMaskBinding::ModeAdd, true, 1, 2, "Add to mask", moAdd},
      {"intersect",
       {NewMask(1, Linear())},
       TMaskBinding::ModeIntersect,
       true,
       1,
       2,
       "Add to mask",
       moIntersect},
      {"new", {NewMask(1, Linear())}, TMaskBinding::ModeNew, true, 2, 1, "New mask", moAdd},
      {"full mask", {full}, TMaskBinding::ModeSubtract, true, 2, 1, "New mask", moAdd},
      {"32 masks", ManyMasks(MaxMasks), TMaskBinding::ModeNew, false, MaxMasks, 1, "", moAdd},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMaskBinding& binding = Show(MasksState(row.masks));
    Panel()->SetTarget("m1");
    PickChip(binding.Tools(), ToolRadial);
    PickChip(binding.Modes(), row.mode);
    EXPECT_EQ(Click(At(0.6, 0.6)), row.taken);
    const TMasks masks = StoredMasks();
    ASSERT_EQ(int(masks.size()), row.maskCount);
    if (!row.taken) {
      EXPECT_EQ(StepCount(), 0);
      EXPECT_EQ(binding.Armed(), ToolRadial);  // the tool and the mode stay
      EXPECT_EQ(binding.Mode(), row.mode);
      // A pick takes its press all the same.
      PickChip(binding.Tools(), ToolLuminosity);
      EXPECT_TRUE(Click(At(0.6, 0.6)));
      EXPECT_EQ(StepCount(), 0);
      EXPECT_EQ(binding.Armed(), ToolLuminosity);
      continue;
    }
    // A grown list means the press made a new mask, which stands last; otherwise the component
    // went into the first mask, the targeted one.
    const TMask& mask = row.maskCount > int(row.masks.size()) ? masks.back() : masks.front();
    ASSERT_EQ(int(mask.Components.size()), row.comps);
    EXPECT_EQ(mask.Components.back().Kind, mkRadial);
    EXPECT_EQ(mask.Components.back().Op, row.op);
    EXPECT_EQ(LastLabel(), row.label);
    EXPECT_EQ(Panel()->Target(), MaskTargetKey(mask.Id));
    EXPECT_EQ(binding.CompIndex(), row.comps - 1);
    EXPECT_EQ(binding.Mode(), int(TMaskBinding::ModeNew));
  }
}

TEST_F(MaskOverlay, HandleDragsReshapeTheSelectedMasksGradients) {
  // A linear gradient down from (120, 80) to (120, 240) and an ellipse around (360, 200) turned by
  // 90 degrees, its first radius (60) pointing down and its second (30) to the left.
  const TMaskComponent line = NewLinearComponent(0.2, 0.2, 0.2, 0.6, moAdd);
  TMaskComponent ellipse = NewRadialComponent(0.6, 0.5, 0.1, 0.05, moAdd);
  ellipse.Angle = 90;
  const IEditState state = MasksState({MaskOf(1, {line, ellipse})});
  const double toSource = 1 / 0.75;
  const struct {
    const char* name;
    QPointF handle;  // source pixels
    QPointF move;    // control units
    int comp;
    TMaskComponent expected;
  } rows[] = {
      {"full-effect end",
       {120, 80},
       {30, 0},
       0,
       NewLinearComponent((120 + 30 * toSource) / PhotoW, 0.2, 0.2, 0.6, moAdd)},
      {"midpoint",
       {120, 160},
       {15, -15},
       0,
       NewLinearComponent(0.2 + 20.0 / PhotoW, 0.2 - 20.0 / PhotoH, 0.2 + 20.0 / PhotoW,
                          0.6 - 20.0 / PhotoH, moAdd)},
      {"centre",
       {360, 200},
       {15, 30},
       1,
       [&] {
         TMaskComponent c = ellipse;
         // The move of (15, 30) units is (20, 40) source pixels, divided by the photo's width and
         // height in turn.
         c.X1 += 20.0 / PhotoW;
         c.Y1 += 40.0 / PhotoH;
         return c;
       }()},
      // The second radius lies across the turned ellipse: it follows the horizontal distance.
      {"second radius",
       {330, 200},
       {-15, 45},
       1,
       [&] {
         TMaskComponent c = ellipse;
         // The handle ends 50 source pixels to the left of the centre and 60 below it. Only the 50
         // along this radius's own axis counts.
         c.RY = 50.0 / PhotoW;
         return c;
       }()},
      // The first radius also turns the ellipse.
      {"first radius",
       {360, 260},
       {30, 0},
       1,
       [&] {
         TMaskComponent c = ellipse;
         // The handle starts 60 pixels below the centre and moves 40 to the right, so it ends
         // about 72.1 pixels away at an angle of about 56.3 degrees.
         c.RX = std::hypot(40, 60) / PhotoW;
         c.Angle = std::atan2(60, 40) * 180 / std::numbers::pi;
         return c;
       }()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMaskBinding& binding = Show(state);
    Panel()->SetTarget("m1");
    const QPointF press = fViewer->PictureToLocal(row.handle.x(), row.handle.y());
    EXPECT_TRUE(Drag(press, {row.move}));
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), "Mask shape");
    // Component 0 is current after the target is set, so the rows for component 1 show that
    // grabbing a handle selects its component.
    EXPECT_EQ(binding.CompIndex(), row.comp);
    const TMaskComponent c = Comp(0, row.comp);
    for (const auto& [name, field] :
         std::initializer_list<std::pair<const char*, double TMaskComponent::*>>{
             {"X1", &TMaskComponent::X1},
             {"Y1", &TMaskComponent::Y1},
             {"X2", &TMaskComponent::X2},
             {"Y2", &TMaskComponent::Y2},
             {"RX", &TMaskComponent::RX},
             {"RY", &TMaskComponent::RY},
             {"Angle", &TMaskComponent::Angle}})
      EXPECT_NEAR(c.*field, row.expected.*field, 1e-4) << name;
    // The other component is untouched.
    EXPECT_EQ(MasksToJson({MaskOf(1, {Comp(0, 1 - row.comp)})}),
              MasksToJson({MaskOf(1, {row.comp == 0 ? ellipse : line})}));
  }
}

TEST_F(MaskOverlay, OfTwoHandlesOnOneSpotTheCurrentComponentsIsGrabbed) {
  const TMaskComponent line = NewLinearComponent(0.5, 0.2, 0.5, 0.6, moAdd);
  for (const int current : {0, 1}) {
    SCOPED_TRACE(current);
    TMaskBinding& binding = Show(MasksState({MaskOf(1, {line, line})}));
    Panel()->SetTarget("m1");
    PickRow(binding.Comps(), current);
    // Both components are the same line, so their handles coincide. The 30 units down are 40 of
    // 400 pixels and take the grabbed end from 0.2 to 0.3.
    EXPECT_TRUE(Drag(At(0.5, 0.2), {{0, 30}}));
    EXPECT_NEAR(Comp(0, current).Y1, 0.3, 1e-5);
    EXPECT_NEAR(Comp(0, 1 - current).Y1, 0.2, 1e-5);
  }
}

TEST_F(MaskOverlay, TheHoverClaimsHandlesAndArmedToolsAndLeavesTheRestToTheViewer) {
  TMaskBinding& binding =
      Show(MasksState({MaskOf(1, {NewLinearComponent(0.5, 0.2, 0.5, 0.6, moAdd)})}));
  Panel()->SetTarget("m1");
  Qt::CursorShape cursor;
  // A handle is claimed at 9 units from its point and no longer at 11, so the reach ends between
  // the two.
  EXPECT_TRUE(Hover(Hook(), At(0.5, 0.2) + QPointF(9, 0), cursor));
  EXPECT_EQ(cursor, Qt::SizeAllCursor);
  EXPECT_FALSE(Hover(Hook(), At(0.5, 0.2) + QPointF(11, 0), cursor));
  // A press beside every handle is left to the viewer.
  EXPECT_FALSE(Down(Hook(), At(0.1, 0.9)));
  PickChip(binding.Tools(), ToolBrush);
  // An armed tool claims the hover anywhere on the photo, even at the spot whose press was refused
  // a moment ago.
  EXPECT_TRUE(Hover(Hook(), At(0.1, 0.9), cursor));
  EXPECT_EQ(cursor, Qt::CrossCursor);
  // The linear gradient starts at (0.5, 0), so the points below lie right on a handle; the
  // read-only session alone makes hover and press fail.
  binding.SetSession(NewSession(MasksState({NewMask(1, Linear())}), true));
  Panel()->SetTarget("m1");
  EXPECT_FALSE(Hover(Hook(), At(0.5, 0.0), cursor));
  EXPECT_FALSE(Down(Hook(), At(0.5, 0.0)));
  binding.SetSession(nullptr);
  EXPECT_FALSE(Down(Hook(), At(0.5, 0.0)));
}

TEST_F(MaskOverlay, BrushStrokesContinueOneComponentUntilAToolChipIsPicked) {
  TMaskBinding& binding = Show();
  PickChip(binding.Tools(), ToolBrush);
  // The rows are one sequence on one binding, each going on from the last. While the brush stays
  // armed a stroke joins the component begun before, whatever the mode says, so Subtract adds
  // nothing to the list in the second row. After the chip has been picked again the mode decides
  // once more: Subtract adds a component and New makes a second mask. An eraser stroke needs a
  // component to continue and is refused without one.
  const struct {
    const char* name;
    int mode;
    bool rearm;  // the brush chip picked twice first, which ends the continuation
    bool erase;
    bool taken;
    const char* label;
    QStringList comps;  // of the last mask
    int masks;
  } rows[] = {
      {"first stroke", TMaskBinding::ModeNew, false, false, true, "New mask", {"Brush"}, 1},
      {"continued in Subtract",
       TMaskBinding::ModeSubtract,
       false,
       false,
       true,
       "Brush stroke",
       {"Brush"},
       1},
      {"eraser continues", TMaskBinding::ModeNew, false, true, true, "Erase", {"Brush"}, 1},
      {"after the chip in Subtract",
       TMaskBinding::ModeSubtract,
       true,
       false,
       true,
       "Add to mask",
       {"Brush", "Brush - Subtract"},
       1},
      {"eraser without a component", TMaskBinding::ModeNew, true, true, false, "", {}, 1},
      {"after the chip in New", TMaskBinding::ModeNew, true, false, true, "New mask", {"Brush"}, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.rearm) {
      // The first pick disarms the brush and the second arms it again, with the continuation
      // forgotten.
      PickChip(binding.Tools(), ToolBrush);
      PickChip(binding.Tools(), ToolBrush);
    }
    PickChip(binding.Modes(), row.mode);
    if (binding.BrushErase() != row.erase) PickChip(binding.BrushOpts(), 0);
    const int steps = StepCount();
    Panel()->SetTab(dtMasks);
    EXPECT_EQ(Drag(At(0.3, 0.3), {{20, 0}, {40, 0}}), row.taken);
    EXPECT_EQ(binding.Armed(), ToolBrush);
    if (!row.taken) {
      EXPECT_EQ(StepCount(), steps);
      continue;
    }
    EXPECT_EQ(StepCount(), steps + 1);
    EXPECT_EQ(LastLabel(), row.label);
    EXPECT_EQ(int(StoredMasks().size()), row.masks);
    EXPECT_EQ(binding.Comps()->Items(), row.comps);
    EXPECT_EQ(Panel()->Target(), MaskTargetKey(row.masks));
  }
  const TMaskComponent first = Comp(0, 0);
  // The first three rows went into this component. Each stroke holds the press and two moves, and
  // a point takes two numbers, which makes the six below.
  ASSERT_EQ(first.Strokes.size(), 3u);
  EXPECT_TRUE(first.Strokes[2].Erase);
  EXPECT_NEAR(first.Strokes[0].Radius, 0.03, 1e-9);
  EXPECT_NEAR(first.Strokes[0].Feather, 0.5, 1e-9);
  EXPECT_EQ(first.Strokes[0].Points.size(), 6u);
}

TEST_F(MaskOverlay, AStrokeRecordsAPointOnlyAfterTheBrushHasTravelledFarEnough) {
  // Distance counts from the last recorded point, not from the last move. With size 6, moves 3, 6,
  // 9, 12, 15 and 18 record a point, seven with the press; with size 40 only moves 14 and 28 do,
  // which makes three.
  const struct {
    double sizePct;
    int moves;      // one control unit each, to the right
    size_t points;  // recorded, the press's included
  } rows[] = {
      {6, 20, 7},   // radius 13.5 units: a point every 2.025, so every third move
      {40, 40, 3},  // radius 90 units: a point every 13.5, so every fourteenth move
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sizePct);
    TMaskBinding& binding = Show();
    TypeValue(Slider("brushSize"), row.sizePct);
    PickChip(binding.Tools(), ToolBrush);
    const QPointF start = At(0.2, 0.5);
    EXPECT_TRUE(Down(Hook(), start));
    for (int i = 1; i <= row.moves; ++i)
      MoveTo(Hook(), start + QPointF(i, 0));
    Up(Hook(), start + QPointF(row.moves, 0));
    EXPECT_EQ(Comp(0, 0).Strokes[0].Points.size(), 2 * row.points);
    // The size is a diameter in percent, so the radius is half of it as a fraction: 40 gives 0.2.
    EXPECT_NEAR(Comp(0, 0).Strokes[0].Radius, row.sizePct / 200, 1e-9);
  }
}

// Moves write only the growing stroke's numbers; after every one the session must hold the text
// that writing the whole list gives, and the binding the list that reading it gives.
TEST_F(MaskOverlay, EveryBrushMoveLeavesTheTextAndTheListThatWritingAndReadingWholeGive) {
  TBrushStroke stroke = NewBrushStroke(bsTriangle, 0.02, 0.3, false, 0.1, 0.2);
  // Long decimals and a very small number, so that text kept from the old list must agree digit
  // for digit with text written anew.
  stroke.Points.insert(stroke.Points.end(), {0.123456789, 0.7, 1e-7, 0.99999999});
  TMaskComponent brush = NewBrushComponent(stroke, moAdd);
  brush.Strokes.push_back(stroke);
  TMask named = MaskOf(2, {NewRadialComponent(0.5, 0.5, 0.2, 0.1, moAdd)});
  // The quotes need escaping in JSON and the accented letters lie outside ASCII, so a position in
  // the text can't be worked out from the plain name. This mask also follows the growing stroke in
  // the first row.
  named.Name = QStringLiteral("Ciel \"é\"");
  const TMasks before = {MaskOf(1, {brush, Linear()}), named};
  const struct {
    const char* name;
    int mode;
    int mask, comp, stroke;  // where the stroke grows
  } rows[] = {
      {"into the first mask's brush, with the rest of the list after it", TMaskBinding::ModeAdd,
       0, 0, 2},
      {"as a new mask at the end", TMaskBinding::ModeNew, 2, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMaskBinding& binding = Show(MasksState(before));
    Panel()->SetTarget("m1");
    PickChip(binding.Tools(), ToolBrush);
    PickChip(binding.Modes(), row.mode);
    const QPointF start = At(0.2, 0.5);
    ASSERT_TRUE(Down(Hook(), start));
    size_t points = 2;
    for (int i = 1; i <= 40; ++i) {
      SCOPED_TRACE(i);
      // Steps of 3.7 units record a point on every move, and slanted ones give long decimals.
      MoveTo(Hook(), start + QPointF(3.7 * i, 1.3 * i));
      points += 2;
      const QString text = State()->Text("masks", "");
      const TMasks read = MasksFromJson(text);
      ASSERT_EQ(MasksToJson(read), text);
      ASSERT_EQ(MasksToJson(binding.Masks()), text);
      ASSERT_EQ(read.size(), before.size() + (row.mode == TMaskBinding::ModeNew ? 1 : 0));
      const auto growing = [&](const TMasks& masks) {
        return masks[size_t(row.mask)].Components[size_t(row.comp)].Strokes[size_t(row.stroke)];
      };
      // Compared exactly: the binding must hold the numbers as the text gives them back, rounding
      // included, or its list would drift from the stored one during a stroke.
      ASSERT_EQ(growing(binding.Masks()).Points, growing(read).Points);
      ASSERT_EQ(growing(read).Points.size(), points);
      double sx = 0, sy = 0;
      fViewer->LocalToPicture(start.x() + 3.7 * i, start.y() + 1.3 * i, sx, sy);
      EXPECT_NEAR(growing(read).Points[points - 2], sx / PhotoW, 1e-5);
      EXPECT_NEAR(growing(read).Points[points - 1], sy / PhotoH, 1e-5);
    }
    Up(Hook(), start + QPointF(3.7 * 40, 1.3 * 40));
    EXPECT_EQ(StepCount(), 1);
    EXPECT_EQ(MasksToJson(binding.Masks()), State()->Text("masks", ""));
    // The list before the stroke is all the undo gives back.
    ASSERT_TRUE(Session()->Undo());
    EXPECT_EQ(State()->Text("masks", ""), MasksToJson(before));
    EXPECT_EQ(MasksToJson(binding.Masks()), MasksToJson(before));
  }
}

TEST_F(MaskOverlay, AFullBrushComponentTakesNoStroke) {
  TBrushStroke stroke = NewBrushStroke(bsSquare, 0.02, 0.5, false, 0.5, 0.5);
  TMaskComponent full = NewBrushComponent(stroke, moAdd);
  // The component already has MaxStrokes. The press in Add mode neither extends it nor starts
  // another component in its place.
  full.Strokes.assign(MaxStrokes, stroke);
  TMaskBinding& binding = Show(MasksState({MaskOf(1, {full})}));
  Panel()->SetTarget("m1");
  PickChip(binding.Tools(), ToolBrush);
  PickChip(binding.Modes(), TMaskBinding::ModeAdd);
  EXPECT_FALSE(Drag(At(0.3, 0.3), {{20, 0}}));
  EXPECT_EQ(StepCount(), 0);
}

TEST_F(MaskOverlay, TheLuminosityPickSpansTheToneAroundThePickedPixelsOfTheShownImage) {
  // Half size: black on the left half, a grey of lightness 0.9 on the right.
  const double grey = DecodeLum(0.9f);
  const ILinearImage picture = Painted(PhotoW / 2, PhotoH / 2, PhotoW, PhotoH, [&](int x, int) {
    return x < PhotoW / 4 ? TPaintRgb{0, 0, 0} : TPaintRgb{grey, grey, grey};
  });
  // The range reaches 0.12 to either side of the picked tone and is cut at 0 and 1: black gives 0
  // to 0.12, and 0.9 gives 0.78 to 1 instead of 1.02.
  const struct {
    double fx;  // native 250 is image column 125 (black); native 350 is 175 (grey)
    double lo, hi;
  } rows[] = {{250.0 / PhotoW, 0, 0.12}, {350.0 / PhotoW, 0.78, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fx);
    TMaskBinding& binding = Show(nullptr, picture);
    PickChip(binding.Tools(), ToolLuminosity);
    EXPECT_TRUE(Down(Hook(), At(row.fx, 0.5)));
    Up(Hook(), At(row.fx, 0.5));
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), "New mask");
    const TMaskComponent c = Comp(0, 0);
    EXPECT_EQ(c.Kind, mkLuminosity);
    EXPECT_NEAR(c.X1, row.lo, 1e-4);
    EXPECT_NEAR(c.X2, row.hi, 1e-4);
    EXPECT_NEAR(c.Feather, 0.4, 1e-9);
    EXPECT_EQ(binding.Armed(), -1);
    EXPECT_EQ(Panel()->Target(), "m1");
    EXPECT_FALSE(Slider("lumFrom")->isHidden());
  }
}

TEST_F(MaskOverlay, TheColourPickTakesTheHueInWholeDegreesWithTheDefaultRange) {
  const TPaintRgb orange{0.8, 0.35, 0.1};
  TMaskBinding& binding =
      Show(nullptr, Painted(PhotoW, PhotoH, PhotoW, PhotoH, [&](int, int) { return orange; }));
  double hue = 0, sat = 0;
  PixelHueSat(orange.R, orange.G, orange.B, hue, sat);
  ASSERT_GT(std::abs(hue - std::nearbyint(hue)), 0.01);  // a hue with a fraction to drop
  PickChip(binding.Tools(), ToolColor);
  PickChip(binding.Modes(), TMaskBinding::ModeAdd);  // no mask selected: a new one
  EXPECT_TRUE(Click(At(0.5, 0.5)));
  const TMaskComponent c = Comp(0, 0);
  EXPECT_EQ(c.Kind, mkColor);
  EXPECT_EQ(c.X1, std::nearbyint(hue));
  EXPECT_EQ(c.X2, 20);
  EXPECT_NEAR(c.Y1, 0.12, 1e-9);
  EXPECT_EQ(c.Feather, 0.5);
  EXPECT_EQ(LastLabel(), "New mask");
  EXPECT_EQ(binding.Mode(), int(TMaskBinding::ModeNew));
}

TEST_F(MaskOverlay, TheSubjectToolReportsWhatItFoundAlsoWhenTheListIsFull) {
  // A red disc with a radius of 90 pixels on a dull green ground, so the picture has one area that
  // stands out.
  const auto subject = [](int x, int y) {
    return std::hypot(x - 300, y - 200) < 90 ? TPaintRgb{0.6, 0.12, 0.09}
                                             : TPaintRgb{0.14, 0.18, 0.14};
  };
  const struct {
    const char* name;
    ILinearImage picture;
    TMasks masks;
    const char* message;
    size_t count;
  } rows[] = {
      {"plain", FlatPicture(PhotoW, PhotoH, PhotoW, PhotoH), {}, "develop.mask.noSubject", 0},
      {"subject",
       Painted(PhotoW, PhotoH, PhotoW, PhotoH, subject),
       {},
       "develop.mask.subjectFound",
       1},
      {"subject, 32 masks", Painted(PhotoW, PhotoH, PhotoW, PhotoH, subject), ManyMasks(MaxMasks),
       "develop.mask.subjectFound", MaxMasks},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMaskBinding& binding = Show(row.masks.empty() ? nullptr : MasksState(row.masks), row.picture);
    PickChip(binding.Tools(), ToolSubject);
    EXPECT_TRUE(Events().contains(QString("message ") + row.message));
    EXPECT_EQ(StoredMasks().size(), row.count);
    // Only the row that ends with one mask has made it. With 32 masks the subject is still
    // reported as found, but no step follows, and a flat picture gives the other message.
    EXPECT_EQ(StepCount(), row.count == 1 ? 1 : 0);
    if (row.count == 1) {
      EXPECT_EQ(Comp(0, 0).Kind, mkSubject);
      EXPECT_EQ(LastLabel(), "New mask");
      EXPECT_EQ(Panel()->Target(), "m1");
    }
  }
}

TEST_F(MaskOverlay, PointsMapThroughTheViewersGeometryOnlyWhenItWasMadeForThisPhoto) {
  TGeometrySettings turned;
  turned.Rot90 = 1;
  const struct {
    const char* name;
    IGeometry geometry;
    bool maps;
  } rows[] = {
      {"none", nullptr, false},
      {"made for the photo", CreateGeometry(PhotoW, PhotoH, turned, false), true},
      {"made for another size", CreateGeometry(800, 600, turned, false), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TMaskBinding& binding = Show();
    fViewer->SetGeometry(row.geometry);
    fViewer->ZoomFit();
    PickChip(binding.Tools(), ToolRadial);
    const QPointF press(200, 100);
    EXPECT_TRUE(Click(press));
    double px = 0, py = 0;
    fViewer->LocalToPicture(press.x(), press.y(), px, py);
    // Without a geometry for this photo, the viewer's picture coordinates are already source
    // coordinates. The matching geometry has to turn them back first, while one made for 800 by
    // 600 must be ignored.
    double sx = px, sy = py;
    if (row.maps) row.geometry->OutputToSource(px, py, sx, sy);
    const TMaskComponent c = Comp(0, 0);
    EXPECT_NEAR(c.X1, sx / PhotoW, 1e-5);
    EXPECT_NEAR(c.Y1, sy / PhotoH, 1e-5);
    // The centre's handle comes back to where it was made.
    Qt::CursorShape cursor;
    // Drawing the handle needs the opposite conversion, from source to control point, so a hit at
    // the press shows that the two agree.
    EXPECT_TRUE(Hover(Hook(), press, cursor));
    EXPECT_EQ(cursor, Qt::SizeAllCursor);
  }
}

TEST_F(MaskOverlay, OnTheViewerATakenPressKeepsTheMouseAndARefusedOnePans) {
  TMaskBinding& binding = Show();
  PickChip(binding.Tools(), ToolLinear);
  const QPoint press = At(0.5, 0.3).toPoint();
  QTest::mousePress(fViewer, Qt::LeftButton, {}, press);
  // The release lands outside the viewer, yet reaches the binding.
  QTest::mouseMove(fViewer, QPoint(press.x(), ViewH + 40));
  // The release at y 340 lies below the viewer's 300, and the gradient's end follows it out of the
  // photo: 340 / 0.75 / 400 is about 1.13 and isn't cut to 1.
  QTest::mouseRelease(fViewer, Qt::LeftButton, {}, QPoint(press.x(), ViewH + 40));
  ASSERT_EQ(StepCount(), 1);
  EXPECT_NEAR(Comp(0, 0).Y2, (ViewH + 40) / 0.75 / PhotoH, 1e-4);
  EXPECT_EQ(binding.Armed(), -1);

  // No tool and no handle: the press is the viewer's, which pans the zoomed photo.
  fViewer->Zoom100();
  const double originX = fViewer->State().OriginX();
  // This point lies away from the new gradient's handles, which are live because its mask is now
  // the target.
  QTest::mousePress(fViewer, Qt::LeftButton, {}, QPoint(20, 250));
  QTest::mouseMove(fViewer, QPoint(60, 250));
  QTest::mouseRelease(fViewer, Qt::LeftButton, {}, QPoint(60, 250));
  EXPECT_NE(fViewer->State().OriginX(), originX);
  EXPECT_EQ(StepCount(), 1);
}

TEST_F(MaskOverlay, TheCurrentComponentsHandlesAreDrawnInTheAccentColour) {
  TMaskComponent ellipse = NewRadialComponent(0.7, 0.5, 0.1, 0.1, moAdd);
  TMaskBinding& binding =
      Show(MasksState({MaskOf(1, {NewLinearComponent(0.2, 0.2, 0.2, 0.7, moAdd), ellipse})}));
  Panel()->SetTarget("m1");
  PickRow(binding.Comps(), 1);
  const QImage image = RenderWidget(fViewer);
  EXPECT_TRUE(ColorNear(image, At(0.7, 0.5), 1, ColorAccent, 16));  // the ellipse's centre
  EXPECT_TRUE(ColorNear(image, At(0.2, 0.2), 1, 0xFFFFFFFF, 16));   // the gradient's end
  // Another tab without a mask target: no overlay.
  Panel()->SetTab(dtDetail);
  binding.UpdateOverlay();
  EXPECT_FALSE(fViewer->OverlayMode());
}

TEST_F(MaskOverlay, TheOverlayIsOnForMasksAndRetouchAndForBaseAndCurveWithAMaskTarget) {
  // Masks and retouch need only a session. Base and curve also need a mask as target, while color
  // and geometry have no overlay even with one, and without a session the masks tab has none
  // either.
  const struct {
    TDevelopTab tab;
    bool maskTarget;
    bool session;
    bool on;
  } rows[] = {
      {dtMasks, false, true, true},    {dtRetouch, false, true, true}, {dtBase, true, true, true},
      {dtCurve, true, true, true},     {dtBase, false, true, false},   {dtColor, true, true, false},
      {dtGeometry, true, true, false}, {dtMasks, false, false, false},
  };
  TMaskBinding& binding = Show(MasksState({NewMask(1, Linear())}));
  for (const auto& row : rows) {
    SCOPED_TRACE(DevelopTabIds[row.tab]);
    binding.SetSession(row.session ? Session() : nullptr);
    Panel()->SetTarget(row.maskTarget ? "m1" : "g");
    Panel()->SetTab(row.tab);
    binding.UpdateOverlay();
    EXPECT_EQ(fViewer->OverlayMode(), row.on);
  }
  // Taking the viewer away must switch its overlay off and clear the hook, or it would go on
  // calling a binding that no longer serves it.
  binding.SetViewer(nullptr);
  EXPECT_FALSE(fViewer->OverlayMode());
  EXPECT_FALSE(fViewer->OnOverlayMouse);
}
