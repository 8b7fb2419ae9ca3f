/*
 * Exercises the binding that ties the develop panel's sliders, resets and section eyes to an edit
 * session. A test puts a binding on the fixture's panel, hands it a session holding chosen stored
 * keys, acts on the widgets, and then reads back the stored keys, the last step's label, focus and
 * merge key, and the recorded events. "edited" and "look" land in one shared list, so their order
 * can be checked, and tests clear that list after setup whenever the events of SetSession would be
 * in the way. A key such as g.exposure belongs to the whole photo and m3.exposure to mask 3. A
 * value equal to its default is kept as no key at all.
 */
#include "bindings/DevelopBinding.h"

#include <QLabel>
#include <cmath>

#include "bindings/BindingProtocol.h"
#include "bindings/DetailBinding.h"
#include "bindings/GeometryBinding.h"
#include "tests/bindings/BindingKit.h"

namespace {

// The caller owns the binding that Bind() returns, while the panel belongs to the fixture. Tests
// that loop over cases declare the binding inside the loop body, so one binding is gone before the
// next fills the same panel.
class DevelopBinding : public BindingTest {
 protected:
  // A binding on the panel whose events are recorded as "edited" and "look".
  std::unique_ptr<TDevelopBinding> Bind() {
    auto binding = std::make_unique<TDevelopBinding>(Panel());
    Record(binding->OnEdited, "edited");
    Record(binding->OnLookChanged, "look");
    return binding;
  }
  // Targets mask 3 of the panel's list.
  void TargetMask() {
    // The target name is "m" plus the id given here, and it is also the prefix of the keys then
    // shown and edited, as in m3.blacks.
    Panel()->SetMasks({{3, "Sky"}});
    Panel()->SetTarget("m3");
  }
};

// isHidden() asks for a slider's own hidden flag, not whether it is on screen, so this works on a
// panel that was not shown. It matters for white balance, where the sliders not meant for the
// current target stay in the section but are hidden.
QStringList Captions(const TPanelSection* section) {
  QStringList captions;
  for (const auto* slider :
       section->Content()->findChildren<TKelvoSlider*>(Qt::FindDirectChildrenOnly))
    if (!slider->isHidden()) captions.append(slider->Caption());
  return captions;
}

}  // namespace

TEST_F(DevelopBinding, FillsItsFiveSectionsWithDisabledDefaultSlidersUntilASessionComes) {
  auto binding = Bind();
  const struct {
    const char* id;
    QStringList captions;
  } sections[] = {
      {"wb", {"Temperature", "Tint"}},
      {"tone", {"Exposure", "Contrast", "Highlights", "Shadows", "Whites", "Blacks"}},
      {"color", {"Vibrance", "Saturation"}},
      {"filter", {"Warm / cool", "Filter hue", "Filter density", "Neutral density (stops)"}},
      {"grain", {"Amount", "Size"}},
  };
  for (const auto& s : sections) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(Captions(SectionOf(dtBase, s.id)), s.captions);
    // An unfilled section holds a QLabel as placeholder, so finding none at any depth shows that
    // it was replaced.
    EXPECT_TRUE(SectionOf(dtBase, s.id)->Content()->findChildren<QLabel*>().isEmpty());
  }
  // The presence section is the detail binding's: it keeps its placeholder.
  EXPECT_FALSE(SectionOf(dtBase, "presence")->Content()->findChildren<QLabel*>().isEmpty());
  EXPECT_EQ(binding->Sliders().size(), 16u);
  EXPECT_EQ(binding->Kelvin()->Value(), 5500);
  EXPECT_TRUE(binding->Kelvin()->LogScale());
  // Size rests at 25 and not at 0, so a test that expects the grain size key to vanish has to type
  // 25.
  EXPECT_EQ(Slider("grainSize")->Value(), 25);
  for (const TKelvoSlider* slider : Panel()->findChildren<TKelvoSlider*>())
    EXPECT_FALSE(slider->isEnabled()) << slider->objectName().toStdString();

  // Two sections get a stored key and grain gets none, which is what the three Modified() checks
  // below tell apart. Loading counts as a change of look but not as an edit.
  binding->SetSession(NewSession(StateOf({{"g.exposure", 1.25}, {"g.wbKelvin", 4000}})));
  EXPECT_EQ(Events(), QStringList({"look"}));
  EXPECT_EQ(Slider("exposure")->Value(), 1.25);
  EXPECT_EQ(binding->Kelvin()->Value(), 4000);
  EXPECT_TRUE(Slider("exposure")->isEnabled());
  EXPECT_TRUE(SectionOf(dtBase, "tone")->Modified());
  EXPECT_TRUE(SectionOf(dtBase, "wb")->Modified());
  EXPECT_FALSE(SectionOf(dtBase, "grain")->Modified());
  // The same session again changes nothing.
  binding->SetSession(Session());
  EXPECT_EQ(Events(), QStringList({"look"}));
}

// Another session whose values and editability match shows as the last one did; one that
// differs in either shows its own.
TEST_F(DevelopBinding, AnotherSessionShowsItsOwnValuesAndEditability) {
  auto binding = Bind();
  const IEditState stored = StateOf({{"g.exposure", 1.25}});
  binding->SetSession(NewSession(stored));
  binding->SetSession(NewSession(StateOf({{"g.exposure", 1.25}})));
  EXPECT_EQ(Slider("exposure")->Value(), 1.25);
  EXPECT_TRUE(Slider("exposure")->isEnabled());
  EXPECT_TRUE(SectionOf(dtBase, "tone")->Modified());
  // The values equal those of the session before and only the read-only flag differs. An update
  // skipped on equal values alone would leave the slider enabled.
  binding->SetSession(NewSession(stored, true));
  EXPECT_EQ(Slider("exposure")->Value(), 1.25);
  EXPECT_FALSE(Slider("exposure")->isEnabled());
  binding->SetSession(NewSession(StateOf({{"g.exposure", 0.5}})));
  EXPECT_EQ(Slider("exposure")->Value(), 0.5);
  EXPECT_TRUE(Slider("exposure")->isEnabled());
  // A session without stored keys has to bring the sliders back to their defaults; otherwise the
  // 0.5 of the session before would stay on show.
  binding->SetSession(NewSession());
  EXPECT_EQ(Slider("exposure")->Value(), 0);
  EXPECT_FALSE(SectionOf(dtBase, "tone")->Modified());
  binding->SetSession(nullptr);
  EXPECT_FALSE(Slider("exposure")->isEnabled());
}

// Typing the default deletes the key but still makes a step whose label names the value: 25 typed
// over a stored grain size of 40 gives "Size +25" and no g.grainSize. toneDot is the tone
// section's modified mark afterwards. With contrast 30 and blacks 5 stored, typing contrast 0
// leaves the mark on because of blacks.
TEST_F(DevelopBinding, ATypedValueIsOneStepWithItsSignedLabelSectionFocusAndKeyAsMergeKey) {
  struct TCase {
    const char* slider;
    IEditState before;
    QString typed;
    const char* key;
    double stored;  // NaN: the key is deleted
    const char* label;
    const char* focus;
    bool toneDot;
  };
  // A number here would be read as a value to find in the state, so a missing key needs a marker
  // that is not a number.
  const double none = std::nan("");
  const TCase cases[] = {
      {"exposure", nullptr, "0.5", "g.exposure", 0.5, "Exposure +0.50", "base/tone", true},
      {"contrast", nullptr, "-12", "g.contrast", -12, "Contrast -12", "base/tone", true},
      {"contrast", StateOf({{"g.contrast", 30}}), "0", "g.contrast", none, "Contrast 0",
       "base/tone", false},
      {"contrast", StateOf({{"g.contrast", 30}, {"g.blacks", 5}}), "0", "g.contrast", none,
       "Contrast 0", "base/tone", true},
      {"grainSize", StateOf({{"g.grainSize", 40}}), "25", "g.grainSize", none, "Size +25",
       "base/grain", false},
      {"filterNd", nullptr, "1.5", "g.filterNd", 1.5, "Neutral density (stops) +1.5", "base/filter",
       false},
      {"wbTint", nullptr, "-20", "g.wbTint", -20, "Tint -20", "base/wb", false},
      {"wbKelvin", StateOf({{"g.wbKelvin", 4000}}), "5500", "g.wbKelvin", none, "Temperature +5500",
       "base/wb", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto binding = Bind();
    binding->SetSession(NewSession(c.before));
    // SetSession has just recorded a "look", which would otherwise precede the pair expected from
    // the typed value.
    Events().clear();
    TypeInto(Slider(c.slider), c.typed);
    ExpectSliderStep(c.label, c.focus, c.key, c.stored);
    EXPECT_EQ(SectionOf(dtBase, "tone")->Modified(), c.toneDot);
    EXPECT_EQ(Events(), QStringList({"edited", "look"}));
  }
}

TEST_F(DevelopBinding, LabelsUseTheUserLocaleDecimalSeparatorAndNoGroupSeparator) {
  struct TCase {
    double value;
    int decimals;
    const char* point;
    const char* comma;
  };
  // Zero gets no sign, and digits beyond the given decimals are rounded: -1.26 with one decimal
  // reads -1.3. 25000 is the case that would show a group separator.
  const TCase cases[] = {
      {0.5, 2, "+0.50", "+0,50"}, {-12, 0, "-12", "-12"},         {0, 0, "0", "0"},
      {0, 2, "0.00", "0,00"},     {25000, 0, "+25000", "+25000"}, {-1.26, 1, "-1.3", "-1,3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.point);
    EXPECT_EQ(SignedText(c.value, c.decimals), c.point);
    // The German locale lasts until the end of the loop body, so the check with a decimal point in
    // the next pass runs under the previous locale again.
    TScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SignedText(c.value, c.decimals), c.comma);
  }
  auto binding = Bind();
  binding->SetSession(NewSession());
  {
    // The locale has to cover the typing, since "0,5" is read with its comma. It ends before the
    // checks, which shows that the step keeps the number as text: the label still says +0,50
    // afterwards.
    TScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    TypeInto(Slider("exposure"), "0,5");
  }
  EXPECT_EQ(LastLabel(), "Exposure +0,50");
  EXPECT_EQ(Stored("g.exposure"), 0.5);
  EXPECT_EQ(UndoText(), "Undo Exposure +0,50");
}

TEST_F(DevelopBinding, ChangesOfOneSliderMergeWithinTheSessionWindowOnly) {
  struct TCase {
    const char* second;
    int gapMs;
    int steps;
  };
  // The gap is tested one millisecond to either side of the window. Contrast after 10 ms is well
  // inside it and still makes a second step, because its merge key differs.
  const TCase cases[] = {
      {"exposure", 0, 1},
      {"exposure", DefaultMergeWindowMs - 1, 1},
      {"exposure", DefaultMergeWindowMs + 1, 2},
      {"contrast", 10, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.second << " after " << c.gapMs << " ms");
    auto binding = Bind();
    binding->SetSession(NewSession());
    TypeValue(Slider("exposure"), 0.3);
    // Time moves by hand on the test clock, so the outcome does not depend on how fast the test
    // runs.
    Clock().Advance(c.gapMs);
    TypeValue(Slider(c.second), 0.6);
    EXPECT_EQ(StepCount(), c.steps);
    if (c.steps == 1) {
      // A merged step takes the label of the later change, 0.60 and not 0.30.
      EXPECT_EQ(LastLabel(), "Exposure +0.60");
    }
  }
  // Wheel steps merge too: three notches of 0.01 are one step.
  auto binding = Bind();
  binding->SetSession(NewSession());
  WheelSlider(Slider("exposure"), 1);
  WheelSlider(Slider("exposure"), 2);
  EXPECT_EQ(StepCount(), 1);
  EXPECT_EQ(Stored("g.exposure"), 0.03);
}

TEST_F(DevelopBinding, ADragIsOneStepAndItsEndIsReportedEvenWithoutAStep) {
  auto binding = Bind();
  binding->SetSession(NewSession());
  Events().clear();
  // The drag ends in one step with an empty merge key, unlike a typed value, whose merge key is
  // the slider's own key.
  DragSlider(Slider("exposure"), {0, 0.25, 0.5});
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Exposure +0.50");
  EXPECT_EQ(LastFocus(), "base/tone");
  EXPECT_EQ(LastMergeKey(), "");
  EXPECT_EQ(Stored("g.exposure"), 0.5);
  // Every update reached the main window through the session listener; the end is reported once.
  ASSERT_FALSE(Events().isEmpty());
  // An update during the drag gives "edited" and "look" as a pair. The end adds one more "edited"
  // without a "look", hence the difference of one.
  EXPECT_EQ(Events().count("edited"), Events().count("look") + 1);
  EXPECT_EQ(Events().last(), "edited");

  Events().clear();
  // The drag comes back to contrast's default, so nothing is left to store. The count of 1 is
  // still the exposure step from above, yet the end of the drag is reported.
  DragSlider(Slider("contrast"), {0, 40, 0});
  EXPECT_EQ(StepCount(), 1);
  EXPECT_FALSE(State()->Has("g.contrast"));
  EXPECT_EQ(Events().last(), "edited");
}

TEST_F(DevelopBinding, EveryHandlerIsInertWithoutASessionAndWithAReadOnlyOne) {
  // Both passes must behave alike for the input, but the state and step count can be asked for
  // only in the read-only pass, as the other has no session.
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "no session");
    auto binding = Bind();
    const IEditState stored = StateOf({{"g.exposure", 1}, {"g.wbTint", 5}});
    if (readOnly) binding->SetSession(NewSession(stored, true));
    Events().clear();
    TKelvoSlider* exposure = Slider("exposure");
    EXPECT_FALSE(exposure->isEnabled());
    // The slider's setter fires OnChange even while disabled; input reaches nothing either.
    exposure->SetValue(2);
    // SetValue is tried outside and inside a drag, because a drag takes its own way through the
    // handlers and has to be refused as well.
    exposure->OnBeginDrag();
    exposure->SetValue(3);
    exposure->OnEndDrag();
    binding->Kelvin()->SetValue(7000);
    ClickReset(SectionOf(dtBase, "wb"));
    ClickReset(SectionOf(dtBase, "tone"));
    EXPECT_EQ(Events(), QStringList());
    if (readOnly) {
      EXPECT_EQ(State(), stored);
      EXPECT_EQ(StepCount(), 0);
    }
  }
}

TEST_F(DevelopBinding, AMaskTargetShowsAndEditsTheMaskKeysWithRelativeWhiteBalance) {
  auto binding = Bind();
  binding->SetSession(NewSession(StateOf(
      {{"g.wbKelvin", 4000}, {"g.exposure", 1}, {"m3.temperature", 20}, {"m3.blacks", -5}})));
  TargetMask();
  EXPECT_EQ(Captions(SectionOf(dtBase, "wb")), QStringList({"Temperature", "Tint"}));
  EXPECT_TRUE(binding->Kelvin()->isHidden());
  EXPECT_FALSE(Slider("temperature")->isHidden());
  EXPECT_EQ(Slider("temperature")->Value(), 20);
  // The mask has no exposure of its own and shows the default 0, not the photo's 1: a mask does
  // not inherit the photo's values.
  EXPECT_EQ(Slider("exposure")->Value(), 0);
  EXPECT_EQ(Slider("blacks")->Value(), -5);

  TypeValue(Slider("exposure"), 0.5);
  EXPECT_EQ(LastChangedKeys(), QStringList({"m3.exposure"}));
  EXPECT_EQ(LastMergeKey(), "m3.exposure");
  // The white-balance reset under a mask leaves the whole photo's kelvin alone.
  ClickReset(SectionOf(dtBase, "wb"));
  EXPECT_EQ(LastLabel(), "Reset: White balance");
  EXPECT_EQ(LastChangedKeys(), QStringList({"m3.temperature"}));
  EXPECT_EQ(Stored("g.wbKelvin"), 4000);
  EXPECT_FALSE(SectionOf(dtBase, "wb")->Modified());

  // Back on the whole photo, its own exposure 1 returns instead of the mask's 0.5, and white
  // balance counts as modified again because g.wbKelvin was left at 4000.
  Panel()->SetTarget("g");
  EXPECT_FALSE(binding->Kelvin()->isHidden());
  EXPECT_TRUE(Slider("temperature")->isHidden());
  EXPECT_EQ(Slider("exposure")->Value(), 1);
  EXPECT_TRUE(SectionOf(dtBase, "wb")->Modified());
}

TEST_F(DevelopBinding, ASectionResetRemovesTheStoredKeysOfTheTargetInOneStep) {
  struct TCase {
    const char* section;
    IEditState before;
    QStringList removed;  // empty: no step
    const char* label;
  };
  // The second case removes g.temperature along with g.wbKelvin, although the relative slider is
  // hidden for the whole photo. Vibrance belongs to the color section, so a tone reset leaves it
  // alone, and with nothing else stored there is no step.
  const TCase cases[] = {
      {"wb", StateOf({{"g.wbTint", 12}, {"g.exposure", 1}}), {"g.wbTint"}, "Reset: White balance"},
      {"wb",
       StateOf({{"g.wbKelvin", 4000}, {"g.temperature", 3}}),
       {"g.temperature", "g.wbKelvin"},
       "Reset: White balance"},
      {"tone",
       StateOf({{"g.contrast", 5}, {"g.whites", -3}, {"g.vibrance", 2}}),
       {"g.contrast", "g.whites"},
       "Reset: Tone"},
      {"grain", StateOf({{"g.grainSize", 50}}), {"g.grainSize"}, "Reset: Grain"},
      {"tone", StateOf({{"g.vibrance", 2}}), {}, ""},
      {"filter", nullptr, {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.section);
    auto binding = Bind();
    binding->SetSession(NewSession(c.before));
    ClickReset(SectionOf(dtBase, c.section));
    if (c.removed.isEmpty()) {
      EXPECT_EQ(StepCount(), 0);
      continue;
    }
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), c.label);
    EXPECT_EQ(LastFocus(), QStringLiteral("base/") + c.section);
    EXPECT_EQ(LastMergeKey(), "");
    EXPECT_EQ(LastChangedKeys(), c.removed);
    EXPECT_FALSE(SectionOf(dtBase, c.section)->Modified());
  }
}

TEST_F(DevelopBinding, TheAsShotWhiteBalanceIsTheDefaultOfKelvinAndTint) {
  auto binding = Bind();
  binding->SetSession(NewSession());
  Events().clear();
  binding->SetWhiteBalance({true, 7000, 12});
  EXPECT_EQ(Events(), QStringList({"look"}));
  EXPECT_EQ(binding->Kelvin()->DefaultValue(), 7000);
  EXPECT_EQ(binding->Kelvin()->Value(), 7000);
  EXPECT_EQ(binding->KelvinTint()->Value(), 12);
  // Setting the same white balance again is silent, so the list still holds the single "look" from
  // before.
  binding->SetWhiteBalance({true, 7000, 12});
  EXPECT_EQ(Events(), QStringList({"look"}));

  // A stored temperature stays; the reset to the as-shot value deletes the key again.
  TypeValue(binding->Kelvin(), 4000);
  EXPECT_EQ(Stored("g.wbKelvin"), 4000);
  binding->SetWhiteBalance({true, 6500, 12});
  EXPECT_EQ(binding->Kelvin()->Value(), 4000);
  // Going past the merge window keeps the reset from joining the step made by typing 4000.
  Clock().Advance(DefaultMergeWindowMs + 1);
  DoubleClickSlider(binding->Kelvin());
  EXPECT_FALSE(State()->Has("g.wbKelvin"));
  EXPECT_EQ(binding->Kelvin()->Value(), 6500);

  // Outside the range the default is clamped, and the reset stores the clamped value.
  binding->SetWhiteBalance({true, 30000, -170});
  EXPECT_EQ(binding->Kelvin()->DefaultValue(), 25000);
  EXPECT_EQ(binding->KelvinTint()->DefaultValue(), -150);
  TypeValue(binding->Kelvin(), 9000);
  Clock().Advance(DefaultMergeWindowMs + 1);
  DoubleClickSlider(binding->Kelvin());
  EXPECT_EQ(Stored("g.wbKelvin"), 25000);
}

TEST_F(DevelopBinding, UndoAndRedoOpenTheStepsSectionWhicheverBindingMadeIt) {
  auto binding = Bind();
  binding->SetSession(NewSession());
  SectionOf(dtDetail, "noise")->SetExpanded(false);
  // The noise step goes straight to the session with a focus in another tab, as if a different
  // binding had made it. Applying it does not move the panel, as the check of the tab below shows.
  Session()->Apply("develop.param.noiseLum", {"+20"}, {TEditChange::Number("g.noiseLum", 20)},
                   "detail/noise");
  TypeValue(Slider("exposure"), 1);
  ASSERT_EQ(Panel()->Tab(), dtBase);
  Events().clear();

  // The first undo takes back exposure and stays on the base tab. The second takes back the noise
  // step, so the panel switches to detail and opens the section collapsed above.
  Session()->Undo();
  EXPECT_EQ(Panel()->Tab(), dtBase);
  EXPECT_EQ(Slider("exposure")->Value(), 0);
  Session()->Undo();
  EXPECT_EQ(Panel()->Tab(), dtDetail);
  EXPECT_TRUE(SectionOf(dtDetail, "noise")->Expanded());
  EXPECT_EQ(Events(), QStringList({"edited", "look", "edited", "look"}));
  SectionOf(dtBase, "tone")->SetExpanded(false);
  Session()->Redo();
  Session()->Redo();
  EXPECT_EQ(Panel()->Tab(), dtBase);
  EXPECT_TRUE(SectionOf(dtBase, "tone")->Expanded());
  EXPECT_EQ(Slider("exposure")->Value(), 1);
}

TEST_F(DevelopBinding, EyesSwitchSectionsOffForTheLookOnlyInAFixedOrder) {
  auto binding = Bind();
  // The mask's contrast is there to show that the tone eye also covers masks. If it hid the
  // photo's tone alone, a look would still be built from m1.contrast.
  const IEditState stored = StateOf({{"g.exposure", 1}, {"m1.contrast", 40}});
  binding->SetSession(NewSession(stored));
  ASSERT_NE(binding->BuildLook(600, 400, 0), nullptr);
  Events().clear();
  ClickEye(SectionOf(dtBase, "tone"));
  EXPECT_EQ(Events(), QStringList({"look"}));
  EXPECT_EQ(binding->DisabledSections(), QStringList({"tone"}));
  // Without the tone of the photo and of the mask nothing is left to develop.
  EXPECT_EQ(binding->BuildLook(600, 400, 0), nullptr);
  EXPECT_EQ(State(), stored);
  EXPECT_TRUE(SectionOf(dtBase, "tone")->Modified());

  // The eyes are clicked in a mixed order, while the result comes in a fixed one. Presence is
  // clicked too and does not appear in the list. Only the first pair spells out its type, which
  // the others then take.
  for (const auto& [tab, id] : {std::pair{dtColor, "mixer"},
                                {dtBase, "grain"},
                                {dtCurve, "curve"},
                                {dtBase, "wb"},
                                {dtColor, "grading"},
                                {dtBase, "presence"}})
    ClickEye(SectionOf(tab, id));
  EXPECT_EQ(binding->DisabledSections(),
            QStringList({"wb", "tone", "grain", "curve", "grading", "mixer"}));
}

TEST_F(DevelopBinding, BuildLookNeedsASessionButBuildLookForDoesNot) {
  auto binding = Bind();
  EXPECT_EQ(binding->BuildLook(600, 400, 0), nullptr);
  // BuildLookFor works on the state it is given, so no session is needed. The empty state yields
  // no look because there is nothing to develop.
  EXPECT_NE(binding->BuildLookFor(StateOf({{"g.exposure", 1}}), 600, 400), nullptr);
  EXPECT_EQ(binding->BuildLookFor(EmptyEditState(), 600, 400), nullptr);
}

TEST_F(DevelopBinding, ApplyLanguageRelabelsTheControlsAndStepLabelsFollowTheLanguage) {
  auto binding = Bind();
  TDetailBinding detail(Panel());
  TGeometryBinding geometry(Panel());
  binding->SetSession(NewSession());
  // The step is made before the language changes, so its label below has to be translated when it
  // is read.
  TypeValue(Slider("exposure"), 0.5);
  TScopedLanguage german(alGerman);
  binding->ApplyLanguage();
  detail.ApplyLanguage();
  geometry.ApplyLanguage();
  EXPECT_EQ(Slider("exposure")->Caption(), "Belichtung");
  EXPECT_EQ(binding->Kelvin()->Caption(), "Temperatur");
  EXPECT_EQ(Slider("angle")->Caption(), "Gerade ausrichten");
  EXPECT_EQ(geometry.Shapes()->Items()[5].Text, "Frei");
  EXPECT_EQ(detail.ZoomChip()->Items()[0].Text, "100-%-Ansicht");
  // A step keeps its key and arguments: its label is made in the language shown.
  EXPECT_EQ(UndoText(), "Rückgängig: Belichtung +0.50");
}

TEST_F(DevelopBinding, FreedBeforeThePanelItLeavesNoHandlerBehind) {
  auto binding = Bind();
  binding->SetSession(NewSession(StateOf({{"g.contrast", 10}})));
  TKelvoSlider* contrast = Slider("contrast");
  // The slider belongs to the panel and outlives the binding, so the pointer taken above stays
  // valid for the calls below.
  binding.reset();
  Events().clear();
  contrast->SetValue(20);
  ClickReset(SectionOf(dtBase, "tone"));
  ClickEye(SectionOf(dtBase, "tone"));
  Panel()->SetTarget("g");
  // A tone reset that still got through would have made a step by deleting g.contrast; the count
  // of 0 below shows that none was made.
  Session()->Undo();
  EXPECT_EQ(StepCount(), 0);
  EXPECT_EQ(Events(), QStringList());
}
