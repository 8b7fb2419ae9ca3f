/*
 * Checks how the detail binding and the develop binding share the work on the sharpening, noise
 * and presence sliders. Input on a slider becomes a step on a whole-photo key; the develop binding
 * reports the edits, while the detail binding reports look changes and the end of a drag.
 * BuildSettings then turns the session's values into render settings, leaving out sections whose
 * eye is off. Both bindings sit on one panel and one session, and BindBoth must run first in each
 * test or table case.
 */
#include "bindings/DetailBinding.h"

#include <cmath>

#include "bindings/DevelopBinding.h"
#include "tests/bindings/BindingKit.h"

namespace {

// Owns the pair of bindings under test and records their events in one list, so that a test can
// check the order between them.
class DetailBinding : public BindingTest {
 protected:
  // The base binding first, as the main window makes them, then the detail binding; their events
  // are recorded as "edited", "look" and "detail edited", "detail look", "zoom".
  void BindBoth(TEditSession* session) {
    // The old pair is destroyed before the new one is made, the later binding first, so that table
    // cases can bind again on the same panel.
    fDetail.reset();
    fBase.reset();
    fBase = std::make_unique<TDevelopBinding>(Panel());
    Record(fBase->OnEdited, "edited");
    Record(fBase->OnLookChanged, "look");
    fDetail = std::make_unique<TDetailBinding>(Panel());
    Record(fDetail->OnEdited, "detail edited");
    Record(fDetail->OnLookChanged, "detail look");
    Record(fDetail->OnZoom100, "zoom");
    fBase->SetSession(session);
    fDetail->SetSession(session);
    Events().clear();
  }
  void TearDown() override {
    // The bindings use the panel of the base class and so must be gone before its TearDown.
    fDetail.reset();
    fBase.reset();
    BindingTest::TearDown();
  }

  std::unique_ptr<TDevelopBinding> fBase;
  std::unique_ptr<TDetailBinding> fDetail;
};

}  // namespace

TEST_F(DetailBinding, ASliderValueIsAWholePhotoStepOnItsTabsSection) {
  struct TCase {
    const char* slider;
    IEditState before;
    const char* typed;
    const char* key;
    double stored;  // NaN: deleted
    const char* label;
    const char* focus;
  };
  // NaN marks a deleted key, as 0 could be taken for a stored value.
  const double none = std::nan("");
  // Typed values are limited to the slider's range before they are stored: radius 0.2 becomes 0.5
  // and 5 becomes 3, amount 200 becomes 150, and the label shows the limited value. A value equal
  // to the default, 1.0 for the radius or 0 for dehaze, deletes the key instead of storing it.
  // Texture and dehaze belong to this binding too, but their focus lies on the base tab.
  const TCase cases[] = {
      {"sharpRadius", nullptr, "1.5", "g.sharpRadius", 1.5, "Radius +1.5", "detail/sharpen"},
      {"sharpRadius", StateOf({{"g.sharpRadius", 2}}), "1.0", "g.sharpRadius", none, "Radius +1.0",
       "detail/sharpen"},
      {"sharpRadius", nullptr, "0.2", "g.sharpRadius", 0.5, "Radius +0.5", "detail/sharpen"},
      {"sharpRadius", nullptr, "5", "g.sharpRadius", 3, "Radius +3.0", "detail/sharpen"},
      {"sharpAmount", nullptr, "200", "g.sharpAmount", 150, "Amount +150", "detail/sharpen"},
      {"noiseColor", nullptr, "30", "g.noiseColor", 30, "Color +30", "detail/noise"},
      {"texture", nullptr, "-20", "g.texture", -20, "Texture -20", "base/presence"},
      {"dehaze", StateOf({{"g.dehaze", 10}}), "0", "g.dehaze", none, "Dehaze 0", "base/presence"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    BindBoth(NewSession(c.before));
    TypeInto(Slider(c.slider), c.typed);
    ExpectSliderStep(c.label, c.focus, c.key, c.stored);
    // The base binding reports the edit; the detail binding the look only.
    EXPECT_EQ(Events(), QStringList({"edited", "look", "detail look"}));
  }
}

TEST_F(DetailBinding, PresenceFollowsTheWholePhotoWhileAMaskIsTargeted) {
  // The two clarity values differ in sign, so a slider that wrongly followed the mask would show
  // -50 instead of 30.
  BindBoth(NewSession(StateOf({{"g.clarity", 30}, {"m2.clarity", -50}})));
  Panel()->SetMasks({{2, ""}});
  Panel()->SetTarget("m2");
  EXPECT_EQ(Slider("clarity")->Value(), 30);
  // Presence is locked while a mask is the target, since its sliders go on showing the whole
  // photo. Sharpening and noise stay editable.
  for (const char* name : {"texture", "clarity", "dehaze"})
    EXPECT_FALSE(Slider(name)->isEnabled()) << name;
  for (const char* name : {"sharpAmount", "sharpRadius", "sharpMasking", "noiseLum", "noiseColor"})
    EXPECT_TRUE(Slider(name)->isEnabled()) << name;
  // The dot follows the whole photo as well: g.clarity is stored, so the section counts as
  // modified even with m2 as the target.
  EXPECT_TRUE(SectionOf(dtBase, "presence")->Modified());
  Panel()->SetTarget("g");
  EXPECT_TRUE(Slider("clarity")->isEnabled());
}

TEST_F(DetailBinding, ASectionResetRemovesItsStoredKeysInOneStep) {
  struct TCase {
    TDevelopTab tab;
    const char* section;
    IEditState before;
    QStringList removed;  // empty: no step
    const char* label;
  };
  // Each state mixes in what the reset must leave alone or sort: noiseLum survives a presence
  // reset, and sharpMasking is listed before sharpRadius although it was stored after it. A lone
  // clarity value gives the noise section nothing to remove, so no step is made.
  const TCase cases[] = {
      {dtBase,
       "presence",
       StateOf({{"g.clarity", 5}, {"g.dehaze", 7}, {"g.noiseLum", 9}}),
       {"g.clarity", "g.dehaze"},
       "Reset: Presence"},
      {dtDetail,
       "sharpen",
       StateOf({{"g.sharpRadius", 2}, {"g.sharpMasking", 10}}),
       {"g.sharpMasking", "g.sharpRadius"},
       "Reset: Sharpening"},
      {dtDetail, "noise", StateOf({{"g.clarity", 5}}), {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.section);
    BindBoth(NewSession(c.before));
    ClickReset(SectionOf(c.tab, c.section));
    if (c.removed.isEmpty()) {
      EXPECT_EQ(StepCount(), 0);
      continue;
    }
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), c.label);
    // The focus is the tab's id and the section's name joined by a slash, such as
    // "detail/sharpen".
    EXPECT_EQ(LastFocus(),
              QLatin1String(DevelopTabIds[c.tab]) + QStringLiteral("/") + QLatin1String(c.section));
    EXPECT_EQ(LastChangedKeys(), c.removed);
    EXPECT_FALSE(SectionOf(c.tab, c.section)->Modified());
  }
}

TEST_F(DetailBinding, BuildSettingsLeavesSectionsWithTheirEyeOffAtTheirDefaults) {
  BindBoth(nullptr);
  const TDetailSettings defaults = fDetail->BuildSettings();
  EXPECT_TRUE(SameDetail(defaults, DefaultDetailSettings()));
  // The radius rests at 1 and not at 0, so a zeroed struct would not do as the defaults.
  EXPECT_EQ(defaults.SharpRadius, 1);

  BindBoth(NewSession(StateOf(
      {{"g.sharpAmount", 40}, {"g.noiseLum", 20}, {"g.noiseColor", 30}, {"g.texture", 15}})));
  // Switching the eye off changes only what BuildSettings returns. Noise reads 0 there, while the
  // session keeps the stored 20 and the section stays marked as modified.
  ClickEye(SectionOf(dtDetail, "noise"));
  EXPECT_EQ(Events(), QStringList({"detail look"}));
  const TDetailSettings settings = fDetail->BuildSettings();
  EXPECT_EQ(settings.SharpAmount, 40);
  EXPECT_EQ(settings.NoiseLum, 0);
  EXPECT_EQ(settings.NoiseColor, 0);
  EXPECT_EQ(settings.Texture, 15);
  EXPECT_EQ(Stored("g.noiseLum"), 20);
  EXPECT_TRUE(SectionOf(dtDetail, "noise")->Modified());
  ClickEye(SectionOf(dtBase, "presence"));
  // The presence section sits on the base tab, yet its eye acts on the settings built here:
  // texture drops from 15 to 0.
  EXPECT_EQ(fDetail->BuildSettings().Texture, 0);
  // The base binding's switched-off sections never name the detail binding's.
  EXPECT_EQ(fBase->DisabledSections(), QStringList());
}

TEST_F(DetailBinding, ADragReportsItsEndOnceWhileEveryUpdateGoesThroughTheBaseBinding) {
  BindBoth(NewSession());
  // The values 10, 20 and 30 each update the session, but the whole drag is one step labelled with
  // the final value.
  DragSlider(Slider("noiseLum"), {0, 10, 20, 30});
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Luminance +30");
  EXPECT_EQ(LastFocus(), "detail/noise");
  EXPECT_EQ(Events().count("detail edited"), 1);
  EXPECT_EQ(Events().last(), "detail edited");
  // At least one edit is due for each of the three changes. The equal counts below show that each
  // edit from the base binding has its look event from the detail binding, while "detail edited"
  // comes once, at the very end.
  EXPECT_GE(Events().count("edited"), 3);
  EXPECT_EQ(Events().count("edited"), Events().count("detail look"));
}

TEST_F(DetailBinding, UndoOfANoiseStepOpensTheNoiseSectionOfTheDetailTab) {
  BindBoth(NewSession());
  TypeValue(Slider("noiseLum"), 25);
  // The section is collapsed and another tab opened, so that the undo itself has to bring both
  // back.
  SectionOf(dtDetail, "noise")->SetExpanded(false);
  Panel()->SetTab(dtBase);
  Events().clear();
  Session()->Undo();
  EXPECT_EQ(Panel()->Tab(), dtDetail);
  EXPECT_TRUE(SectionOf(dtDetail, "noise")->Expanded());
  EXPECT_EQ(Slider("noiseLum")->Value(), 0);
  // An undo is reported just like a typed value, without "detail edited", which marks the end of a
  // drag.
  EXPECT_EQ(Events(), QStringList({"edited", "look", "detail look"}));
}

TEST_F(DetailBinding, TheZoomChipAsksForOneHundredPercentAndStaysUnselected) {
  BindBoth(NewSession());
  TChipBar* chip = ChipBarIn(SectionOf(dtDetail, "sharpen"));
  ASSERT_EQ(chip, fDetail->ZoomChip());
  ASSERT_EQ(chip->Items().size(), 1u);
  EXPECT_EQ(chip->Items()[0].Text, "View at 100%");
  PickChip(chip, 0);
  EXPECT_EQ(Events(), QStringList({"zoom"}));
  // The chip works as a button: picking it asks for the zoom and leaves no selected state behind,
  // nor a step in the session.
  EXPECT_FALSE(chip->IsSelected(0));
  EXPECT_EQ(StepCount(), 0);
}

TEST_F(DetailBinding, EveryHandlerIsInertWithoutASessionAndWithAReadOnlyOne) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "no session");
    const IEditState stored = StateOf({{"g.sharpAmount", 40}, {"g.clarity", 5}});
    BindBoth(readOnly ? NewSession(stored, true) : nullptr);
    // The sliders are disabled, so their events are fired directly to prove that the binding
    // itself ignores them.
    for (TKelvoSlider* slider : fDetail->Sliders()) {
      EXPECT_FALSE(slider->isEnabled()) << slider->objectName().toStdString();
      FireSliderEvents(slider);
    }
    // One section from each tab is tried, with a stored value behind both in the read-only case,
    // so a reset that got through would show up as a step.
    ClickReset(SectionOf(dtDetail, "sharpen"));
    ClickReset(SectionOf(dtBase, "presence"));
    EXPECT_EQ(Events(), QStringList());
    if (readOnly) {
      EXPECT_EQ(State(), stored);
      EXPECT_EQ(StepCount(), 0);
    }
  }
}
