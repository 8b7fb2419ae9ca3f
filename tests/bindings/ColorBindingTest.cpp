/*
 * Checks how input on the Color tab's wheels, sliders, swatches and chips becomes undo steps, and
 * how a session's values show on those controls. Each test starts with BindBoth, which puts the
 * base and the colour binding on one panel and one session and records the events of both in one
 * list, so a test can tell which of them reported a change. Table tests call it again for each
 * row, which replaces both bindings and starts an empty event list. The panel does not lay out its
 * wide view alone: the tests play the main window's part through FollowExpanded.
 */
#include "bindings/ColorBinding.h"

#include <QApplication>
#include <cmath>

#include "bindings/DevelopBinding.h"
#include "controls/ColorWheel.h"
#include "controls/SwatchBar.h"
#include "tests/bindings/BindingKit.h"
#include "tests/support/WidgetInput.h"

namespace {

// ExpectSliderStep takes NaN to mean that the step removed the key. The table below needs it where
// the typed value is the default: 0 for a luminance, 50 for the blending.
const double Deleted = std::nan("");

// The bindings are members here and not locals of the test body, so BindBoth and TearDown have to
// destroy them at the right moment.
class ColorBinding : public BindingTest {
 protected:
  // The base binding first, as the main window makes them, then the colour binding; their events
  // are recorded as "edited", "look" and "color edited", "color look". The Color tab is shown.
  void BindBoth(TEditSession* session) {
    // The old pair goes before a new one is made, in the reverse order of its making; otherwise
    // two sets of bindings would serve the same panel at once.
    fColor.reset();
    fBase.reset();
    // A former table row may have left the panel 560 wide.
    Panel()->setGeometry(0, 0, PanelWidth, PanelHeight);
    fBase = std::make_unique<TDevelopBinding>(Panel());
    Record(fBase->OnEdited, "edited");
    Record(fBase->OnLookChanged, "look");
    fColor = std::make_unique<TColorBinding>(Panel());
    Record(fColor->OnEdited, "color edited");
    Record(fColor->OnLookChanged, "color look");
    // The recorders are in place before the session is set, so events from the setup land in the
    // list too; the clear at the end drops them.
    fBase->SetSession(session);
    fColor->SetSession(session);
    Panel()->SetTab(dtColor);
    SectionOf(dtColor, "mixer")->SetExpanded(true);
    QApplication::processEvents();
    Events().clear();
  }
  // Both bindings work on the panel and a session, which the base class destroys, so they have to
  // be gone before its TearDown runs.
  void TearDown() override {
    fColor.reset();
    fBase.reset();
    BindingTest::TearDown();
  }

  // What the main window does on the panel's expanded change: the panel 560 or 300 wide, then
  // the binding's layout.
  void FollowExpanded() {
    // The height is kept, so a test that made the panel taller does not lose that here.
    Panel()->setGeometry(0, 0, Panel()->Expanded() ? 560 : PanelWidth, Panel()->height());
    fColor->ExpandedChanged();
    QApplication::processEvents();
  }
  // SetExpanded alone changes only the panel's state; the width and the controls follow in
  // FollowExpanded.
  void Widen() {
    Panel()->SetExpanded(true);
    FollowExpanded();
  }
  // Shows the Color tab first because an earlier input may have left another one in front, and
  // takes the disc's centre after the events have run.
  void PickSwatch(TSwatchBar* bar, int index) {
    Panel()->SetTab(dtColor);
    QApplication::processEvents();
    Click(bar, bar->DiscCentre(index));
  }
  QPointF PuckOf(const TColorWheel* wheel) const {
    return wheel->PuckPosition(wheel->Hue(), wheel->Sat());
  }
  // Lists the whole undo history, oldest step first.
  QStringList Labels() const {
    QStringList labels;
    for (int i = 0; i < StepCount(); ++i) {
      const TEditStep& step = Session()->History().UndoStepAt(i);
      labels.append(StepLabelText(step.LabelKey, step.LabelArgs));
    }
    return labels;
  }
  QStringList BandSatKeys() const {
    QStringList keys;
    for (int band = 0; band < MixerBandCount; ++band)
      keys.append("g." + MixerKey(TMixerBand(band), cpSat));
    // ChangedKeys sorts its result, so this list must be sorted as well: g.mixAquaSat comes before
    // g.mixRedSat, whatever the order of the bands.
    keys.sort();
    return keys;
  }

  std::unique_ptr<TDevelopBinding> fBase;
  std::unique_ptr<TColorBinding> fColor;
};

}  // namespace

TEST_F(ColorBinding, TheCompactAndTheWideLayoutsFollowThePanelsExpandedState) {
  BindBoth(NewSession());
  // Tall enough for the whole Color tab, so that no scroll bar narrows the sections.
  Panel()->setGeometry(0, 0, PanelWidth, 1200);
  FollowExpanded();
  TPanelSection* grading = SectionOf(dtColor, "grading");
  // The two layouts exclude each other: while the five compact controls show, the wide view is
  // hidden and the chip is unselected, and the other way round.
  const auto compactShown = [&](bool shown) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{fColor->Zones(), fColor->Wheel(), Slider("gradeHue"),
                                         Slider("gradeSat"), Slider("gradeLum")})
      EXPECT_EQ(control->isVisible(), shown) << control->objectName().toStdString();
    EXPECT_EQ(fColor->Wide()->isVisible(), !shown);
    EXPECT_EQ(fColor->ExpandChip()->IsSelected(0), !shown);
  };
  compactShown(true);
  EXPECT_EQ(fColor->ExpandChip()->Items()[0].Text, "Wide view");
  // Kept to check at the end that going wide and back leaves the section as high as it was.
  const int compactHeight = grading->height();

  // The chip only asks the panel; the layout follows the panel's notice.
  PickChip(fColor->ExpandChip(), 0);
  EXPECT_TRUE(Panel()->Expanded());
  EXPECT_FALSE(fColor->Wide()->isVisible());
  FollowExpanded();
  compactShown(false);
  // The 536 are the panel's 560 less 24, and four wheels of 134 fill them exactly. The sliders
  // begin at 192 and are 49 high, which gives the height of 241. Each slider is inset by 4 on both
  // sides of its column: 134 - 8 = 126.
  EXPECT_EQ(fColor->Wide()->size(), QSize(536, 241));
  EXPECT_EQ(fColor->WideZones()->geometry(), QRect(0, 0, 536, 54));
  for (int zone = 0; zone < GradeZoneCount; ++zone) {
    SCOPED_TRACE(zone);
    EXPECT_EQ(fColor->WideWheel(TGradeZone(zone))->geometry(), QRect(zone * 134, 56, 134, 134));
    EXPECT_EQ(fColor->WideLum(TGradeZone(zone))->geometry(), QRect(zone * 134 + 4, 192, 126, 49));
    EXPECT_EQ(fColor->WideLum(TGradeZone(zone))->Caption(), "Lum.");
  }
  EXPECT_EQ(Slider("gradeBlend")->width(), 536);
  EXPECT_EQ(Slider("gradeBalance")->width(), 536);
  // The wheel-reset chip stays under the wide view, then blending and balance.
  EXPECT_EQ(fColor->WheelResetChip()->y(), fColor->Wide()->geometry().bottom() + 1 + 8 + 1);
  EXPECT_LT(Slider("gradeBlend")->y(), Slider("gradeBalance")->y());
  EXPECT_NE(grading->height(), compactHeight);

  // Leaving the Color tab turns the wide view off.
  Panel()->SetTab(dtBase);
  // The panel is no longer expanded here, so this makes it 300 wide again, and the blending slider
  // below comes back to 300 - 24 = 276.
  FollowExpanded();
  Panel()->SetTab(dtColor);
  QApplication::processEvents();
  compactShown(true);
  EXPECT_EQ(Slider("gradeBlend")->width(), 276);
  EXPECT_EQ(grading->height(), compactHeight);
}

// Each row types one value into a slider of a new session, so the history must hold exactly one
// step. The rows cover a value cut to the range (400 is stored as 100), a default that deletes its
// key, and a blending of 0, which is stored because its default is 50.
TEST_F(ColorBinding, SliderValuesAreWholePhotoStepsLabelledWithZoneOrBandAndValue) {
  struct TCase {
    const char* slider;
    int zone;  // -1: leave the selection
    int band;
    IEditState before;
    const char* typed;
    const char* key;
    double stored;
    const char* label;
    const char* focus;
  };
  const TCase cases[] = {
      {"gradeHue", -1, -1, nullptr, "25", "g.gradeShadowsHue", 25, "Color grading: Shadows Hue +25",
       "color/grading"},
      {"gradeSat", gzGlobal, -1, nullptr, "400", "g.gradeGlobalSat", 100,
       "Color grading: Global Saturation +100", "color/grading"},
      {"gradeLum", gzMidtones, -1, StateOf({{"g.gradeMidtonesLum", 10}}), "0", "g.gradeMidtonesLum",
       Deleted, "Color grading: Midtones Luminance 0", "color/grading"},
      {"gradeBlend", -1, -1, StateOf({{"g.gradeBlend", 70}}), "50", "g.gradeBlend", Deleted,
       "Color grading: Blending +50", "color/grading"},
      {"gradeBlend", -1, -1, nullptr, "0", "g.gradeBlend", 0, "Color grading: Blending 0",
       "color/grading"},
      {"gradeBalance", -1, -1, nullptr, "-30", "g.gradeBalance", -30, "Color grading: Balance -30",
       "color/grading"},
      {"mixSat", -1, mbBlue, nullptr, "-40", "g.mixBlueSat", -40,
       "Color mixer: Blue Saturation -40", "color/mixer"},
      {"mixHue", -1, -1, nullptr, "12", "g.mixRedHue", 12, "Color mixer: Red Hue +12",
       "color/mixer"},
      {"gradeHighlightsLum", -1, -1, nullptr, "15", "g.gradeHighlightsLum", 15,
       "Color grading: Highlights Luminance +15", "color/grading"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    BindBoth(NewSession(c.before));
    if (c.zone >= 0) PickSwatch(fColor->Zones(), c.zone);
    if (c.band >= 0) PickSwatch(fColor->Bands(), c.band);
    // Only gradeHighlightsLum ends in "sLum"; gradeLum and mixLum do not. Its slider belongs to
    // the wide view, which has to be shown before the input.
    if (QLatin1String(c.slider).endsWith(QLatin1String("sLum"))) Widen();
    TypeInto(Slider(c.slider), c.typed);
    ExpectSliderStep(c.label, c.focus, c.key, c.stored);
    // A typed value is reported once, by the base binding; the colour binding adds no events of
    // its own for it.
    EXPECT_EQ(Events(), QStringList({"edited", "look"}));
  }
}

TEST_F(ColorBinding, TypedChangesMergeAndADragIsAStepLabelledWithItsFinalValue) {
  BindBoth(NewSession());
  TKelvoSlider* hue = Slider("gradeHue");
  TypeValue(hue, 10);
  // One millisecond short of the merge window, so the two wheel notches join the typed 10 in one
  // step, whose label then shows 12.
  Clock().Advance(DefaultMergeWindowMs - 1);
  WheelSlider(hue, 2);
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(Stored("g.gradeShadowsHue"), 12);
  EXPECT_EQ(LastLabel(), "Color grading: Shadows Hue +12");

  Events().clear();
  // The clock has not moved since the wheel input, so the second step shows that a drag stays
  // separate even inside the merge window. Its merge key is empty, unlike that of a typed change.
  DragSlider(hue, {12, 20, 30});
  ASSERT_EQ(StepCount(), 2);
  EXPECT_EQ(LastLabel(), "Color grading: Shadows Hue +30");
  EXPECT_EQ(LastMergeKey(), "");
  // Only the last two events are fixed, as the moves before may report the look as well; the edit
  // itself is reported once, at the end.
  EXPECT_EQ(Events().mid(Events().size() - 2), QStringList({"color edited", "color look"}));
  EXPECT_EQ(Events().count("color edited"), 1);
}

// The press alone already selects the zone, before the puck has gone anywhere, and both swatch
// bars must agree. The move over the half-way point gives the drag an intermediate value, which
// must not become a step of its own.
TEST_F(ColorBinding, AWideWheelDragSelectsItsZoneAndIsOneStep) {
  BindBoth(NewSession());
  Widen();
  ASSERT_EQ(fColor->Zone(), gzShadows);
  TColorWheel* wheel = fColor->WideWheel(gzHighlights);
  const QPointF target = wheel->PuckPosition(90, 60);
  Press(wheel, wheel->Centre());
  EXPECT_EQ(fColor->Zone(), gzHighlights);
  EXPECT_EQ(fColor->Zones()->Selected(), gzHighlights);
  EXPECT_EQ(fColor->WideZones()->Selected(), gzHighlights);
  Move(wheel, (wheel->Centre() + target) / 2, Qt::LeftButton);
  Move(wheel, target, Qt::LeftButton);
  Release(wheel, target);
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Color grading: Highlights");
  EXPECT_EQ(LastFocus(), "color/grading");
  // Hue and saturation change together in one step, so the label names only the zone and no value.
  EXPECT_EQ(LastChangedKeys(), QStringList({"g.gradeHighlightsHue", "g.gradeHighlightsSat"}));
  EXPECT_EQ(Stored("g.gradeHighlightsHue"), 90);
  EXPECT_EQ(Stored("g.gradeHighlightsSat"), 60);
  EXPECT_EQ(Events().last(), "color look");
  EXPECT_EQ(Events().count("color edited"), 1);
  // The compact view shows the same zone.
  EXPECT_EQ(Slider("gradeSat")->Value(), 60);
  EXPECT_EQ(fColor->Wheel()->Hue(), 90);
}

TEST_F(ColorBinding, ThePuckInTheCentreDeletesSaturationAndKeepsTheHue) {
  BindBoth(NewSession(StateOf({{"g.gradeMidtonesHue", 120}, {"g.gradeMidtonesSat", 50}})));
  PickSwatch(fColor->Zones(), gzMidtones);
  TColorWheel* wheel = fColor->Wheel();
  // At the centre the saturation is 0, its default, so its key is deleted. The centre has no
  // direction that could give a hue, so the stored 120 stays.
  Drag(wheel, PuckOf(wheel), wheel->Centre());
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Color grading: Midtones");
  EXPECT_FALSE(State()->Has("g.gradeMidtonesSat"));
  EXPECT_EQ(Stored("g.gradeMidtonesHue"), 120);
}

// A double click begins with an ordinary press. Away from the puck that press moves it and leaves
// a drag step, and the reset then finds values to remove, even in a zone that was neutral before.
// On the puck nothing moves, so only the reset can make a step, and only if the zone holds values.
TEST_F(ColorBinding, AWheelDoubleClickIsADragStepWhenThePuckMovedThenAResetWhenThereWereValues) {
  struct TCase {
    const char* name;
    IEditState before;
    bool onPuck;  // else half-way out towards hue 200
    QStringList labels;
  };
  const IEditState graded = StateOf({{"g.gradeMidtonesHue", 30}, {"g.gradeMidtonesSat", 40}});
  const TCase cases[] = {
      {"moved, with values", graded, false, {"Color grading: Midtones", "Reset wheel: Midtones"}},
      {"on the puck, with values", graded, true, {"Reset wheel: Midtones"}},
      {"on the puck of a neutral zone", nullptr, true, {}},
      {"moved on a neutral zone",
       nullptr,
       false,
       {"Color grading: Midtones", "Reset wheel: Midtones"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    BindBoth(NewSession(c.before));
    Widen();
    TColorWheel* wheel = fColor->WideWheel(gzMidtones);
    DoubleClick(wheel, c.onPuck ? PuckOf(wheel) : wheel->PuckPosition(200, 50));
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(fColor->Zone(), gzMidtones);
    EXPECT_EQ(fColor->WideZones()->Selected(), gzMidtones);
    // Whichever steps a row makes, the zone ends without values.
    for (const char* key : {"g.gradeMidtonesHue", "g.gradeMidtonesSat", "g.gradeMidtonesLum"})
      EXPECT_FALSE(State()->Has(key)) << key;
  }
}

// The chip counts as on only while all eight bands are at -100. The hue and luminance values in
// the starting state are there to show that neither direction touches them.
TEST_F(ColorBinding, BlackAndWhiteSetsEveryBandsSaturationAndRemovesItAgain) {
  BindBoth(NewSession(StateOf({{"g.mixRedHue", 20}, {"g.mixBlueLum", -30}})));
  TChipBar* mono = fColor->MonoChip();
  EXPECT_EQ(mono->Items()[0].Text, "Black and white");
  EXPECT_FALSE(mono->IsSelected(0));
  PickChip(mono, 0);
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Black and white");
  EXPECT_EQ(LastFocus(), "color/mixer");
  EXPECT_EQ(LastChangedKeys(), BandSatKeys());
  for (const QString& key : BandSatKeys())
    EXPECT_EQ(Stored(key), -100) << key.toStdString();
  EXPECT_TRUE(mono->IsSelected(0));

  // One band less desaturated turns the chip off, and a press sets all eight again.
  PickSwatch(fColor->Bands(), mbGreen);
  TypeInto(Slider("mixSat"), "-99");
  // A saturation of -99 in one band is enough to turn the chip off.
  EXPECT_FALSE(mono->IsSelected(0));
  PickChip(mono, 0);
  ASSERT_EQ(StepCount(), 3);
  // The other seven bands were still at -100, so writing the same value again does not list them
  // as changed.
  EXPECT_EQ(LastChangedKeys(), QStringList({"g.mixGreenSat"}));
  EXPECT_TRUE(mono->IsSelected(0));

  // Off from on deletes the eight and leaves hue and luminance alone.
  PickChip(mono, 0);
  ASSERT_EQ(StepCount(), 4);
  EXPECT_EQ(LastChangedKeys(), BandSatKeys());
  EXPECT_EQ(State()->Keys(), QStringList({"g.mixBlueLum", "g.mixRedHue"}));
  EXPECT_FALSE(mono->IsSelected(0));
}

TEST_F(ColorBinding, SwatchesShowAndMarkTheZonesAndBands) {
  // The shadows have a hue but no saturation, while the highlights have full saturation at a
  // stored hue of 0. This tells apart a zone that merely holds a value from one that tints the
  // picture.
  BindBoth(NewSession(StateOf({{"g.gradeShadowsHue", 200},
                               {"g.gradeHighlightsHue", 0},
                               {"g.gradeHighlightsSat", 100},
                               {"g.mixAquaLum", 5}})));
  const std::vector<TSwatchItem>& zones = fColor->Zones()->Items();
  ASSERT_EQ(zones.size(), 4u);
  EXPECT_EQ(zones[gzShadows].Caption, "Shadows");
  // Without saturation the hue has no effect: the swatch stays grey and unmarked.
  EXPECT_EQ(zones[gzShadows].Color, 0xFF454545);
  EXPECT_FALSE(zones[gzShadows].Marked);
  EXPECT_TRUE(zones[gzHighlights].Marked);
  EXPECT_EQ(zones[gzGlobal].Color, 0xFF808080);
  EXPECT_TRUE(SectionOf(dtColor, "grading")->Modified());
  const std::vector<TSwatchItem>& bands = fColor->Bands()->Items();
  ASSERT_EQ(bands.size(), 8u);
  EXPECT_EQ(bands[mbAqua].Hint, "Aqua");
  EXPECT_TRUE(bands[mbAqua].Caption.isEmpty());
  EXPECT_TRUE(bands[mbAqua].Marked);
  EXPECT_FALSE(bands[mbRed].Marked);
  // 0.92 * 255 = 234.6, which rounds to 235, or 0xEB.
  EXPECT_EQ(bands[mbRed].Color, 0xFFEB0000);  // hue 0 at value 0.92
  EXPECT_TRUE(SectionOf(dtColor, "mixer")->Modified());

  // The highlights swatch at full saturation is the wheel's colour of hue 0.
  double r, g, b;
  WheelColor(0, 100, r, g, b);
  // Clamped before scaling, as qRgb keeps only the low eight bits of a channel and a value above
  // 255 would wrap round.
  const quint32 expected = qRgb(int(std::nearbyint(std::clamp(r, 0.0, 1.0) * 255)),
                                int(std::nearbyint(std::clamp(g, 0.0, 1.0) * 255)),
                                int(std::nearbyint(std::clamp(b, 0.0, 1.0) * 255)));
  EXPECT_EQ(zones[gzHighlights].Color, expected);
  const QImage image = RenderWidget(fColor->Zones());
  const QPointF centre = fColor->Zones()->DiscCentre(gzHighlights);
  EXPECT_TRUE(ColorNear(image, centre, 1, expected, 2));

  // Another session of the same values shows alike; one without them shows none.
  BindBoth(NewSession(State()));
  // Items() is fetched anew here because zones and bands were taken from the bars of the first
  // binding, which BindBoth has replaced.
  EXPECT_TRUE(fColor->Zones()->Items()[gzHighlights].Marked);
  EXPECT_TRUE(SectionOf(dtColor, "mixer")->Modified());
  BindBoth(NewSession());
  EXPECT_FALSE(fColor->Zones()->Items()[gzHighlights].Marked);
  EXPECT_FALSE(SectionOf(dtColor, "mixer")->Modified());
}

// Every row starts from the same values, spread over both sections, so a reset that reaches too
// far shows up as extra keys in its step. The midtones hold no saturation, which is why the wheel
// chip removes two keys and not three.
TEST_F(ColorBinding, ResetsRemoveOnlyTheirZoneBandOrSection) {
  struct TCase {
    const char* name;
    int zone, band;  // selected first
    std::function<void()> reset;
    QStringList removed;  // empty: no step
    const char* label;
    const char* focus;
  };
  const TCase cases[] = {
      {"wheel chip",
       gzMidtones,
       -1,
       [this] { PickChip(fColor->WheelResetChip(), 0); },
       {"g.gradeMidtonesHue", "g.gradeMidtonesLum"},
       "Reset wheel: Midtones",
       "color/grading"},
      {"wheel chip on a neutral zone",
       gzGlobal,
       -1,
       [this] { PickChip(fColor->WheelResetChip(), 0); },
       {},
       "",
       ""},
      {"band chip",
       -1,
       mbBlue,
       [this] { PickChip(fColor->BandResetChip(), 0); },
       {"g.mixBlueHue", "g.mixBlueSat"},
       "Reset Blue",
       "color/mixer"},
      {"band chip on a neutral band",
       -1,
       mbOrange,
       [this] { PickChip(fColor->BandResetChip(), 0); },
       {},
       "",
       ""},
      {"mixer section",
       -1,
       -1,
       [this] { ClickReset(SectionOf(dtColor, "mixer")); },
       {"g.mixBlueHue", "g.mixBlueSat", "g.mixRedLum"},
       "Reset: Color mixer",
       "color/mixer"},
      {"grading section",
       -1,
       -1,
       [this] { ClickReset(SectionOf(dtColor, "grading")); },
       {"g.gradeBalance", "g.gradeBlend", "g.gradeMidtonesHue", "g.gradeMidtonesLum"},
       "Reset: Color grading",
       "color/grading"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    BindBoth(NewSession(StateOf({{"g.gradeMidtonesHue", 40},
                                 {"g.gradeMidtonesLum", 10},
                                 {"g.gradeBlend", 80},
                                 {"g.gradeBalance", -5},
                                 {"g.mixBlueHue", 3},
                                 {"g.mixBlueSat", -20},
                                 {"g.mixRedLum", 7}})));
    if (c.zone >= 0) PickSwatch(fColor->Zones(), c.zone);
    if (c.band >= 0) PickSwatch(fColor->Bands(), c.band);
    // The lambdas captured only the fixture, so they read fColor now and reach the binding that
    // BindBoth has just made for this row.
    c.reset();
    // A reset with nothing to remove must leave the history empty, and the readers of the last
    // step would fail on that.
    if (c.removed.isEmpty()) {
      EXPECT_EQ(StepCount(), 0);
      continue;
    }
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), c.label);
    EXPECT_EQ(LastFocus(), c.focus);
    EXPECT_EQ(LastMergeKey(), "");
    EXPECT_EQ(LastChangedKeys(), c.removed);
  }
}

// Each row makes a step, moves the selection away and then expects undo and redo to bring it to
// what the step changed. Blending belongs to no zone, so it leaves the selection alone. The mixer
// reset changes red and green, and the selected red stays because it is among them.
TEST_F(ColorBinding, UndoAndRedoSelectTheChangedZoneOrBandOfAColorStep) {
  struct TCase {
    const char* name;
    std::function<void()> step;  // made, then the selection is put back to shadows and red
    int zone, band;              // selected after the undo
  };
  const TCase cases[] = {
      {"another band",
       [this] {
         PickSwatch(fColor->Bands(), mbBlue);
         TypeInto(Slider("mixLum"), "30");
       },
       gzShadows, mbBlue},
      {"the selected band among others", [this] { ClickReset(SectionOf(dtColor, "mixer")); },
       gzShadows, mbRed},
      {"another zone",
       [this] {
         PickSwatch(fColor->Zones(), gzGlobal);
         TypeInto(Slider("gradeLum"), "-20");
       },
       gzGlobal, mbRed},
      {"blending", [this] { TypeInto(Slider("gradeBlend"), "10"); }, gzShadows, mbRed},
      {"a step of another section",
       [this] {
         PickSwatch(fColor->Bands(), mbAqua);
         TypeInto(Slider("mixSat"), "30");
         // Past the merge window, so that the contrast change is a step of its own. The undo takes
         // back only that one and must not select aqua from the step before.
         Clock().Advance(DefaultMergeWindowMs + 1);
         TypeInto(Slider("contrast"), "30");
       },
       gzShadows, mbRed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    BindBoth(NewSession(StateOf({{"g.mixRedSat", 10}, {"g.mixGreenSat", 10}})));
    c.step();
    Panel()->SetTab(dtColor);
    PickSwatch(fColor->Zones(), gzShadows);
    PickSwatch(fColor->Bands(), mbRed);
    Session()->Undo();
    EXPECT_EQ(fColor->Zone(), c.zone);
    EXPECT_EQ(fColor->Band(), c.band);
    EXPECT_EQ(fColor->Bands()->Selected(), c.band);
    // The undo may have moved the selection, so it is put back for the redo to prove the same.
    PickSwatch(fColor->Zones(), gzShadows);
    PickSwatch(fColor->Bands(), mbRed);
    Session()->Redo();
    EXPECT_EQ(fColor->Zone(), c.zone);
    EXPECT_EQ(fColor->Band(), c.band);
  }
}

// The stored values lie in the shadows and in red, the zone and band selected at the start, so the
// reset chips would have something to delete if their handlers did not refuse.
TEST_F(ColorBinding, EveryHandlerIsInertWithoutASessionAndWithAReadOnlyOne) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "no session");
    const IEditState stored = StateOf({{"g.gradeShadowsSat", 40}, {"g.mixRedSat", -100}});
    BindBoth(readOnly ? NewSession(stored, true) : nullptr);
    for (TKelvoSlider* slider : fColor->Sliders()) {
      EXPECT_FALSE(slider->isEnabled()) << slider->objectName().toStdString();
      // A disabled slider gets no input from Qt, so its handlers are called directly to show that
      // they refuse on their own.
      FireSliderEvents(slider);
    }
    for (TColorWheel* wheel : {fColor->Wheel(), fColor->WideWheel(gzGlobal)}) {
      EXPECT_FALSE(wheel->isEnabled());
      // The same order as in a drag: begin, new values, change, end. The reset follows on its own.
      wheel->OnBeginDrag();
      wheel->SetHue(40);
      wheel->SetSat(40);
      wheel->OnChange();
      wheel->OnEndDrag();
      wheel->OnReset();
    }
    for (TChipBar* chip : {fColor->MonoChip(), fColor->WheelResetChip(), fColor->BandResetChip()}) {
      // The chips stay enabled even here, so real clicks reach them and only their handlers can
      // hold a change back.
      EXPECT_TRUE(chip->isEnabled());
      PickChip(chip, 0);
    }
    ClickReset(SectionOf(dtColor, "grading"));
    ClickReset(SectionOf(dtColor, "mixer"));
    EXPECT_EQ(Events(), QStringList());
    // Without a session there is no state to read, as State() would dereference null; the empty
    // event list is the check for that pass.
    if (readOnly) {
      EXPECT_EQ(State(), stored);
      EXPECT_EQ(StepCount(), 0);
    }
  }
}

TEST_F(ColorBinding, TextsFollowTheLanguage) {
  BindBoth(NewSession());
  TScopedLanguage german(alGerman);
  // The controls got their texts before the switch, so the binding has to set them again. The
  // step's label needs no such call, as LastLabel builds it from its key when it is read.
  fColor->ApplyLanguage();
  EXPECT_EQ(Slider("gradeHue")->Caption(), "Farbton");
  EXPECT_EQ(fColor->Zones()->Items()[0].Caption, "Tiefen");
  EXPECT_EQ(fColor->ExpandChip()->Items()[0].Text, "Breite Ansicht");
  TypeInto(Slider("gradeHue"), "25");
  EXPECT_EQ(LastLabel(), "Color Grading: Tiefen Farbton +25");
}

// Hiding a section's effect changes the picture but no stored value, so there is neither an edit
// event nor a step. The base binding keeps the list of disabled sections for both; it names
// grading first although mixer was clicked first.
TEST_F(ColorBinding, TheEyesReportTheLookAlone) {
  BindBoth(NewSession(StateOf({{"g.mixRedSat", 10}})));
  ClickEye(SectionOf(dtColor, "mixer"));
  ClickEye(SectionOf(dtColor, "grading"));
  EXPECT_EQ(Events(), QStringList({"color look", "color look"}));
  EXPECT_EQ(fBase->DisabledSections(), QStringList({"grading", "mixer"}));
  EXPECT_EQ(StepCount(), 0);
}
