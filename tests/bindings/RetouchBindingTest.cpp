/*
 * Drives the red-eye editing of a photo with mouse and widget input, then reads the outcome back
 * from the edit session. Show builds a new viewer, binding and session and a hook that passes
 * pointer events to the binding, so it has to run before a test presses, hovers or reads the
 * stored spots. A press starts in control units, goes through the hook, and ends as a stored spot,
 * an edit step, list and slider values and recorded events. Spots are fractions, X and Radius of
 * the photo's width and Y of its height, so expected values are control units turned into native
 * pixels and then divided.
 */
#include "bindings/RetouchBinding.h"

#include <cmath>

#include "controls/RowList.h"
#include "core/ThemeTokens.h"
#include "engine/RedEye.h"
#include "tests/bindings/MaskKit.h"

namespace {

constexpr int PhotoW = 600;
constexpr int PhotoH = 400;
// The viewer shows the photo fitted at three quarters of its native pixels.
constexpr int ViewW = 450;
constexpr int ViewH = 300;
// Turns a length in control units into native pixels: a drag of 30 units is 40 pixels, which makes
// 40 / 600 of the width but 40 / 400 of the height.
constexpr double ToSource = 1 / 0.75;

// Half size: a grey face with a red pupil at native (200, 150), 8 pixels across its radius.
ILinearImage Face() {
  return Painted(PhotoW / 2, PhotoH / 2, PhotoW, PhotoH, [](int x, int y) {
    return std::hypot(x - 100, y - 75) <= 4 ? TPaintRgb{0.7, 0.05, 0.05}
                                            : TPaintRgb{0.35, 0.3, 0.28};
  });
}

// Writes the key that StoredSpots reads, but into a bare state rather than through a session, so a
// test can start with spots and still count its steps from 0.
IEditState SpotsState(const TRedEyeSpots& spots) {
  return EmptyEditState()->Apply({TEditChange::Json("redeye", RedEyeToJson(spots))});
}

class RetouchBinding : public MaskBindingTest {
 protected:
  // A red-eye binding over a viewer of the face, with a new session of the state; its events are
  // recorded as "edited" and "look".
  TRetouchBinding& Show(IEditState state = nullptr, bool readOnly = false) {
    // Tests call Show once per table row. Without this reset the new binding would be built on the
    // panel while the previous one was still alive.
    fRetouch.reset();
    fViewer = ShowViewer(Face(), ViewW, ViewH);
    fRetouch = std::make_unique<TRetouchBinding>(Panel());
    Record(fRetouch->OnEdited, "edited");
    Record(fRetouch->OnLookChanged, "look");
    fRetouch->SetViewer(fViewer);
    fRetouch->SetSession(NewSession(std::move(state), readOnly));
    Panel()->SetTab(dtRetouch);
    // Comes last so that whatever the setup fired is not counted; a test's event list covers only
    // what it does after Show.
    Events().clear();
    // Looks up fRetouch at each call instead of holding the binding itself. The answers come back
    // through taken and cursor, which Down and Hover report to the tests.
    fHook = [this](TOverlayMouseKind kind, float x, float y, bool& taken, Qt::CursorShape& cursor) {
      fRetouch->ViewerMouse(kind, x, y, taken, cursor);
    };
    return *fRetouch;
  }
  void TearDown() override {
    // The member would otherwise live until the fixture's destructor, which runs after TearDown,
    // and so outlast what the base class takes down here.
    fRetouch.reset();
    MaskBindingTest::TearDown();
  }
  QPointF At(double fx, double fy) const {
    return fViewer->PictureToLocal(fx * PhotoW, fy * PhotoH);
  }
  // Sends a press, a move to halfway, a move to the end and a release there. A null offset sends
  // no move at all, which makes it a plain click. The release is sent even when the press was not
  // taken; the result tells only about the press.
  bool Drag(QPointF p, QPointF offset) {
    const bool taken = Down(fHook, p);
    if (!offset.isNull()) {
      MoveTo(fHook, p + offset / 2);
      MoveTo(fHook, p + offset);
    }
    Up(fHook, p + offset);
    return taken;
  }
  // Decodes the session's current state rather than asking the binding, so the tests check what
  // was really stored.
  TRedEyeSpots StoredSpots() const { return RedEyeFromJson(State()->Text("redeye", "")); }
  void Arm() {
    PickChip(fRetouch->Tool(), 0);
    Panel()->SetTab(dtRetouch);
  }

  std::unique_ptr<TRetouchBinding> fRetouch;
  TImageViewer* fViewer = nullptr;
  TOverlayCall fHook;
};

void ExpectSpot(const TRedEyeSpot& spot, double x, double y, double radius) {
  EXPECT_NEAR(spot.X, x, 1e-5);
  EXPECT_NEAR(spot.Y, y, 1e-5);
  EXPECT_NEAR(spot.Radius, radius, 1e-5);
  EXPECT_EQ(spot.Amount, 1);
}

}  // namespace

// A click, or a drag as short as 4 units, takes the detected centre and radius, or the default
// radius at the press if no pupil is found there. A longer drag ignores detection: the press stays
// the centre and the distance dragged is the radius. (12, 16) is 20 units long, so 26.7 pixels, or
// 0.044 of the width. 400 units would give 0.89 and are held at 0.2.
TEST_F(RetouchBinding, ClicksWithTheArmedToolPlaceDetectedOrDefaultSpotsAndDragsSizeThem) {
  TRedEyeSpot detected;
  // The expected spot comes from the engine itself, asked at the same point as the press, so the
  // rows test what the binding does with the detection and not its accuracy.
  ASSERT_TRUE(DetectRedEye(Face(), 201.0 / PhotoW, 149.0 / PhotoH, detected));
  const struct {
    const char* name;
    QPointF press;  // native pixels
    QPointF drag;   // control units
    TRedEyeSpot spot;
  } rows[] = {
      {"click on the pupil", {201, 149}, {}, detected},
      {"click on the skin", {450, 300}, {}, {0.75, 0.75, DefaultRedEyeRadius, 1}},
      {"drag of 4", {201, 149}, {4, 0}, detected},
      {"drag of 20",
       {201, 149},
       {12, 16},
       {201.0 / PhotoW, 149.0 / PhotoH, 20 * ToSource / PhotoW, 1}},
      {"drag past the largest radius",
       {201, 149},
       {400, 0},
       {201.0 / PhotoW, 149.0 / PhotoH, 0.2, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TRetouchBinding& binding = Show();
    Arm();
    EXPECT_TRUE(Drag(fViewer->PictureToLocal(row.press.x(), row.press.y()), row.drag));
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), "Red eye");
    EXPECT_EQ(LastFocus(), "retouch/redeye");
    ASSERT_EQ(StoredSpots().size(), 1u);
    ExpectSpot(StoredSpots()[0], row.spot.X, row.spot.Y, row.spot.Radius);
    EXPECT_EQ(binding.List()->Items(), QStringList({"Eye 1"}));
    EXPECT_EQ(binding.List()->Selected(), 0);
    // The slider shows the diameter in percent of the width, hence 200 times the radius, and ends
    // at 20. The spot of radius 0.2 would be 40 and shows as 20, though the stored radius stays
    // 0.2.
    EXPECT_NEAR(binding.Size()->Value(), std::min(row.spot.Radius * 200, 20.0), 0.05);
    EXPECT_TRUE(binding.Size()->isEnabled());
    EXPECT_TRUE(binding.Armed());
    EXPECT_TRUE(SectionOf(dtRetouch, "redeye")->Modified());
    // Arming, the press, the moves and the release together give one event of each kind, just as
    // they give one step.
    EXPECT_EQ(Events(), QStringList({"edited", "look"}));
  }
  // The tool stays on for the other eye.
  EXPECT_TRUE(Drag(At(0.9, 0.9), {}));
  // The second press is some 400 pixels from the last row's spot, whose radius is 120, so it adds
  // a spot instead of grabbing that one. The new spot becomes the selected one.
  EXPECT_EQ(fRetouch->List()->Items(), QStringList({"Eye 1", "Eye 2"}));
  EXPECT_EQ(fRetouch->List()->Selected(), 1);
}

// The tool is never armed here: existing spots can be grabbed without it. A resize sets the radius
// to the pointer's distance from the centre, not the old radius plus the movement. For C, 30 units
// from the centre give exactly 30 * ToSource / PhotoW, with nothing left of its former 1.8 units.
// A move shifts the centre and keeps radius and amount. D is grabbed 7 units from its centre
// although its radius is 4, so small spots have a larger area to hit.
TEST_F(RetouchBinding, PressesOnSpotsMoveOrResizeThemRimHandlesFirst) {
  // A: centre (180, 200), radius 30 source pixels (22.5 units); B, listed later, overlaps it:
  // centre (192, 200), radius 12 (9 units). C: radius 2.4 source pixels, drawn at the 2-unit least.
  // D: radius 4 units.
  const TRedEyeSpots spots = {{0.3, 0.5, 0.05, 1},
                              {0.32, 0.5, 0.02, 1},
                              {0.7, 0.2, 0.004, 1},
                              {0.7, 0.7, 4 * ToSource / PhotoW, 0.5}};
  const struct {
    const char* name;
    QPointF press;  // control units
    QPointF drag;
    int spot;
    bool resize;
    TRedEyeSpot expected;
  } rows[] = {
      // B's rim handle lies inside A and near A's own: the later spot's rim wins.
      {"rim inside another spot", {153, 150}, {6, 0}, 1, true, {0.32, 0.5, 20.0 / PhotoW, 1}},
      {"inside", {135, 150}, {15, 6}, 0, false, {0.3 + 20.0 / PhotoW, 0.5 + 8.0 / PhotoH, 0.05, 1}},
      // On a spot drawn smaller than the hit radius the centre grabs the rim handle.
      {"centre of a tiny spot", {315, 60}, {30, 0}, 2, true, {0.7, 0.2, 30 * ToSource / PhotoW, 1}},
      {"beside a small spot",
       {308, 210},
       {0, 30},
       3,
       false,
       {0.7, 0.7 + 40.0 / PhotoH, 4 * ToSource / PhotoW, 0.5}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TRetouchBinding& binding = Show(SpotsState(spots));
    Qt::CursorShape cursor;
    // Hovering before the press must already announce what the press will do, so both have to pick
    // the same spot and the same action.
    EXPECT_TRUE(Hover(fHook, row.press, cursor));
    EXPECT_EQ(cursor, row.resize ? Qt::SizeHorCursor : Qt::SizeAllCursor);
    EXPECT_TRUE(Drag(row.press, row.drag));
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), "Move red eye");
    EXPECT_EQ(binding.Selected(), row.spot);
    const TRedEyeSpot spot = StoredSpots()[size_t(row.spot)];
    EXPECT_NEAR(spot.X, row.expected.X, 1e-5);
    EXPECT_NEAR(spot.Y, row.expected.Y, 1e-5);
    EXPECT_NEAR(spot.Radius, row.expected.Radius, 1e-5);
    EXPECT_EQ(spot.Amount, row.expected.Amount);
  }
}

// The press is 3.6 units from the centre of a spot with a radius of 4.5, so it lands inside and
// selects, even with the tool armed. The other spots share one place far from both test points.
TEST_F(RetouchBinding, AClickOnASpotSelectsItAndAFullListTakesNoNewSpot) {
  TRedEyeSpots spots(MaxRedEyes, TRedEyeSpot{0.1, 0.1, 0.01, 1});
  spots[5] = {0.5, 0.5, 0.01, 0.3};
  TRetouchBinding& binding = Show(SpotsState(spots));
  Arm();
  EXPECT_TRUE(Drag(At(0.5, 0.5) + QPointF(-3, 2), {}));
  EXPECT_EQ(StepCount(), 0);
  EXPECT_EQ(binding.Selected(), 5);
  EXPECT_EQ(binding.List()->Selected(), 5);
  EXPECT_EQ(binding.Amount()->Value(), 30);
  // Selecting a spot fires "edited" too, although no step was made, so the event does not prove
  // that the state changed.
  EXPECT_EQ(Events(), QStringList({"edited", "look"}));
  // Armed, off every spot, with 16 spots: the press is the viewer's.
  EXPECT_FALSE(Down(fHook, At(0.8, 0.8)));
  Qt::CursorShape cursor;
  EXPECT_TRUE(Hover(fHook, At(0.8, 0.8), cursor));
  EXPECT_EQ(cursor, Qt::CrossCursor);
  EXPECT_EQ(StoredSpots().size(), size_t(MaxRedEyes));
}

// Covers both ways to have nothing editable: no session, and a read-only one. The press lands in
// the middle of a spot, where an editable session would take it.
TEST_F(RetouchBinding, WithoutAnEditableSessionTheToolAndThePhotoDoNothing) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    TRetouchBinding& binding = Show(SpotsState({{0.5, 0.5, 0.02, 1}}), readOnly);
    if (!readOnly) binding.SetSession(nullptr);
    PickChip(binding.Tool(), 0);
    EXPECT_FALSE(binding.Armed());
    EXPECT_FALSE(Down(fHook, At(0.5, 0.5)));
    Qt::CursorShape cursor;
    EXPECT_FALSE(Hover(fHook, At(0.5, 0.5), cursor));
    ClickReset(SectionOf(dtRetouch, "redeye"));
    EXPECT_EQ(StepCount(), 0);
    EXPECT_FALSE(binding.Size()->isEnabled());
  }
}

TEST_F(RetouchBinding, RemoveAndResetDeleteSpotsOnlyWhenThereAreAny) {
  TRetouchBinding& binding = Show(SpotsState({{0.3, 0.3, 0.02, 1}, {0.6, 0.3, 0.02, 1}}));
  PickChip(binding.Remove(), 0);
  EXPECT_EQ(StepCount(), 0);  // nothing selected
  PickRow(binding.List(), 1);
  Panel()->SetTab(dtRetouch);
  EXPECT_EQ(binding.Selected(), 1);
  PickChip(binding.Remove(), 0);
  EXPECT_EQ(LastLabel(), "Remove red eye");
  EXPECT_EQ(LastFocus(), "retouch/redeye");
  ASSERT_EQ(StoredSpots().size(), 1u);
  EXPECT_EQ(StoredSpots()[0].X, 0.3);
  // Removing clears the selection; it does not pass to the spot that is left.
  EXPECT_EQ(binding.Selected(), -1);

  ClickReset(SectionOf(dtRetouch, "redeye"));
  EXPECT_EQ(StepCount(), 2);
  EXPECT_EQ(LastLabel(), "Reset: Red eye");
  // Reset drops the key instead of storing an empty list. With the key gone, the next reset finds
  // nothing to do and adds no step.
  EXPECT_FALSE(State()->Has("redeye"));
  EXPECT_TRUE(binding.List()->Items().isEmpty());
  EXPECT_EQ(binding.List()->EmptyText(), "No spots yet");
  EXPECT_FALSE(SectionOf(dtRetouch, "redeye")->Modified());
  ClickReset(SectionOf(dtRetouch, "redeye"));
  EXPECT_EQ(StepCount(), 2);
}

TEST_F(RetouchBinding, TheSlidersEditTheSelectedSpotInMergedStepsWithRoundedLabels) {
  TRetouchBinding& binding = Show(SpotsState({{0.3, 0.3, 0.02, 1}, {0.6, 0.3, 0.15, 1}}));
  // No spot selected: the sliders show the defaults and take nothing.
  EXPECT_NEAR(binding.Size()->Value(), 2.4, 1e-9);
  EXPECT_FALSE(binding.Amount()->isEnabled());
  PickRow(binding.List(), 0);
  WheelSlider(binding.Amount(), -1);
  Clock().Advance(100);
  WheelSlider(binding.Amount(), -1);
  // Two wheel notches 100 ms apart take the amount from 100 to 98 and share one step, whose label
  // gives the final value.
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Red eye amount 98");
  EXPECT_EQ(LastMergeKey(), "redeye.develop.edit.redEyeAmount0");
  EXPECT_NEAR(StoredSpots()[0].Amount, 0.98, 1e-9);
  TypeValue(binding.Size(), 2.4);
  EXPECT_EQ(LastLabel(), "Red eye size 2");
  // Only the label is rounded: 2.4 is stored as 2.4 / 200 = 0.012, while the step reads "size 2".
  EXPECT_NEAR(StoredSpots()[0].Radius, 0.012, 1e-9);

  // A spot larger than the slider's reach shows it at its end; the slider then brings it within.
  PickRow(binding.List(), 1);
  // Radius 0.15 would be 30 on this scale. The drag then starts from the displayed 20 and ends at
  // 15, which stores 15 / 200 = 0.075.
  EXPECT_EQ(binding.Size()->Value(), 20);
  Events().clear();
  DragSlider(binding.Size(), {20, 15});
  EXPECT_EQ(LastLabel(), "Red eye size 15");
  EXPECT_EQ(LastMergeKey(), "");
  EXPECT_NEAR(StoredSpots()[1].Radius, 0.075, 1e-9);
  EXPECT_EQ(Events(), QStringList({"edited", "look"}));
}

TEST_F(RetouchBinding, TheSelectedSpotIsDrawnInTheAccentColourAndTheOthersInWhite) {
  TRetouchBinding& binding = Show(SpotsState({{0.3, 0.5, 0.05, 1}, {0.7, 0.5, 0.05, 1}}));
  PickRow(binding.List(), 1);
  Panel()->SetTab(dtRetouch);
  fViewer->SetOverlayMode(true);
  fViewer->OnOverlayPaint = [&](QPainter& painter) { binding.ViewerPaint(painter); };
  const QImage image = RenderWidget(fViewer);
  const double r = 30 * 0.75;  // 0.05 of the width, in control units
  for (const auto& [fx, color] : {std::pair{0.3, quint32(0xFFFFFFFF)}, {0.7, ColorAccent}}) {
    SCOPED_TRACE(fx);
    const QPointF c = At(fx, 0.5);
    // The handle is probed at the right of the ring and the ring itself at the top, where the
    // handle cannot be mistaken for it. The ring is allowed a looser colour match.
    EXPECT_TRUE(ColorNear(image, c + QPointF(r, 0), 1, color, 16));   // the rim handle
    EXPECT_TRUE(ColorNear(image, c + QPointF(0, -r), 1, color, 60));  // the ring
    EXPECT_FALSE(ColorNear(image, c, 3, color, 60));                  // not inside
  }
}
