/*
 * Drives the tone curve binding through the panel's real widgets and checks what lands in the edit
 * session: undo steps with their labels and merge keys, stored curve texts and the order of
 * reported events. The fixture puts the develop binding and the curve binding on one panel and one
 * session, so a drag, key press or reset travels from widget to binding to session and comes back
 * as a refresh of chips and editor. BindBoth has to run before the other helpers of a test, and
 * table tests call it again for each case to start from a fresh session.
 */
#include "bindings/CurveBinding.h"

#include <QApplication>

#include "bindings/DevelopBinding.h"
#include "tests/bindings/BindingKit.h"
#include "tests/support/WidgetInput.h"

namespace {

// Stored curves are compared as text, so these literals carry exactly four decimals per number.
const QString Diagonal3 = "[[0.0000,0.0000],[0.5000,0.5000],[1.0000,1.0000]]";
const QString Lifted3 = "[[0.0000,0.0000],[0.5000,0.6000],[1.0000,1.0000]]";

// Starts from the empty state and applies one JSON change per pair, so a test can begin with
// stored curves without having made any undo step.
IEditState CurvesOf(std::initializer_list<std::pair<const char*, QString>> curves) {
  TEditChanges changes;
  for (const auto& [key, json] : curves)
    changes.push_back(TEditChange::Json(QString::fromLatin1(key), json));
  return EmptyEditState()->Apply(changes);
}

// Owns both bindings on the panel of BindingTest and turns curve coordinates into pointer input on
// the editor.
class CurveBinding : public BindingTest {
 protected:
  // The base binding first, as the main window makes them, then the curve binding; their events
  // are recorded as "edited", "look" and "curve edited", "curve look".
  void BindBoth(TEditSession* session) {
    // Assigning a new binding would construct it before the old one is destroyed. The resets come
    // first so that two generations never share the panel, and they run in the reverse order of
    // creation.
    fCurve.reset();
    fBase.reset();
    fBase = std::make_unique<TDevelopBinding>(Panel());
    Record(fBase->OnEdited, "edited");
    Record(fBase->OnLookChanged, "look");
    fCurve = std::make_unique<TCurveBinding>(Panel());
    Record(fCurve->OnEdited, "curve edited");
    Record(fCurve->OnLookChanged, "curve look");
    fBase->SetSession(session);
    fCurve->SetSession(session);
    // The curve tab is opened and pending events are delivered before a test maps curve points to
    // pixels, so the editor has its shown geometry by then.
    Panel()->SetTab(dtCurve);
    QApplication::processEvents();
    // Cleared last, so that events caused by binding the session or changing the tab don't count
    // in a test.
    Events().clear();
  }
  void TearDown() override {
    // Both bindings were made on Panel(), so they go before the base class tears down.
    fCurve.reset();
    fBase.reset();
    BindingTest::TearDown();
  }

  TCurveEditor* Editor() const { return fCurve->Editor(); }
  QPointF PixelOf(double x, double y) const { return Editor()->PointToPixel(Pt(x, y)); }
  // A press on the curve at (x, y), moves towards (toX, toY) and the release there.
  void DragPoint(double x, double y, double toX, double toY) {
    Drag(Editor(), PixelOf(x, y), PixelOf(toX, toY));
  }
  void PickChannel(TCurveChannel channel) { PickChip(fCurve->Channels(), channel); }
  QStringList ChipTexts() const {
    QStringList texts;
    for (const TChipItem& chip : fCurve->Channels()->Items())
      texts.append(chip.Text);
    return texts;
  }
  // A missing key gives a null QString, which compares equal to "". Tests that must tell a deleted
  // key from an empty text also ask Has.
  QString StoredText(const QString& key) const { return State()->Text(key, QString()); }

  std::unique_ptr<TDevelopBinding> fBase;
  std::unique_ptr<TCurveBinding> fCurve;
};

}  // namespace

TEST_F(CurveBinding, ChipsMarkTheTargetsStoredCurvesAndTheSectionDotFollows) {
  BindBoth(NewSession(CurvesOf({{"g.curveR", Lifted3}, {"m2.curveLuma", Lifted3}})));
  TPanelSection* section = SectionOf(dtCurve, "curve");
  EXPECT_EQ(ChipTexts(), QStringList({"Luma", "RGB", "R \u2022", "G", "B"}));
  EXPECT_TRUE(section->Modified());
  EXPECT_TRUE(fCurve->Channels()->IsSelected(ccLuma));
  EXPECT_EQ(Editor()->LineColor(), 0xFFE0E0E0);
  // The whole photo stores only the R curve, so the Luma curve on show is the plain one with its
  // two end points.
  EXPECT_EQ(Editor()->Points().size(), 2u);

  Panel()->SetMasks({{2, ""}, {5, ""}});
  // Mask 5 stores no curve, so the dots of the whole photo must vanish along with the section's
  // dot. With m2 the dot moves to Luma, and the editor loads that mask's three points without a
  // new channel pick.
  Panel()->SetTarget("m5");
  EXPECT_EQ(ChipTexts(), QStringList({"Luma", "RGB", "R", "G", "B"}));
  EXPECT_FALSE(section->Modified());
  Panel()->SetTarget("m2");
  EXPECT_EQ(ChipTexts(), QStringList({"Luma \u2022", "RGB", "R", "G", "B"}));
  EXPECT_EQ(Editor()->Points().size(), 3u);

  PickChannel(ccBlue);
  EXPECT_EQ(fCurve->Channel(), ccBlue);
  EXPECT_TRUE(fCurve->Channels()->IsSelected(ccBlue));
  EXPECT_FALSE(fCurve->Channels()->IsSelected(ccLuma));
  EXPECT_EQ(Editor()->LineColor(), 0xFF4A90D9);
  // Changing the target or the channel only changes what is shown and leaves no undo step.
  EXPECT_EQ(StepCount(), 0);
}

TEST_F(CurveBinding, ChipsAreRebuiltOnlyForANewPatternOrAfterApplyLanguage) {
  BindBoth(NewSession());
  const QString english = fCurve->Channels()->Items()[0].Hint;
  EXPECT_EQ(english, "Brightness only: the colors keep their saturation");
  TScopedLanguage german(alGerman);
  // Nothing is stored, so the pattern of dots is the same before and after the pick. The chips are
  // therefore not rebuilt and keep their English hint until ApplyLanguage runs, which must also
  // keep R selected.
  PickChannel(ccRed);
  EXPECT_EQ(fCurve->Channels()->Items()[0].Hint, english);
  fCurve->ApplyLanguage();
  EXPECT_EQ(fCurve->Channels()->Items()[0].Hint,
            "Nur Helligkeit: Die Farben behalten ihre S\u00E4ttigung");
  EXPECT_EQ(fCurve->ResetChip()->Items()[0].Text, "Diese Kurve zur\u00FCcksetzen");
  EXPECT_TRUE(fCurve->Channels()->IsSelected(ccRed));
}

TEST_F(CurveBinding, AnEditorDragIsOneStepAndTheIdentityDeletesTheKey) {
  struct TCase {
    const char* name;
    TCurveChannel channel;
    QString before;  // the channel's stored curve
    TCurvePoint from, to;
    QString after;  // empty: the key is deleted
    const char* label;
  };
  // Moving (0, 0.1) to (0, 0) leaves just the two identity end points, so the key goes. Three
  // points on the diagonal draw the same line but are still stored, since the middle point is the
  // user's. In the last case the press at (0.25, 0.25) hits the bare line, adds a point there and
  // drags it up to 0.5.
  const TCase cases[] = {
      {"two points back to the identity", ccRed, "[[0.0000,0.1000],[1.0000,1.0000]]", Pt(0, 0.1),
       Pt(0, 0), "", "Curve R"},
      {"three points on the diagonal", ccLuma, Lifted3, Pt(0.5, 0.6), Pt(0.5, 0.5), Diagonal3,
       "Curve Luma"},
      {"a point inserted", ccRgb, "", Pt(0.25, 0.25), Pt(0.25, 0.5),
       "[[0.0000,0.0000],[0.2500,0.5000],[1.0000,1.0000]]", "Curve RGB"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString key = QStringLiteral("g.") + QLatin1String(CurveKeys[c.channel]);
    // An empty text would still create the key, so a case without a stored curve passes no state
    // at all. The pointer from qPrintable lives to the end of the full expression, by which time
    // CurvesOf has copied it into a QString.
    BindBoth(NewSession(c.before.isEmpty() ? nullptr : CurvesOf({{qPrintable(key), c.before}})));
    PickChannel(c.channel);
    Events().clear();
    DragPoint(c.from.X, c.from.Y, c.to.X, c.to.Y);
    // The checks below describe the last step, so the test stops here if the drag made none or
    // several.
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), c.label);
    EXPECT_EQ(LastFocus(), "curve/curve");
    EXPECT_EQ(LastChangedKeys(), QStringList({key}));
    EXPECT_EQ(State()->Has(key), !c.after.isEmpty());
    EXPECT_EQ(StoredText(key), c.after);
    // The base binding saw every update; this binding reports the end once.
    EXPECT_EQ(Events().mid(Events().size() - 2), QStringList({"curve edited", "curve look"}));
    EXPECT_EQ(Events().count("curve edited"), 1);
  }
}

TEST_F(CurveBinding, NudgesMergeIntoOneStepAndARemovalMakesItsOwn) {
  BindBoth(NewSession(CurvesOf({{"m3.curveR", Lifted3}})));
  Panel()->SetMasks({{3, ""}});
  Panel()->SetTarget("m3");
  PickChannel(ccRed);
  // A click on an existing point selects it for the keys that follow and makes no step by itself.
  Click(Editor(), PixelOf(0.5, 0.6));
  ASSERT_EQ(Editor()->Selected(), 1);
  ASSERT_EQ(StepCount(), 0);
  for (int i = 0; i < 5; ++i)
    Key(Editor(), Qt::Key_Up);
  // Five key presses share the merge key of the stored curve and so form a single step. Each adds
  // 0.0039 after rounding, which makes 0.0195 in all.
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), "Curve R");
  EXPECT_EQ(LastMergeKey(), "m3.curveR");
  // Each nudge starts from the stored curve, four decimals: 0.6039, 0.6078 ... 0.6195.
  EXPECT_EQ(StoredText("m3.curveR"), "[[0.0000,0.0000],[0.5000,0.6195],[1.0000,1.0000]]");
  // The editor keeps the selected point through the refreshes.
  EXPECT_EQ(Editor()->Selected(), 1);

  Key(Editor(), Qt::Key_Delete);
  // The removal has no merge key, so it stays apart from the nudges on the same curve. It leaves
  // only the end points (0, 0) and (1, 1), the identity, and so the key is deleted.
  ASSERT_EQ(StepCount(), 2);
  EXPECT_EQ(LastLabel(), "Curve R");
  EXPECT_EQ(LastMergeKey(), "");
  EXPECT_FALSE(State()->Has("m3.curveR"));
  Session()->Undo();
  EXPECT_EQ(Editor()->Points().size(), 3u);
  // The first undo brought the nudged point back; this one takes back all five nudges together.
  Session()->Undo();
  EXPECT_EQ(StoredText("m3.curveR"), Lifted3);
}

TEST_F(CurveBinding, TheEditorKeepsItsOwnPointsDuringADragAndIgnoresChangesOutsideOne) {
  BindBoth(NewSession(CurvesOf({{"g.curveLuma", Lifted3}})));
  // The fractional pixel offset is there to give a height that four decimals can't hold, otherwise
  // the two comparisons below couldn't tell the editor's value from the stored one.
  const QPointF to = PixelOf(0.5, 0.6) + QPointF(0, -7.3);
  Press(Editor(), PixelOf(0.5, 0.6));
  Move(Editor(), to, Qt::LeftButton);
  // The session holds four decimals; the dragged point stays where the pointer put it.
  const double y = Editor()->PixelToPoint(to).Y;
  EXPECT_EQ(Editor()->Points()[1].Y, y);
  EXPECT_NE(CurveFromJson(StoredText("g.curveLuma"))[1].Y, y);
  Release(Editor(), to);
  EXPECT_EQ(StepCount(), 1);
  const QString stored = StoredText("g.curveLuma");

  // OnChange is called by hand with no drag begun, so the new points must not reach the session.
  Editor()->SetPoints({Pt(0, 0), Pt(0.5, 0.7), Pt(1, 1)});
  Editor()->OnChange();
  EXPECT_EQ(StepCount(), 1);
  EXPECT_EQ(StoredText("g.curveLuma"), stored);
}

TEST_F(CurveBinding, ResetsDeleteOnlyTheShownCurveOrTheTargetsFive) {
  struct TCase {
    const char* name;
    const char* target;
    TCurveChannel channel;
    bool section;         // the section's reset icon, else the reset chip
    QStringList removed;  // empty: no step
    const char* label;
  };
  // The chip concerns the shown channel alone, while the section reset ignores which channel is
  // shown: Blue is not stored, yet G and Luma go. Curves of the other target stay. The expected
  // keys are in alphabetical order, not in the order they were stored.
  const TCase cases[] = {
      {"chip on a stored curve", "g", ccGreen, false, {"g.curveG"}, "Reset curve G"},
      {"chip on a curve not stored", "g", ccBlue, false, {}, ""},
      {"section of the whole photo",
       "g",
       ccBlue,
       true,
       {"g.curveG", "g.curveLuma"},
       "Reset: Tone curve"},
      {"section of a mask", "m4", ccLuma, true, {"m4.curveB", "m4.curveRgb"}, "Reset: Tone curve"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    BindBoth(NewSession(CurvesOf({{"g.curveLuma", Lifted3},
                                  {"g.curveG", Lifted3},
                                  {"m4.curveRgb", Lifted3},
                                  {"m4.curveB", Lifted3}})));
    Panel()->SetMasks({{4, ""}});
    Panel()->SetTarget(c.target);
    PickChannel(c.channel);
    if (c.section)
      ClickReset(SectionOf(dtCurve, "curve"));
    else
      PickChip(fCurve->ResetChip(), 0);
    if (c.removed.isEmpty()) {
      EXPECT_EQ(StepCount(), 0);
      continue;
    }
    ASSERT_EQ(StepCount(), 1);
    EXPECT_EQ(LastLabel(), c.label);
    EXPECT_EQ(LastFocus(), "curve/curve");
    EXPECT_EQ(LastMergeKey(), "");
    EXPECT_EQ(LastChangedKeys(), c.removed);
  }
}

TEST_F(CurveBinding, UndoAndRedoShowTheFirstChangedCurveUnlessTheShownOneChanged) {
  struct TCase {
    const char* name;
    TCurveChannel shown;
    // The step may pick other channels on its way; the first case ends by returning to Luma, so
    // that the undo has to move the view.
    std::function<void()> step;  // made while the shown channel is picked
    TCurveChannel afterUndo;
  };
  // In the first case the undo takes back the Red drag, the latest step, so Red is shown rather
  // than Blue. In the second the reset changed G and Luma, and Green stays since it is among them.
  // The contrast step touches no curve and leaves RGB in place.
  const TCase cases[] = {
      {"another curve", ccLuma,
       [this] {
         PickChannel(ccBlue);
         DragPoint(0.5, 0.5, 0.5, 0.8);
         PickChannel(ccRed);
         DragPoint(0.5, 0.5, 0.5, 0.8);
         PickChannel(ccLuma);
       },
       ccRed},
      {"the shown curve among others", ccGreen, [this] { ClickReset(SectionOf(dtCurve, "curve")); },
       ccGreen},
      {"no curve", ccRgb, [this] { TypeValue(Slider("contrast"), 20); }, ccRgb},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    BindBoth(NewSession(CurvesOf({{"g.curveG", Lifted3}, {"g.curveLuma", Lifted3}})));
    PickChannel(c.shown);
    c.step();
    Panel()->SetTab(dtCurve);
    Session()->Undo();
    EXPECT_EQ(fCurve->Channel(), c.afterUndo);
    EXPECT_TRUE(fCurve->Channels()->IsSelected(c.afterUndo));
    // Where the undone curve is no longer stored, as with Red, the stored text is empty, so
    // CurveToJson must give an empty text for the identity too.
    EXPECT_EQ(CurveToJson(Editor()->Points()),
              StoredText("g." + QLatin1String(CurveKeys[c.afterUndo])));
    // Back to the starting channel, so that the redo has to choose the curve by itself and can't
    // pass on what the undo left behind.
    PickChannel(c.shown);
    Session()->Redo();
    EXPECT_EQ(fCurve->Channel(), c.afterUndo);
  }
}

TEST_F(CurveBinding, EveryHandlerIsInertWithoutASessionAndWithAReadOnlyOne) {
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "no session");
    const IEditState stored = CurvesOf({{"g.curveLuma", Lifted3}});
    BindBoth(readOnly ? NewSession(stored, true) : nullptr);
    EXPECT_FALSE(Editor()->isEnabled());
    EXPECT_TRUE(fCurve->ResetChip()->isEnabled());
    // A disabled widget gets no mouse or key input from Qt, so the handlers are called directly.
    // The reset chip stays enabled, which leaves it to the binding to do nothing.
    Editor()->OnBeginDrag();
    Editor()->OnChange();
    Editor()->OnEndDrag();
    Editor()->OnStep(csNudge);
    Editor()->OnStep(csRemove);
    PickChip(fCurve->ResetChip(), 0);
    ClickReset(SectionOf(dtCurve, "curve"));
    EXPECT_EQ(Events(), QStringList());
    if (readOnly) {
      EXPECT_EQ(State(), stored);
      EXPECT_EQ(StepCount(), 0);
      // A read-only session still shows its stored curve; only editing is off.
      EXPECT_EQ(Editor()->Points().size(), 3u);
    }
  }
}

TEST_F(CurveBinding, TheEyeReportsTheLookAlone) {
  BindBoth(NewSession(CurvesOf({{"g.curveLuma", Lifted3}})));
  ClickEye(SectionOf(dtCurve, "curve"));
  // Only the curve binding reports, and neither binding reports an edit, although it is the base
  // binding that lists the section as disabled.
  EXPECT_EQ(Events(), QStringList({"curve look"}));
  EXPECT_EQ(fBase->DisabledSections(), QStringList({"curve"}));
  EXPECT_EQ(StepCount(), 0);
}
