/*
 * Exercises the binding behind the geometry tab: crop shapes, turn and mirror tools,
 * straightening, perspective, and the crop frame dragged on the viewer. Tests load a session with
 * stored keys, act through chips, sliders, resets or the CropBegin, CropDrag, CropEnd sequence,
 * and compare the resulting step, keys and events. The crop is stored as fractions of the canvas,
 * so expected frames are written in pixels of a 6000 x 4000 photo and converted. "changed" tells
 * that the geometry to draw may differ, and "edited" comes in addition at the end of a drag.
 * Without a source size neither a geometry nor a crop can be worked out.
 */
#include "bindings/GeometryBinding.h"

#include <QTest>
#include <cmath>

#include "bindings/DevelopBinding.h"
#include "engine/GeometrySettings.h"
#include "tests/bindings/BindingKit.h"

namespace {

constexpr int PhotoW = 6000;
constexpr int PhotoH = 4000;

// The fixture keeps the one live binding, and Bind() returns a reference to it. A second Bind()
// frees it, so a reference from an earlier call must not be used after that.
class GeometryBinding : public BindingTest {
 protected:
  // A geometry binding for a 6000 x 4000 photo, its events recorded as "edited" and "changed".
  TGeometryBinding& Bind(TEditSession* session) {
    // The old binding has to go first: assigning alone would build the new one on the same panel
    // while the old one still exists.
    fBinding.reset();
    fBinding = std::make_unique<TGeometryBinding>(Panel());
    Record(fBinding->OnEdited, "edited");
    Record(fBinding->OnChanged, "changed");
    fBinding->SetSourceSize(PhotoW, PhotoH);
    fBinding->SetSession(session);
    // Setting the size and the session can report changes, so the list is emptied to let tests
    // start from no events.
    Events().clear();
    return *fBinding;
  }
  void TearDown() override {
    // The base teardown runs before the fixture's members are destroyed, so without this line the
    // binding would still be alive during it.
    fBinding.reset();
    BindingTest::TearDown();
  }
  // The stored crop in canvas pixels of the unturned photo.
  TRectD StoredCropPx() const {
    // The crop sides are fractions of width and height: a left side of 0.2 gives 1200 pixels.
    // After a quarter turn the canvas would be 4000 wide, so this does not fit turned photos.
    const TGeometrySettings s = GeometrySettingsFromState(State(), {});
    return Rect(s.Crop.L * PhotoW, s.Crop.T * PhotoH, s.Crop.R * PhotoW, s.Crop.B * PhotoH);
  }

  std::unique_ptr<TGeometryBinding> fBinding;
};

// A crop given in pixels of the 6000 x 4000 canvas, with a crop shape.
IEditState CropState(double l, double t, double r, double b, int aspect) {
  // The pixel values are doubles, so these divisions keep their fractions: 600, 400, 3000, 2000
  // become 0.1, 0.1, 0.5, 0.5. The shape is the chip's index, 5 being Free.
  return StateOf({{"g.cropL", l / PhotoW},
                  {"g.cropT", t / PhotoH},
                  {"g.cropR", r / PhotoW},
                  {"g.cropB", b / PhotoH},
                  {"g.cropAspect", double(aspect)}});
}

// Pixels stored as fractions and multiplied back need not return exactly, so a millionth of a
// pixel is allowed.
void ExpectRect(const TRectD& rect, const TRectD& expected) {
  EXPECT_NEAR(rect.L, expected.L, 1e-6);
  EXPECT_NEAR(rect.T, expected.T, 1e-6);
  EXPECT_NEAR(rect.R, expected.R, 1e-6);
  EXPECT_NEAR(rect.B, expected.B, 1e-6);
}

}  // namespace

TEST_F(GeometryBinding, FillsTheCropAndPerspectiveSectionsWithChipsAndSliders) {
  // The stored shape 3 has to light the chip at index 3, which is 3:2, and g.flipV the tool at
  // index 3. Neither touches perspective, so that section stays unmodified.
  TGeometryBinding& binding = Bind(NewSession(StateOf({{"g.cropAspect", 3}, {"g.flipV", 1}})));
  TPanelSection* crop = SectionOf(dtGeometry, "crop");
  ASSERT_EQ(ChipBarIn(crop, 0), binding.Shapes());
  ASSERT_EQ(ChipBarIn(crop, 1), binding.Tools());
  QStringList shapes;
  for (const TChipItem& chip : binding.Shapes()->Items())
    shapes.append(chip.Text);
  EXPECT_EQ(shapes, QStringList({"Original", "1:1", "4:5", "3:2", "16:9", "Free"}));
  ASSERT_EQ(binding.Tools()->Items().size(), 4u);
  EXPECT_EQ(binding.Tools()->Items()[3].Glyph, ggFlipVertical);
  EXPECT_EQ(binding.Tools()->Items()[0].Hint, "Rotate left");
  EXPECT_TRUE(binding.Shapes()->IsSelected(3));
  EXPECT_FALSE(binding.Shapes()->IsSelected(0));
  EXPECT_TRUE(binding.Tools()->IsSelected(3));
  EXPECT_FALSE(binding.Tools()->IsSelected(2));
  EXPECT_EQ(Slider("angle")->Caption(), "Straighten");
  EXPECT_EQ(Slider("perspV")->parentWidget(), SectionOf(dtGeometry, "perspective")->Content());
  EXPECT_TRUE(crop->Modified());
  EXPECT_FALSE(SectionOf(dtGeometry, "perspective")->Modified());
}

TEST_F(GeometryBinding, SlidersMakeStepsOnTheirSectionAndADragEndsWithEditedAndChanged) {
  struct TCase {
    const char* slider;
    const char* typed;
    const char* key;
    const char* label;
    const char* focus;
  };
  const TCase cases[] = {
      {"angle", "1.5", "g.angle", "Straighten +1.5", "geometry/crop"},
      {"perspV", "-20", "g.perspV", "Vertical -20", "geometry/perspective"},
      {"perspH", "250", "g.perspH", "Horizontal +100", "geometry/perspective"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    Bind(NewSession());
    TypeInto(Slider(c.slider), c.typed);
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), c.label);
    EXPECT_EQ(LastFocus(), c.focus);
    EXPECT_EQ(LastMergeKey(), c.key);
    // A typed value reports "changed" alone. The pair "edited", "changed" is expected after a
    // drag, below.
    EXPECT_EQ(Events(), QStringList({"changed"}));
  }
  Bind(NewSession());
  DragSlider(Slider("angle"), {0, 5, 10});
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Straighten +10.0");
  // The number of updates during the drag is left open; just the last two events are fixed.
  EXPECT_EQ(Events().mid(Events().size() - 2), QStringList({"edited", "changed"}));
}

TEST_F(GeometryBinding, CropShapesFitTheLargestFrameOfTheirRatio) {
  struct TCase {
    const char* name;
    IEditState before;
    int shape;
    QStringList changed;  // empty: no step
    TRectD crop;          // stored, in canvas pixels
    const char* label;
  };
  // 1:1 gives the largest square, 4000 wide, centred from 1000 to 5000. Top and bottom already
  // reach the edges, so their keys do not change. For 4:5 the photo is landscape and the frame
  // becomes 5000 x 4000. Centred on the old crop's middle at 2000 it would start at -500, so it is
  // pushed in to run from 0 to 5000.
  const TCase cases[] = {
      {"1:1 on the whole photo",
       nullptr,
       1,
       {"g.cropAspect", "g.cropL", "g.cropR"},
       Rect(1000, 0, 5000, 4000),
       "Crop shape 1:1"},
      {"original changes nothing", nullptr, 0, {}, Rect(0, 0, 0, 0), ""},
      {"free keeps the crop",
       CropState(600, 400, 3000, 2000, 3),
       5,
       {"g.cropAspect"},
       Rect(600, 400, 3000, 2000),
       "Crop shape Free"},
      {"4:5 centred on the crop",
       CropState(1000, 1000, 3000, 3000, 5),
       2,
       {"g.cropAspect", "g.cropB", "g.cropL", "g.cropR", "g.cropT"},
       Rect(0, 0, 5000, 4000),
       "Crop shape 4:5"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGeometryBinding& binding = Bind(NewSession(c.before));
    PickChip(binding.Shapes(), c.shape);
    if (c.changed.isEmpty()) {
      // The photo without stored keys already has the original shape, so picking that chip must
      // not leave an empty step in the history.
      EXPECT_EQ(StepCount(), 0);
      continue;
    }
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), c.label);
    EXPECT_EQ(LastFocus(), "geometry/crop");
    EXPECT_EQ(LastMergeKey(), "");
    EXPECT_EQ(LastChangedKeys(), c.changed);
    EXPECT_EQ(Stored("g.cropAspect"), c.shape);
    ExpectRect(StoredCropPx(), c.crop);
    EXPECT_TRUE(binding.Shapes()->IsSelected(c.shape));
  }
}

TEST_F(GeometryBinding, ToolsTurnAndMirrorTheCropAndTheAngleWithThePhoto) {
  TGeometryBinding& binding = Bind(NewSession(StateOf({{"g.cropAspect", 3},
                                                       {"g.cropL", 0.1},
                                                       {"g.cropT", 0.2},
                                                       {"g.cropR", 0.7},
                                                       {"g.cropB", 0.9},
                                                       {"g.angle", 2.5}})));
  // Turning right makes the old bottom the new left and the old left the new top. From 0.1, 0.2,
  // 0.7, 0.9 the new sides are 1 - 0.9 = 0.1, 0.1, 1 - 0.2 = 0.8 and 0.7.
  PickChip(binding.Tools(), 1);
  EXPECT_EQ(LastLabel(), "Rotate right");
  EXPECT_EQ(LastFocus(), "geometry/crop");
  EXPECT_EQ(Stored("g.rot90"), 1);
  EXPECT_NEAR(Stored("g.cropL"), 0.1, 1e-9);
  EXPECT_NEAR(Stored("g.cropT"), 0.1, 1e-9);
  EXPECT_NEAR(Stored("g.cropR"), 0.8, 1e-9);
  EXPECT_NEAR(Stored("g.cropB"), 0.7, 1e-9);
  EXPECT_TRUE(binding.Shapes()->IsSelected(3));
  // A turn is an action and does not stay lit, while the mirror chips show whether their mirror is
  // on.
  EXPECT_FALSE(binding.Tools()->IsSelected(1));

  PickChip(binding.Tools(), 2);
  EXPECT_EQ(LastLabel(), "Mirror horizontally");
  // A mirrored photo leans the other way, so the angle changes sign with it. The turn before had
  // left it at 2.5.
  EXPECT_EQ(Stored("g.angle"), -2.5);
  EXPECT_EQ(Slider("angle")->Value(), -2.5);
  EXPECT_TRUE(binding.Tools()->IsSelected(2));
  // Mirroring twice restores the angle and deletes g.flipH, but the two picks remain separate
  // steps, making three with the turn.
  PickChip(binding.Tools(), 2);
  EXPECT_FALSE(State()->Has("g.flipH"));
  EXPECT_EQ(Stored("g.angle"), 2.5);
  EXPECT_FALSE(binding.Tools()->IsSelected(2));
  EXPECT_EQ(StepCount(), 3);
}

TEST_F(GeometryBinding, ACropDragWorksFromThePressFrameAndTheTotalMovement) {
  struct TCase {
    const char* name;
    IEditState before;
    TCropHandle handle;
    double dx, dy;
    TRectD crop;
  };
  // Right at 6000 moved by -5990 would land on 10 and stops at 16; left at 1000 moved by 3990
  // would reach 4990 and stops at 4984. For 1:1 the drag asks for 3000 wide or 3500 high, and the
  // larger wins. The moved frame has 1000 pixels of room on the right, so 5000 is cut to 1000 and
  // its size stays.
  const TCase cases[] = {
      {"a free side stops 16 pixels from the other", StateOf({{"g.cropAspect", 5}}), chRight, -5990,
       0, Rect(0, 0, 16, 4000)},
      {"a free left side too", CropState(1000, 1000, 5000, 3000, 5), chLeft, 3990, 0,
       Rect(4984, 1000, 5000, 3000)},
      {"1:1 keeps the opposite corner and the square", CropState(1000, 0, 5000, 4000, 1),
       chBottomRight, -1000, -500, Rect(1000, 0, 4500, 3500)},
      {"the frame moves whole and stops at the edge", CropState(1000, 0, 5000, 4000, 1), chMove,
       5000, 0, Rect(2000, 0, 6000, 4000)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TGeometryBinding& binding = Bind(NewSession(c.before));
    binding.CropBegin(c.handle);
    // Moves on the way do not add up: each one is taken from the press.
    binding.CropDrag(c.handle, c.dx / 2, c.dy / 2);
    binding.CropDrag(c.handle, c.dx, c.dy);
    binding.CropEnd();
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), "Crop");
    EXPECT_EQ(LastFocus(), "geometry/crop");
    ExpectRect(StoredCropPx(), c.crop);
    EXPECT_EQ(Events().mid(Events().size() - 2), QStringList({"edited", "changed"}));
  }
}

TEST_F(GeometryBinding, ACropDragOnTheViewerIsOneCropStepOfTheFourSidesOnly) {
  // A quarter-turn count of 4 reads as 0: a drag that wrote more than the sides would store that.
  TGeometryBinding& binding = Bind(NewSession(StateOf({{"g.cropL", 0.2},
                                                       {"g.cropT", 0.2},
                                                       {"g.cropR", 0.8},
                                                       {"g.cropB", 0.8},
                                                       {"g.cropAspect", 5},
                                                       {"g.perspV", 10},
                                                       {"g.angle", 1},
                                                       {"g.rot90", 4}})));
  TImageViewer* viewer = ShowViewer(FlatPicture(600, 400, PhotoW, PhotoH), 600, 400);
  // The viewer gets the geometry of the whole canvas, not the cropped one, because the frame is
  // drawn and moved on top of it.
  viewer->SetGeometry(binding.BuildGeometry(true));
  viewer->SetCropMode(true);
  viewer->SetCropRect(binding.CropRectPx());
  // The viewer's crop callbacks are wired by hand here, so the mouse events below run through both
  // the viewer and the binding.
  viewer->OnCropBegin = [&](TCropHandle handle) { binding.CropBegin(handle); };
  viewer->OnCropDrag = [&](TCropHandle handle, double dx, double dy) {
    binding.CropDrag(handle, dx, dy);
  };
  viewer->OnCropEnd = [&] { binding.CropEnd(); };
  const IEditState before = State();
  const TRectD frame = viewer->CropViewRect();
  // The middle of the frame is far from its sides and corners, so the press takes hold of the
  // whole frame.
  const QPoint inside(int((frame.L + frame.R) / 2), int((frame.T + frame.B) / 2));
  ASSERT_EQ(viewer->CropHandleAt(inside.x(), inside.y()), chMove);

  QTest::mousePress(viewer, Qt::LeftButton, Qt::NoModifier, inside);
  QTest::mouseMove(viewer, inside + QPoint(10, 5));
  QTest::mouseMove(viewer, inside + QPoint(20, 10));
  QTest::mouseRelease(viewer, Qt::LeftButton, Qt::NoModifier, inside + QPoint(20, 10));

  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Crop");
  EXPECT_EQ(UndoText(), "Undo Crop");
  EXPECT_EQ(LastStep().Before, before);
  EXPECT_EQ(LastChangedKeys(), QStringList({"g.cropB", "g.cropL", "g.cropR", "g.cropT"}));
  EXPECT_GT(Stored("g.cropL"), 0.2);
  EXPECT_GT(Stored("g.cropT"), 0.2);
  // A move keeps the frame's size, so the width is still 0.8 - 0.2 = 0.6 whatever the scale of the
  // view.
  EXPECT_NEAR(Stored("g.cropR") - Stored("g.cropL"), 0.6, 1e-6);
}

TEST_F(GeometryBinding, TheCropResetRemovesTurnMirrorsAngleAndCropButNotPerspective) {
  const IEditState transformed = StateOf({{"g.rot90", 1},
                                          {"g.flipH", 1},
                                          {"g.angle", 3},
                                          {"g.cropL", 0.1},
                                          {"g.cropR", 0.9},
                                          {"g.cropAspect", 2},
                                          {"g.perspV", 20}});
  struct TCase {
    const char* section;
    QStringList removed;
    const char* label;
  };
  // The two resets split the stored keys between them: the crop reset takes turn, mirror and angle
  // with it, and g.perspV goes with its own section.
  const TCase cases[] = {
      {"crop",
       {"g.angle", "g.cropAspect", "g.cropL", "g.cropR", "g.flipH", "g.rot90"},
       "Reset: Crop"},
      {"perspective", {"g.perspV"}, "Reset: Perspective"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.section);
    Bind(NewSession(transformed));
    ClickReset(SectionOf(dtGeometry, c.section));
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), c.label);
    EXPECT_EQ(LastFocus(), QStringLiteral("geometry/") + c.section);
    EXPECT_EQ(LastChangedKeys(), c.removed);
    EXPECT_FALSE(SectionOf(dtGeometry, c.section)->Modified());
  }
  // With nothing but perspective stored, the crop reset finds no key of its own and makes no step.
  Bind(NewSession(StateOf({{"g.perspV", 20}})));
  ClickReset(SectionOf(dtGeometry, "crop"));
  EXPECT_EQ(StepCount(), 0);
}

TEST_F(GeometryBinding, ThePerspectiveEyeIsForDrawingOnlyNotForTheCropArithmetic) {
  TGeometryBinding& binding = Bind(NewSession(StateOf({{"g.perspV", 60}, {"g.cropAspect", 5}})));
  const TRectD fitted = binding.CropRectPx();
  // No crop is stored, yet the frame starts right of 0, because the perspective leaves part of the
  // canvas uncovered and the frame is fitted inside the rest.
  EXPECT_GT(fitted.L, 0);
  EXPECT_NE(binding.BuildGeometry(false), nullptr);
  ClickEye(SectionOf(dtGeometry, "perspective"));
  EXPECT_EQ(Events(), QStringList({"changed"}));
  // Perspective was the one thing that changed the picture here, as a free shape without sides
  // crops nothing. With the eye off there is no geometry left to build.
  EXPECT_EQ(binding.BuildGeometry(false), nullptr);
  ExpectRect(binding.CropRectPx(), Rect(0, 0, PhotoW, PhotoH));

  // Pulled far out, the left side stops where the stored perspective still covers the canvas,
  // not at the canvas edge the view without perspective would allow.
  binding.CropBegin(chLeft);
  binding.CropDrag(chLeft, -3000, 0);
  binding.CropEnd();
  const TGeometrySettings stored = GeometrySettingsFromState(State(), {});
  const TRectD crop = StoredCropPx();
  // The limit is worked out from the stored settings, eye or no eye. Otherwise a crop made with
  // the eye off would show empty corners once perspective is drawn again.
  EXPECT_TRUE(RectValidIn(ValidQuad(PhotoW, PhotoH, stored), PhotoW, PhotoH, crop));
  EXPECT_GT(crop.L, 0);
  EXPECT_EQ(Stored("g.perspV"), 60);
}

TEST_F(GeometryBinding, TheSourceSizeIsNeededForGeometryAndCropAndItsChangeIsReported) {
  TGeometryBinding& binding = Bind(NewSession(CropState(1000, 1000, 5000, 3000, 5)));
  binding.SetSourceSize(PhotoW, PhotoH);
  EXPECT_EQ(Events(), QStringList());
  // A size of zero means that no photo is known. The stored crop stays in the session, but it
  // cannot be turned into pixels, so the rectangle is empty.
  binding.SetSourceSize(0, 0);
  EXPECT_EQ(Events(), QStringList({"changed"}));
  EXPECT_EQ(binding.BuildGeometry(true), nullptr);
  ExpectRect(binding.CropRectPx(), Rect(0, 0, 0, 0));
  binding.CropBegin(chMove);
  binding.CropDrag(chMove, 100, 100);
  binding.CropEnd();
  PickChip(binding.Shapes(), 1);
  EXPECT_EQ(StepCount(), 0);
  // The refused drag and chip pick add no event, so the list still holds just the one from the
  // change of size.
  EXPECT_EQ(Events(), QStringList({"changed"}));

  binding.SetSourceSize(PhotoW, PhotoH);
  const IGeometry geometry = binding.BuildGeometry(false);
  ASSERT_NE(geometry, nullptr);
  // The crop from 1000 to 5000 by 1000 to 3000 gives 4000 x 2000. With true the crop is left out
  // and the full 6000 pixels come back.
  EXPECT_EQ(geometry->OutputWidth(), 4000);
  EXPECT_EQ(geometry->OutputHeight(), 2000);
  EXPECT_EQ(binding.BuildGeometry(true)->OutputWidth(), PhotoW);
}

TEST_F(GeometryBinding, EveryHandlerIsInertWithoutASessionAndWithAReadOnlyOne) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "no session");
    const IEditState stored = StateOf({{"g.angle", 2}, {"g.perspH", 5}});
    TGeometryBinding& binding = Bind(readOnly ? NewSession(stored, true) : nullptr);
    // Read-only bars editing, not showing: the stored angle and perspective still give a geometry.
    // Without a session there is nothing to build one from.
    EXPECT_EQ(binding.BuildGeometry(false) == nullptr, !readOnly);
    for (TKelvoSlider* slider : binding.Sliders()) {
      EXPECT_FALSE(slider->isEnabled());
      FireSliderEvents(slider);
    }
    // The counts match the six shape chips and four tools, so each chip is tried. The shapes
    // include ones that would change the crop if the pick got through.
    for (int i = 0; i < 6; ++i)
      PickChip(binding.Shapes(), i);
    for (int i = 0; i < 4; ++i)
      PickChip(binding.Tools(), i);
    binding.CropBegin(chMove);
    binding.CropDrag(chMove, 100, 100);
    binding.CropEnd();
    ClickReset(SectionOf(dtGeometry, "crop"));
    ClickReset(SectionOf(dtGeometry, "perspective"));
    EXPECT_EQ(Events(), QStringList());
    if (readOnly) {
      EXPECT_EQ(State(), stored);
      EXPECT_EQ(StepCount(), 0);
    }
  }
}
