/*
 * Drives a mask binding through the panel's own chips, rows, sliders and name box, with no viewer
 * attached, and compares what the widgets show with what the session holds. A test builds a state,
 * hands a session of it to Bind, names a target on the panel, acts on a control and reads back the
 * steps and the stored list. The target comes before the action because the mask controls work on
 * the targeted mask. Bind frees the previous binding, so a reference from an earlier call must not
 * be used after it.
 */
#include "bindings/MaskBinding.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "bindings/DevelopBinding.h"
#include "bindings/RetouchBinding.h"
#include "controls/RowList.h"
#include "engine/MasksJson.h"
#include "tests/bindings/MaskKit.h"

namespace {

class MaskBinding : public MaskBindingTest {};

QStringList ChipTexts(const TChipBar* bar) {
  QStringList texts;
  for (const TChipItem& chip : bar->Items())
    texts.append(chip.Text);
  return texts;
}

// Gives the texts of the selected chips in bar order. Comparing the whole list also catches a
// second chip left on, and an empty list means that no chip is selected.
QStringList Selection(const TChipBar* bar) {
  QStringList selected;
  for (size_t i = 0; i < bar->Items().size(); ++i)
    if (bar->IsSelected(int(i))) selected.append(bar->Items()[i].Text);
  return selected;
}

}  // namespace

TEST_F(MaskBinding, FillsTheMasksTabAndWithoutASessionListsNothingAndEditsNothing) {
  TMaskBinding& binding = Bind(nullptr);
  EXPECT_EQ(ChipTexts(binding.Tools()), QStringList({"Linear gradient", "Radial gradient", "Brush",
                                                     "Luminosity", "Color", "Subject"}));
  EXPECT_EQ(binding.Tools()->Items()[5].Hint,
            "Finds the main subject of the photo and makes a mask of it");
  EXPECT_EQ(ChipTexts(binding.Modes()), QStringList({"New", "Add", "Subtract", "Intersect"}));
  EXPECT_EQ(ChipTexts(binding.Actions()), QStringList({"Duplicate", "Delete", "Invert"}));
  EXPECT_EQ(ChipTexts(binding.Ops()), QStringList({"Add", "Subtract", "Intersect"}));
  EXPECT_EQ(Slider("brushSize")->Caption(), "Brush size");
  EXPECT_EQ(Slider("colorSat")->Caption(), "Min. saturation");
  EXPECT_EQ(binding.NameBox()->placeholderText(), "Name");
  EXPECT_EQ(binding.NameBox()->parentWidget(), SectionOf(dtMasks, "list")->Content());
  // Either flag alone makes the masked value nonzero, so these sections must carry neither.
  for (const char* id : {"tools", "list", "components"})
    EXPECT_FALSE(SectionOf(dtMasks, id)->Flags() & (sfReset | sfEye)) << id;

  EXPECT_TRUE(binding.List()->Items().isEmpty());
  EXPECT_EQ(binding.List()->EmptyText(), "No masks yet");
  EXPECT_EQ(binding.Comps()->EmptyText(), "Select a mask");
  EXPECT_FALSE(binding.NameBox()->isEnabled());
  EXPECT_FALSE(Slider("maskDensity")->isEnabled());
  EXPECT_TRUE(Slider("lumFrom")->isHidden());
  // Arming is refused without a session: Armed keeps -1, its value for no tool, and the chip
  // doesn't stay selected.
  PickChip(binding.Tools(), ToolLinear);
  EXPECT_EQ(binding.Armed(), -1);
  EXPECT_TRUE(Selection(binding.Tools()).isEmpty());
  // The brush's own settings need no session.
  PickChip(binding.Shapes(), bsTriangle);
  PickChip(binding.BrushOpts(), 0);
  TypeValue(Slider("brushSize"), 12);
  EXPECT_EQ(binding.BrushShape(), bsTriangle);
  EXPECT_TRUE(binding.BrushErase());
  EXPECT_EQ(binding.BrushSizePct(), 12);
}

TEST_F(MaskBinding, ToolChipsToggleTheArmedToolAndTheSubjectChipIsNeverSelected) {
  TMaskBinding& binding = Bind(NewSession());
  PickChip(binding.Tools(), ToolRadial);
  EXPECT_EQ(binding.Armed(), int(ToolRadial));
  EXPECT_EQ(Selection(binding.Tools()), QStringList({"Radial gradient"}));
  PickChip(binding.Tools(), ToolBrush);
  EXPECT_EQ(Selection(binding.Tools()), QStringList({"Brush"}));
  PickChip(binding.Tools(), ToolBrush);
  EXPECT_EQ(binding.Armed(), -1);
  // Arms a tool first, so that the -1 after the subject pick shows a real disarming.
  PickChip(binding.Tools(), ToolRadial);
  // Without a viewer the subject tool finds nothing to look at; it disarms all the same.
  PickChip(binding.Tools(), ToolSubject);
  EXPECT_EQ(binding.Armed(), -1);
  EXPECT_TRUE(Selection(binding.Tools()).isEmpty());
  // Index 2 in New, Add, Subtract, Intersect. The mode is left on Subtract so that the next
  // session has something to reset.
  PickChip(binding.Modes(), 2);
  EXPECT_EQ(Selection(binding.Modes()), QStringList({"Subtract"}));
  // A new session disarms and goes back to New.
  PickChip(binding.Tools(), ToolLinear);
  binding.SetSession(NewSession());
  EXPECT_EQ(binding.Armed(), -1);
  EXPECT_EQ(binding.Mode(), int(TMaskBinding::ModeNew));
  EXPECT_EQ(Selection(binding.Modes()), QStringList({"New"}));
}

TEST_F(MaskBinding, ShowsTheSelectedMaskWithItsComponentsAndTheSlidersOfTheCurrentOne) {
  TMask sky = NewMask(1, NewLinearComponent(0, 0, 0, 1, moAdd));
  sky.Name = "Sky";
  sky.Density = 0.4;
  sky.Invert = true;
  sky.Components.push_back(
      NewBrushComponent(NewBrushStroke(bsCircle, 0.03, 0.5, false, 0.5, 0.5), moSubtract));
  sky.Components.push_back(NewLuminosityComponent(0.2, 0.7, 0.4, moIntersect));
  sky.Components.push_back(NewColorComponent(200, 30, 0.2, 0.6, moAdd));
  sky.Components.push_back(NewRadialComponent(0.5, 0.5, 0.1, 0.2, moAdd));
  TMaskBinding& binding = Bind(NewSession(MasksState({sky, NewMask(4, Linear())})));
  EXPECT_EQ(binding.List()->Items(), QStringList({"Sky", "Mask 4"}));
  EXPECT_EQ(binding.List()->Selected(), -1);

  // A target key is the letter m and the mask's id, so m1 is the mask with id 1, here in row 0.
  Panel()->SetTarget("m1");
  EXPECT_EQ(binding.List()->Selected(), 0);
  EXPECT_EQ(binding.NameBox()->text(), "Sky");
  EXPECT_TRUE(binding.NameBox()->isEnabled());
  EXPECT_EQ(Selection(binding.Actions()), QStringList({"Invert"}));
  EXPECT_EQ(Slider("maskDensity")->Value(), 40);
  // The first component is listed without an operation, as there is nothing before it to combine
  // with.
  EXPECT_EQ(binding.Comps()->Items(),
            QStringList({"Linear gradient", "Brush - Subtract", "Luminosity - Intersect",
                         "Color - Add", "Radial gradient - Add"}));
  // Sliders show fractions as percentages and hues in degrees: the luminosity component made from
  // 0.2, 0.7 and 0.4 reads 20, 70 and feather 40, while the color one keeps 200 and 30 and turns
  // 0.2 into 20. The radial one was made without a feather and shows the default, 50.
  const struct {
    int comp;
    const char* op;
    QStringList shown;  // the visible component sliders
    std::vector<std::pair<const char*, double>> values;
  } rows[] = {
      {0, "Add", {}, {}},
      {1, "Subtract", {}, {}},
      {2,
       "Intersect",
       {"maskFeather", "lumFrom", "lumTo"},
       {{"maskFeather", 40}, {"lumFrom", 20}, {"lumTo", 70}}},
      {3,
       "Add",
       {"maskFeather", "colorHue", "colorRange", "colorSat"},
       {{"maskFeather", 60}, {"colorHue", 200}, {"colorRange", 30}, {"colorSat", 20}}},
      {4, "Add", {"maskFeather"}, {{"maskFeather", 50}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.comp);
    PickRow(binding.Comps(), row.comp);
    EXPECT_EQ(binding.CompIndex(), row.comp);
    EXPECT_EQ(binding.Comps()->Selected(), row.comp);
    EXPECT_EQ(Selection(binding.Ops()), QStringList({row.op}));
    // Collects the visible names in a fixed order, so that one comparison finds both a missing
    // slider and one too many.
    QStringList shown;
    for (const char* name :
         {"maskFeather", "lumFrom", "lumTo", "colorHue", "colorRange", "colorSat"})
      if (!Slider(name)->isHidden()) shown.append(name);
    EXPECT_EQ(shown, row.shown);
    for (const auto& [name, value] : row.values)
      EXPECT_NEAR(Slider(name)->Value(), value, 1e-9) << name;
  }
  // Another target starts at the first component again.
  Panel()->SetTarget("m4");
  // The loop left the fifth component current, so 0 can only come from the change of target.
  EXPECT_EQ(binding.CompIndex(), 0);
  // The box shows the stored name, which is empty here, although the list shows the default name
  // Mask 4.
  EXPECT_EQ(binding.NameBox()->text(), "");
  EXPECT_EQ(Slider("maskDensity")->Value(), 100);
}

TEST_F(MaskBinding, RenamesOnEnterAndOnLeavingTheBoxOnlyWhenTheTrimmedNameDiffers) {
  TMask sky = NewMask(1, Linear());
  sky.Name = "Sky";
  TMaskBinding& binding = Bind(NewSession(MasksState({sky})));
  Panel()->SetTarget("m1");
  // Focus needs a visible widget, so the tab with the box is shown and pending events are handled
  // before the typing.
  Panel()->SetTab(dtMasks);
  QApplication::processEvents();
  // The rows run on one mask in this order, each starting from the name the last one stored. The
  // first trims to the name already there and makes no step; the blank one clears the name, so
  // label and list fall back to Mask 1.
  const struct {
    const char* typed;
    bool leave;  // commit by leaving the box, else by Enter
    const char* stored;
    const char* label;  // of a new step; none when empty
    const char* listed;
  } rows[] = {
      {"  Sky ", false, "Sky", "", "Sky"},
      {"Clouds", false, "Clouds", "Rename to Clouds", "Clouds"},
      {"  Hills  ", true, "Hills", "Rename to Hills", "Hills"},
      {"   ", false, "", "Rename to Mask 1", "Mask 1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    const int steps = StepCount();
    binding.NameBox()->setFocus();
    binding.NameBox()->setText(row.typed);
    if (row.leave) {
      // The event is sent straight to the box, so leaving it doesn't depend on another widget
      // taking the focus.
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(binding.NameBox(), &out);
    } else {
      QTest::keyClick(binding.NameBox(), Qt::Key_Return);
    }
    EXPECT_EQ(StoredMasks()[0].Name, row.stored);
    EXPECT_EQ(StepCount(), steps + (*row.label ? 1 : 0));
    if (*row.label) {
      EXPECT_EQ(LastLabel(), row.label);
      EXPECT_EQ(LastFocus(), "masks/list");
      // Without a merge key quick renames stay separate steps, as the rising step count also
      // shows.
      EXPECT_EQ(LastMergeKey(), "");
    }
    EXPECT_EQ(binding.List()->Items(), QStringList({row.listed}));
  }
}

TEST_F(MaskBinding, DuplicatesAMaskWithItsLocalKeysAndTargetsTheCopy) {
  TMask sky = NewMask(1, Linear());
  sky.Name = "Sky";
  sky.Density = 0.5;
  // The keys cover a number, a JSON value and a text, plus one key of mask 10. A copy that matched
  // the prefix m1 without its dot would take m10.exposure along as m20.exposure, which is checked
  // for below.
  IEditState state = MasksState({sky})->Apply(
      {TEditChange::Number("m1.exposure", 0.5),
       TEditChange::Json("m1.curveLuma", "[[0,0],[0.5,0.6],[1,1]]"),
       TEditChange::Text("m1.note", "5"), TEditChange::Number("m10.exposure", 1)});
  TMaskBinding& binding = Bind(NewSession(state));
  Panel()->SetTarget("m1");
  PickChip(binding.Actions(), 0);
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Duplicate Sky");
  EXPECT_EQ(LastFocus(), "masks/list");
  const TMasks masks = StoredMasks();
  ASSERT_EQ(masks.size(), 2u);
  EXPECT_EQ(masks[1].Id, 2);
  EXPECT_EQ(masks[1].Name, "Sky 2");
  EXPECT_EQ(masks[1].Density, 0.5);
  EXPECT_EQ(Stored("m2.exposure"), 0.5);
  EXPECT_EQ(State()->Text("m2.curveLuma", ""), State()->Text("m1.curveLuma", ""));
  // A text stays a text.
  TEditValue note;
  ASSERT_TRUE(State()->ValueOf("m2.note", note));
  EXPECT_EQ(note.Kind, evText);
  EXPECT_EQ(note.Text, "5");
  EXPECT_FALSE(State()->Has("m20.exposure"));
  EXPECT_EQ(Panel()->Target(), "m2");
  EXPECT_EQ(binding.List()->Selected(), 1);

  // An unnamed mask's copy stays unnamed; the label names the source by its default name.
  Bind(NewSession(MasksState({NewMask(3, Linear())})));
  Panel()->SetTarget("m3");
  // The second Bind freed the object behind the local reference, so the rest goes through
  // fBinding.
  PickChip(fBinding->Actions(), 0);
  EXPECT_EQ(LastLabel(), "Duplicate Mask 3");
  EXPECT_EQ(StoredMasks()[1].Name, "");
}

// The list is already at MaxMasks, so a copy would exceed the limit. The pick is refused as a
// whole: no step is made and the target stays.
TEST_F(MaskBinding, DuplicatingWithThirtyTwoMasksChangesNothing) {
  TMaskBinding& binding = Bind(NewSession(MasksState(ManyMasks(MaxMasks))));
  Panel()->SetTarget("m5");
  PickChip(binding.Actions(), 0);
  EXPECT_EQ(StepCount(), 0);
  EXPECT_EQ(Panel()->Target(), "m5");
}

TEST_F(MaskBinding, DeletesAMaskWithItsOwnKeysOnlyAndFallsBackToTheWholePhoto) {
  // Mask 30 begins with the same digit as mask 3, so a prefix match without the dot would delete
  // m30.exposure too.
  const IEditState state =
      MasksState({NewMask(3, Linear()), NewMask(30, Linear())})
          ->Apply({TEditChange::Number("m3.exposure", 1), TEditChange::Number("m3.contrast", 20),
                   TEditChange::Number("m30.exposure", 2), TEditChange::Number("g.exposure", 0.3)});
  TMaskBinding& binding = Bind(NewSession(state));
  TDevelopBinding base(Panel());
  base.SetSession(Session());
  Panel()->SetTarget("m3");
  Events().clear();
  PickChip(binding.Actions(), 1);
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Delete Mask 3");
  // One step carries the list and the mask's local keys, so a single undo restores them together.
  EXPECT_EQ(LastChangedKeys(), QStringList({"m3.contrast", "m3.exposure", "masks"}));
  EXPECT_EQ(Stored("m30.exposure"), 2);
  EXPECT_EQ(Panel()->Target(), "g");
  EXPECT_EQ(binding.List()->Items(), QStringList({"Mask 30"}));
  EXPECT_EQ(binding.List()->Selected(), -1);
  // The fall-back reached the binding inside its own refresh: one look report, no edit.
  EXPECT_EQ(Events(), QStringList({"look"}));
  // Undo brings the mask back, untargeted.
  Session()->Undo();
  EXPECT_EQ(binding.List()->Items(), QStringList({"Mask 3", "Mask 30"}));
  EXPECT_EQ(Stored("m3.contrast"), 20);
}

TEST_F(MaskBinding, RemovesTheCurrentComponentAndTheLastOneWithItsMask) {
  TMask mask = NewMask(2, Linear());
  mask.Components.push_back(NewRadialComponent(0.5, 0.5, 0.1, 0.1, moSubtract));
  mask.Components.push_back(NewLuminosityComponent(0, 0.5, 0.4, moIntersect));
  TMaskBinding& binding = Bind(NewSession(MasksState({mask})));
  Panel()->SetTarget("m2");
  PickRow(binding.Comps(), 1);
  PickChip(binding.CompActions(), 0);
  EXPECT_EQ(LastLabel(), "Remove from Mask 2");
  // Index 1 was the radial component. The luminosity one has moved up into its place, yet the
  // current index goes back to 0.
  ASSERT_EQ(StoredMasks()[0].Components.size(), 2u);
  EXPECT_EQ(StoredMasks()[0].Components[1].Kind, mkLuminosity);
  EXPECT_EQ(binding.CompIndex(), 0);
  PickChip(binding.CompActions(), 0);
  PickChip(binding.CompActions(), 0);
  EXPECT_EQ(StepCount(), 3);
  // The third removal counts as deleting the mask and carries that label key.
  EXPECT_EQ(LastStep().LabelKey, "develop.edit.maskDelete");
  EXPECT_FALSE(State()->Has("masks"));
  EXPECT_EQ(Panel()->Target(), "g");
}

TEST_F(MaskBinding, ChangesTheOpOfEveryComponentButTheFirstAndInvertsTheMask) {
  TMask mask = NewMask(1, Linear());
  mask.Components.push_back(NewRadialComponent(0.5, 0.5, 0.1, 0.1, moAdd));
  TMaskBinding& binding = Bind(NewSession(MasksState({mask})));
  Panel()->SetTarget("m1");
  // The first component is current here and its operation is fixed at Add: the pick makes no step
  // and the chip goes back.
  PickChip(binding.Ops(), moSubtract);
  EXPECT_EQ(StepCount(), 0);
  EXPECT_EQ(Selection(binding.Ops()), QStringList({"Add"}));
  PickRow(binding.Comps(), 1);
  PickChip(binding.Ops(), moIntersect);
  EXPECT_EQ(LastLabel(), "Combination in Mask 1");
  EXPECT_EQ(StoredMasks()[0].Components[1].Op, moIntersect);
  EXPECT_EQ(Selection(binding.Ops()), QStringList({"Intersect"}));
  EXPECT_EQ(binding.Comps()->Items()[1], "Radial gradient - Intersect");
  PickChip(binding.Actions(), 2);
  EXPECT_EQ(LastLabel(), "Invert Mask 1");
  EXPECT_TRUE(StoredMasks()[0].Invert);
  EXPECT_EQ(Selection(binding.Actions()), QStringList({"Invert"}));
}

TEST_F(MaskBinding, SlidersEditTheSelectedMaskWithinTheirRanges) {
  TMask mask = NewMask(1, NewLuminosityComponent(0.2, 0.6, 0.4, moAdd));
  mask.Components.push_back(NewColorComponent(100, 20, 0.12, 0.5, moAdd));
  Bind(NewSession(MasksState({mask})));
  Panel()->SetTarget("m1");
  // The rows edit one session in turn, so the limits move: the first stores 0.6 because "to" is
  // still 0.6, the second raises "to" to 0.9, and the third stops at 0.6 because that is "from" by
  // then. The label keeps the typed 80 even where the stored value differs. Input beyond a
  // slider's range is cut, as 500 becomes 90.
  const struct {
    int comp;
    const char* slider;
    double typed;
    const char* label;
    double TMaskComponent::*field;
    double stored;
  } rows[] = {
      {0, "lumFrom", 80, "Mask range 80", &TMaskComponent::X1, 0.6},  // above "to": takes it
      {0, "lumTo", 90, "Mask range 90", &TMaskComponent::X2, 0.9},
      {0, "lumTo", 10, "Mask range 10", &TMaskComponent::X2, 0.6},  // below "from": takes it
      {0, "maskFeather", 25, "Feather 25", &TMaskComponent::Feather, 0.25},
      {1, "colorHue", 359.4, "Mask range 359", &TMaskComponent::X1, 359},
      {1, "colorRange", 500, "Mask range 90", &TMaskComponent::X2, 90},
      {1, "colorSat", 33, "Mask range 33", &TMaskComponent::Y1, 0.33},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.slider);
    // Time passes between the rows because rows of one slider share a merge key, as the two for
    // lumTo do.
    Clock().Advance(1000);
    PickRow(fBinding->Comps(), row.comp);
    TypeValue(Slider(row.slider), row.typed);
    EXPECT_EQ(LastLabel(), row.label);
    // The trailing 1 is the mask's id, which keeps edits of different masks from merging.
    EXPECT_EQ(LastMergeKey(), QString("masks.") + LastStep().LabelKey + "1");
    EXPECT_NEAR(StoredMasks()[0].Components[size_t(row.comp)].*row.field, row.stored, 1e-9);
  }
}

TEST_F(MaskBinding, WheelStepsOnTheDensityOfOneMaskMergeAndOfAnotherMaskDoNot) {
  Bind(NewSession(MasksState({NewMask(2, Linear()), NewMask(3, Linear())})));
  Panel()->SetTarget("m2");
  // Each wheel step down takes one percent: 100 becomes 99, then 98 within the same step, as the
  // second comes soon after with the same merge key.
  WheelSlider(Slider("maskDensity"), -1);
  Clock().Advance(100);
  WheelSlider(Slider("maskDensity"), -1);
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastMergeKey(), "masks.develop.edit.maskDensity2");
  EXPECT_EQ(LastLabel(), "Mask density 98");
  EXPECT_NEAR(StoredMasks()[0].Density, 0.98, 1e-9);
  Panel()->SetTarget("m3");
  // The same interval as before, so it is the mask's id in the merge key that keeps this step
  // apart.
  Clock().Advance(100);
  WheelSlider(Slider("maskDensity"), -1);
  EXPECT_EQ(StepCount(), 2);
  EXPECT_NEAR(StoredMasks()[1].Density, 0.99, 1e-9);
}

TEST_F(MaskBinding, ADensityDragIsOneStepReportedAtItsEndAndTheBrushSlidersMakeNone) {
  TMaskBinding& binding = Bind(NewSession(MasksState({NewMask(1, Linear())})));
  Panel()->SetTarget("m1");
  Events().clear();
  // The whole drag leaves one step with its last value, 50; the 70 on the way leaves none.
  DragSlider(Slider("maskDensity"), {100, 70, 50});
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Mask density 50");
  EXPECT_EQ(LastMergeKey(), "");
  EXPECT_NEAR(StoredMasks()[0].Density, 0.5, 1e-9);
  EXPECT_EQ(Events(), QStringList({"edited", "look"}));
  // Brush settings belong to the binding and not to the photo's state, so the step count stays at
  // 1.
  DragSlider(Slider("brushSize"), {6, 20});
  TypeValue(Slider("brushFeather"), 10);
  EXPECT_EQ(StepCount(), 1);
  EXPECT_EQ(binding.BrushSizePct(), 20);
  EXPECT_EQ(binding.BrushFeatherPct(), 10);
}

TEST_F(MaskBinding, ShowsTheSelectedMaskOnlyWhileTheChipIsOnAndReportsTheLook) {
  TMaskBinding& binding = Bind(NewSession(MasksState({NewMask(7, Linear())})));
  EXPECT_EQ(binding.ShowMaskId(), 0);
  PickChip(binding.View(), 0);
  EXPECT_EQ(Events(), QStringList({"look"}));
  EXPECT_EQ(binding.ShowMaskId(), 0);  // no mask targeted
  Panel()->SetTarget("m7");
  // The chip is still on from before, so choosing the mask is enough to show it.
  EXPECT_EQ(binding.ShowMaskId(), 7);
  PickChip(binding.View(), 0);
  EXPECT_EQ(binding.ShowMaskId(), 0);
}

TEST_F(MaskBinding, AReadOnlySessionListsTheMasksAndTakesNoEdit) {
  TMask sky = NewMask(1, NewLuminosityComponent(0.1, 0.5, 0.4, moAdd));
  sky.Name = "Sky";
  TMaskBinding& binding = Bind(NewSession(MasksState({sky}), true));
  Panel()->SetTarget("m1");
  EXPECT_EQ(binding.List()->Items(), QStringList({"Sky"}));
  EXPECT_FALSE(binding.NameBox()->isEnabled());
  EXPECT_FALSE(Slider("maskDensity")->isEnabled());
  EXPECT_FALSE(Slider("lumFrom")->isEnabled());
  // Tries Duplicate, Delete and Invert in turn; one that got through would change the stored text
  // or the step count below.
  for (int action = 0; action < 3; ++action)
    PickChip(binding.Actions(), action);
  PickChip(binding.CompActions(), 0);
  // The slider's events as the program would fire them, which input cannot while it is disabled.
  TKelvoSlider* density = Slider("maskDensity");
  density->OnBeginDrag();
  density->SetValue(50);
  density->OnEndDrag();
  EXPECT_EQ(Session()->State()->Text("masks", ""), MasksToJson({sky}));
  EXPECT_EQ(StepCount(), 0);
}

TEST_F(MaskBinding, FreedBeforeThePanelTheMaskAndRedEyeBindingsLeaveNoHandlerBehind) {
  TMaskBinding& binding = Bind(NewSession(MasksState({NewMask(1, Linear())})));
  Panel()->SetTarget("m1");
  // Fetched while the binding lives, since the widgets belong to the panel and stay usable after
  // it.
  TChipBar* tools = binding.Tools();
  QLineEdit* name = binding.NameBox();
  auto retouch = std::make_unique<TRetouchBinding>(Panel());
  TChipBar* redEyeTool = retouch->Tool();
  // From here on the local reference is dangling, and only the widget pointers may be used.
  fBinding.reset();
  retouch.reset();
  EXPECT_FALSE(tools->OnPick);
  EXPECT_FALSE(redEyeTool->OnPick);
  for (const char* slider : {"maskDensity", "brushSize", "redEyeSize"}) {
    EXPECT_FALSE(Slider(slider)->OnChange) << slider;
    EXPECT_FALSE(Slider(slider)->OnEndDrag) << slider;
  }
  EXPECT_FALSE(SectionOf(dtRetouch, "redeye")->OnReset);
  // The name box commits nothing any more.
  name->setText("Sky");
  // A handler left behind would turn this key press into a rename of mask 1 and add a step.
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(StepCount(), 0);
}

TEST_F(MaskBinding, ApplyLanguageRelabelsTheMaskAndRedEyeControls) {
  TMaskBinding& binding = Bind(NewSession(MasksState({NewMask(1, Linear())})));
  TRetouchBinding retouch(Panel());
  retouch.SetSession(Session());
  // Set after both bindings are filled, so the controls hold the earlier texts until ApplyLanguage
  // puts in the new ones.
  TScopedLanguage german(alGerman);
  binding.ApplyLanguage();
  retouch.ApplyLanguage();
  EXPECT_EQ(binding.Tools()->Items()[0].Text, "Linearer Verlauf");
  // The default name follows the language when the list is filled and isn't stored with the mask.
  EXPECT_EQ(binding.List()->Items(), QStringList({"Maske 1"}));
  EXPECT_EQ(Slider("maskDensity")->Caption(), "Dichte");
  EXPECT_EQ(retouch.Tool()->Items()[0].Text, "Rote Augen");
  EXPECT_EQ(retouch.List()->EmptyText(), "Noch keine Korrekturen");
  retouch.SetSession(nullptr);
}
