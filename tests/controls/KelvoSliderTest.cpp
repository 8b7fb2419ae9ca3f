/*
 * Checks a slider with a caption and an edit box in its top row and a track below. Values reach it
 * from four sides: the program's setters, typed text, the wheel and the mouse. The tests compare
 * the resulting value, the text in the box and, through TLogged, the exact order of the begin,
 * change and end callbacks. Most mouse and paint checks lean on one piece of geometry: the track
 * is inset by 6 px at both ends, so on a 200 px wide control it runs from x 6 to x 194 and is 188
 * px long.
 */
#include "controls/KelvoSlider.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class KelvoSlider : public TWidgetTest {};

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The track row runs from y 22 to the bottom at 44, so its middle is 33.
constexpr float TrackY = 33;  // the centre line at the default height

// A slider on the active test window whose events are written to a log in their order.
struct TLogged {
  TTestForm form;
  // The form owns the slider. It is declared first because the slider needs it as parent when this
  // initialiser runs.
  TKelvoSlider* slider = new TKelvoSlider(&form);
  QStringList events;

  TLogged() {
    slider->show();
    // The callbacks capture this, so a TLogged must stay where it was built: a copy's slider would
    // still write to the first object's log.
    slider->OnChange = [this] { events.append(QStringLiteral("change %1").arg(slider->Value())); };
    slider->OnBeginDrag = [this] { events.append("begin"); };
    slider->OnEndDrag = [this] { events.append("end"); };
  }
};

}  // namespace

TEST_F(KelvoSlider, StartsAsATwoHundredWideRowWithTheEditBoxAtTheTopRight) {
  TKelvoSlider slider;
  slider.show();
  EXPECT_EQ(slider.size(), QSize(200, 44));
  EXPECT_EQ(slider.Min(), 0);
  EXPECT_EQ(slider.Max(), 100);
  EXPECT_EQ(slider.Value(), 0);
  // The box is 64 px wide and keeps to the right edge: 200 - 64 = 136, and after the resize below
  // 276 - 64 = 212.
  EXPECT_EQ(slider.Edit()->geometry(), QRect(136, 0, 64, 22));
  EXPECT_EQ(slider.Edit()->text(), "0");
  EXPECT_TRUE(slider.Edit()->alignment() & Qt::AlignRight);
  slider.resize(276, 44);
  EXPECT_EQ(slider.Edit()->geometry(), QRect(212, 0, 64, 22));
}

TEST_F(KelvoSlider, ClampAndSnapSnapsFromTheMinimumThenClampsThenRounds) {
  struct TCase {
    const char* name;
    double min, max, step;
    int decimals;
    double in, out;
  };
  // The first row traced: 0.3 lies 1.3 above the minimum of -1, which is 2.6 steps of 0.5; that
  // rounds to 3 steps, and -1 + 1.5 = 0.5. Without a step only the rounding to decimals + 2 places
  // is left: 2.125 is 212.5 hundredths, and the half goes to the even 212. The inputs 2.125, 2.375
  // and 0.125 are exact in binary, so they are true halves.
  const TCase cases[] = {
      {"snap counts from the minimum", -1, 1, 0.5, 1, 0.3, 0.5},
      {"a float sum is stored exactly", 0, 1, 0.01, 2, 0.1 + 0.2, 0.3},
      {"snap halves to even (down)", 0, 10, 1, 0, 2.5, 2},
      {"snap halves to even (up)", 0, 10, 1, 0, 3.5, 4},
      {"no snapping without a step", 0, 10, 0, 0, 1.23456, 1.23},
      {"decimals + 2 places, halves to even (down)", 0, 10, 0, 0, 2.125, 2.12},
      {"decimals + 2 places, halves to even (up)", 0, 10, 0, 0, 2.375, 2.38},
      {"negative decimals count as 0", 0, 10, 0, -3, 0.125, 0.12},
      {"clamped above", 0, 10, 1, 0, 12, 10},
      {"clamped below", 0, 10, 1, 0, -3, 0},
      {"infinity is the maximum", 0, 10, 1, 0, Inf, 10},
      {"minus infinity is the minimum", 0, 10, 0.5, 0, -Inf, 0},
      {"a minimum above the maximum gives the maximum", 10, 0, 1, 0, 5, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKelvoSlider slider;
    slider.SetRange(c.min, c.max, c.min, c.step, c.decimals);
    // Compared exactly on purpose: 0.1 + 0.2 differs from the literal 0.3 in its last bits, and
    // only the final rounding makes them equal.
    EXPECT_EQ(slider.ClampAndSnap(c.in), c.out);
  }
}

TEST_F(KelvoSlider, SetRangeClampsTheDefaultAndFiresNothing) {
  struct TCase {
    double min, max, defaultValue, step;
    int decimals;
    double value;
    const char* text;
  };
  const TCase cases[] = {
      {2000, 25000, 5500, 1, 0, 5500, "5500"},
      {-5, 5, 12, 0.01, 2, 5, "5.00"},
      {0, 10, 3.3, 1, 0, 3, "3"},  // the default is clamped, not snapped; the value is both
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TLogged t;
    // Moves the value to 1, which no case ends on. SetRange then has to change the value each
    // time, so an empty log shows that it does so silently.
    t.slider->SetValue(1);
    t.events.clear();
    t.slider->SetRange(c.min, c.max, c.defaultValue, c.step, c.decimals);
    EXPECT_EQ(t.slider->Value(), c.value);
    // Only the upper limit is applied here because no case has a default below its minimum. In the
    // last case the default stays 3.3 while the value snaps to 3.
    EXPECT_EQ(t.slider->DefaultValue(), std::min(c.defaultValue, c.max));
    EXPECT_EQ(t.slider->Edit()->text(), c.text);
    EXPECT_TRUE(t.events.isEmpty()) << t.events.join(", ").toStdString();
  }
}

TEST_F(KelvoSlider, OnlyTheValueSetterFiresOnChangeAndOnlyForANewValue) {
  TLogged t;
  t.slider->SetRange(0, 100, 20, 1, 0);
  t.slider->SetValue(20.2);  // snaps to the value it has
  // NaN must be dropped before it is stored, or the value would no longer compare equal to 20.
  t.slider->SetValue(NaN);
  EXPECT_TRUE(t.events.isEmpty());
  EXPECT_EQ(t.slider->Value(), 20);
  t.slider->SetValue(40);
  // From here to the log scale nothing touches the value, so these setters must add no event
  // between the two changes.
  t.slider->SetCaption("Exposure");
  t.slider->SetTrackGradient(0xFF000000, 0xFFFFFFFF);
  t.slider->SetTrackStops({0xFF000000, 0xFFFFFFFF});
  t.slider->SetLogScale(true);
  t.slider->Reset();
  // The value already is the default of 20, so the second reset is silent.
  t.slider->Reset();
  EXPECT_EQ(t.events, QStringList({"change 40", "change 20"}));
  EXPECT_EQ(t.slider->Edit()->text(), "20");
}

TEST_F(KelvoSlider, MapsValuesToTheTrackAndBack) {
  struct TCase {
    const char* name;
    double min, max;
    bool log;
    int width;
    double value, x;
  };
  // In linear scale 50 of 0..100 is half of the 188 px: 6 + 94 = 100. In log scale the middle of
  // the track is the geometric mean, sqrt(2000 * 25000), about 7071. A logarithm needs a minimum
  // above 0, so with 0 the slider stays linear even though the flag is set.
  const TCase cases[] = {
      {"linear left", 0, 100, false, 200, 0, 6},
      {"linear middle", 0, 100, false, 200, 50, 100},
      {"linear right", -100, 100, false, 200, 100, 194},
      {"log ends", 2000, 25000, true, 200, 25000, 194},
      {"log geometric mean in the middle", 2000, 25000, true, 200, std::sqrt(2000.0 * 25000), 100},
      {"log not effective from 0", 0, 100, true, 200, 50, 100},
      {"minimum not below the maximum", 50, 50, false, 200, 50, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKelvoSlider slider;
    slider.resize(c.width, 44);
    // No step and four decimals, so that snapping does not get in the way of the mapping.
    slider.SetRange(c.min, c.max, c.min, 0, 4);
    slider.SetLogScale(c.log);
    EXPECT_NEAR(slider.ValueToX(c.value), c.x, 1e-9);
    // With an empty range there is just one value for the whole track, so the way back is left
    // out.
    if (c.min < c.max) {
      EXPECT_NEAR(slider.XToValue(c.x), c.value, 1e-9);
    }
  }
  TKelvoSlider slider;
  slider.SetRange(2000, 25000, 5500, 1, 0);
  slider.SetLogScale(true);
  EXPECT_EQ(slider.ValueToX(1000), 6) << "below the minimum in log scale: the left end";
  // The step is 1, yet the result has a fraction: XToValue maps the position only and leaves
  // snapping and clamping to its callers.
  EXPECT_NEAR(slider.XToValue(100), 7071.07, 0.01);
  EXPECT_EQ(slider.XToValue(300), slider.XToValue(300)) << "not clamped";
  EXPECT_GT(slider.XToValue(300), 25000);
  // At 12 px the two 6 px insets use up the whole width. The mapping would divide by zero, so the
  // minimum is returned instead.
  slider.resize(12, 44);
  EXPECT_EQ(slider.XToValue(50), 2000) << "no track width";
}

TEST_F(KelvoSlider, TypedTextIsReadInEveryLocaleAndNanIsNoNumber) {
  struct TCase {
    const char* typed;
    int key;
    double value;
  };
  // From 50 of 0..100 with one decimal.
  const TCase cases[] = {
      {" 12,5 ", Qt::Key_Return, 12.5}, {"12.5", Qt::Key_Enter, 12.5}, {"abc", Qt::Key_Return, 50},
      {"nan", Qt::Key_Return, 50},      {"NaN", Qt::Key_Return, 50},   {"inf", Qt::Key_Return, 100},
      {"-inf", Qt::Key_Return, 0},      {"250", Qt::Key_Return, 100},  {"12.5", Qt::Key_Escape, 50},
      {"12.5", Qt::Key_Tab, 12.5},  // leaving the box applies it
  };
  // Both "12,5" and "12.5" have to be read under all three locales; only the text shown afterwards
  // follows the locale, "12,5" in German and "12.5" in the others.
  const QLocale locales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                             QLocale(QLocale::German, QLocale::Germany)};
  for (const QLocale& locale : locales) {
    TScopedLocale scoped(locale);
    const QString point = locale.decimalPoint();
    for (const TCase& c : cases) {
      SCOPED_TRACE(locale.name().toStdString() + " typed \"" + c.typed + "\" key " +
                   std::to_string(c.key));
      TLogged t;
      // A second widget that can take the focus, so that leaving the box can be tested.
      auto* other = new QLineEdit(&t.form);
      other->move(0, 100);
      other->show();
      t.slider->SetRange(0, 100, 50, 0.1, 1);
      t.slider->Edit()->setFocus();
      ASSERT_TRUE(t.slider->Edit()->hasFocus());
      t.slider->Edit()->clear();
      QTest::keyClicks(t.slider->Edit(), QString::fromLatin1(c.typed));
      // Stands in for the Tab key by moving the focus directly, so the result does not depend on
      // the tab order.
      if (c.key == Qt::Key_Tab)
        other->setFocus();
      else
        QTest::keyClick(t.slider->Edit(), Qt::Key(c.key));
      EXPECT_EQ(t.slider->Value(), c.value);
      EXPECT_EQ(t.slider->Edit()->text(), locale.toString(c.value, 'f', 1));
      // Text that is no number, and Escape, leave the value at 50 and fire nothing. "inf" does
      // count as a number and is clamped to 100, so it fires once.
      EXPECT_EQ(t.events.size(), c.value == 50 ? 0 : 1);
    }
  }
}

TEST_F(KelvoSlider, ValueTextHasNoGroupSeparators) {
  // German groups digits with a point, so a plain locale conversion would show 25000 as "25.000".
  TScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  TKelvoSlider slider;
  slider.SetRange(2000, 25000, 25000, 1, 0);
  EXPECT_EQ(slider.Edit()->text(), "25000");
  slider.SetRange(0, 10000, 1234.5, 0, 2);
  EXPECT_EQ(slider.Edit()->text(), "1234,50");
}

TEST_F(KelvoSlider, TheFocusedBoxKeepsItsTextWhileTheValueChanges) {
  TLogged t;
  t.slider->SetRange(0, 100, 50, 1, 0);
  t.slider->Edit()->setFocus();
  // The wheel changes the value while the box has the focus. The box must keep showing 50, or it
  // would overwrite what a user is typing.
  Wheel(t.slider, QPointF(100, TrackY), 1);
  EXPECT_EQ(t.slider->Value(), 51);
  EXPECT_EQ(t.slider->Edit()->text(), "50");
  // A press on the track takes the focus away; the box's untouched text is not applied.
  t.events.clear();
  Press(t.slider, QPointF(100, TrackY));
  EXPECT_FALSE(t.slider->Edit()->hasFocus());
  // The order is the proof: had the box applied its stale 50 on losing the focus, "change 50"
  // would come before "begin". The change here is the jump from 51 to the pressed x 100.
  EXPECT_EQ(t.events, QStringList({"begin", "change 50"}));
  EXPECT_EQ(t.slider->Edit()->text(), "50");
}

// Only what the user typed becomes a value: text left from before a program change is shown
// again, never applied; with nothing typed the undo keys reach the window's short cuts.
TEST_F(KelvoSlider, TheBoxAppliesOnlyWhatWasTyped) {
  struct TCase {
    const char* name;
    std::function<void(TKelvoSlider*, QWidget* other)> act;
    double value;
    QStringList events;
    const char* text;
  };
  const auto type = [](TKelvoSlider* s, const char* text) {
    // Selecting everything first makes the typed text replace the old one instead of being added
    // to it.
    s->Edit()->selectAll();
    QTest::keyClicks(s->Edit(), QString::fromLatin1(text));
  };
  const auto enter = [](TKelvoSlider* s) { QTest::keyClick(s->Edit(), Qt::Key_Return); };
  const auto leave = [](QWidget* other) { other->setFocus(); };
  // 0..100 from 50 with step 0.1, one decimal.
  const TCase cases[] = {
      {"a program change, then the focus leaves",
       [&](TKelvoSlider* s, QWidget* o) {
         // The focused box still shows "50.0" after this. Leaving must bring up 20.0 rather than
         // write the old 50 back.
         s->SetValue(20);
         leave(o);
       },
       20,
       {"change 20"},
       "20.0"},
      {"typed with Enter, a program change, then the focus leaves",
       [&](TKelvoSlider* s, QWidget* o) {
         type(s, "70");
         // Enter applies the text and ends the typing, though the focus stays. Text that was
         // applied once must not be applied again when the focus leaves.
         enter(s);
         s->SetValue(20);
         leave(o);
       },
       20,
       {"change 70", "change 20"},
       "20.0"},
      {"after Enter the first press on the track works as any press",
       [&](TKelvoSlider* s, QWidget*) {
         type(s, "70");
         enter(s);
         // x 53 is the value 25. The press takes the focus from the box, and no second "change 70"
         // may slip in before "begin".
         Click(s, QPointF(6 + 25 * 1.88, TrackY));
       },
       25,
       {"change 70", "begin", "change 25", "end"},
       "25.0"},
      {"a typed change discarded",
       [&](TKelvoSlider* s, QWidget* o) {
         type(s, "70");
         // Drops the pending text, so losing the focus afterwards has nothing to apply.
         s->DiscardTyping();
         leave(o);
       },
       50,
       {},
       "50.0"},
      {"a typed change survives a program change of the value",
       [&](TKelvoSlider* s, QWidget* o) {
         type(s, "70");
         // The value goes to 20 at once, but the typing stays pending and wins when the box is
         // left.
         s->SetValue(20);
         leave(o);
       },
       70,
       {"change 20", "change 70"},
       "70.0"},
      {"Escape forgets the typing",
       [&](TKelvoSlider* s, QWidget* o) {
         type(s, "70");
         QTest::keyClick(s->Edit(), Qt::Key_Escape);
         leave(o);
       },
       50,
       {},
       "50.0"},
      {"after Enter Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z reach the window",
       [&](TKelvoSlider* s, QWidget*) {
         type(s, "70");
         enter(s);
         // A QLineEdit normally claims the undo and redo keys for its own text. With nothing typed
         // since Enter the box has to let them pass, or the window's actions would not trigger.
         QTest::keyClick(s->Edit(), Qt::Key_Z, Qt::ControlModifier);
         QTest::keyClick(s->Edit(), Qt::Key_Y, Qt::ControlModifier);
         QTest::keyClick(s->Edit(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
       },
       70,
       {"change 70", "undo", "redo", "redo"},
       "70.0"},
      {"while typing Ctrl+Z undoes the text",
       [&](TKelvoSlider* s, QWidget* o) {
         type(s, "70");
         // Here typing is pending, so the key belongs to the box: the log shows no "undo", and the
         // text returns to what it was.
         QTest::keyClick(s->Edit(), Qt::Key_Z, Qt::ControlModifier);
         leave(o);
       },
       50,
       {},
       "50.0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLogged t;
    auto* other = new QLineEdit(&t.form);
    other->move(0, 100);
    other->show();
    auto* undo = new QAction(&t.form);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(undo, &QAction::triggered, [&t] { t.events.append("undo"); });
    auto* redo = new QAction(&t.form);
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    QObject::connect(redo, &QAction::triggered, [&t] { t.events.append("redo"); });
    // An action's shortcut works only once the action belongs to a widget, here the form around
    // the box.
    t.form.addActions({undo, redo});
    t.slider->SetRange(0, 100, 50, 0.1, 1);
    // The cases start with the focus in the box but nothing typed.
    t.slider->Edit()->setFocus();
    ASSERT_TRUE(t.slider->Edit()->hasFocus());
    c.act(t.slider, other);
    EXPECT_EQ(t.slider->Value(), c.value);
    EXPECT_EQ(t.events, c.events);
    EXPECT_EQ(t.slider->Edit()->text(), c.text);
  }
}

TEST_F(KelvoSlider, WheelNotchesStepTheValue) {
  struct TCase {
    const char* name;
    double min, max, value, step;
    bool log;
    int notches;
    Qt::KeyboardModifiers modifiers;
    double result;
  };
  // Without a step one notch is a hundredth of the range: 200 / 100 = 2. In log scale a notch is a
  // share of the current value: 5500 * 1.01 = 5555 up and 5500 * 0.99 = 5445 down. Dividing by
  // 1.01 on the way down would give 5446 after snapping.
  const TCase cases[] = {
      {"a step up", 0, 100, 50, 1, false, 1, Qt::NoModifier, 51},
      {"two notches down", 0, 100, 50, 1, false, -2, Qt::NoModifier, 48},
      {"shift: ten steps", 0, 100, 50, 1, false, 1, Qt::ShiftModifier, 60},
      {"no step: a hundredth of the range", 0, 200, 50, 0, false, 1, Qt::NoModifier, 52},
      {"clamped at the end", 0, 100, 99, 1, false, 3, Qt::NoModifier, 100},
      {"log: one per cent", 2000, 25000, 5500, 1, true, 1, Qt::NoModifier, 5555},
      {"log with shift: five per cent", 2000, 25000, 5500, 1, true, 1, Qt::ShiftModifier, 5775},
      {"log down", 2000, 25000, 5500, 1, true, -1, Qt::NoModifier, 5445},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TKelvoSlider slider;
    slider.SetRange(c.min, c.max, c.value, c.step, 0);
    slider.SetLogScale(c.log);
    EXPECT_TRUE(Wheel(&slider, QPointF(100, TrackY), c.notches, c.modifiers)) << "handled";
    EXPECT_EQ(slider.Value(), c.result);
  }
}

TEST_F(KelvoSlider, HalfNotchesAddUpToOneStep) {
  TKelvoSlider slider;
  slider.SetRange(0, 100, 50, 1, 0);
  // A full notch is 120 units of angle delta, so 60 is half of one, as fine-grained wheels and
  // touchpads send it.
  const auto half = [&slider](int delta) {
    QWheelEvent event(QPointF(100, TrackY), QPointF(100, TrackY), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &event);
  };
  half(60);
  // The first half must not move the value, but the slider has to remember it for the next event.
  EXPECT_EQ(slider.Value(), 50);
  half(60);
  EXPECT_EQ(slider.Value(), 51);
}

TEST_F(KelvoSlider, MouseSequences) {
  struct TCase {
    const char* name;
    std::function<void(TKelvoSlider*)> act;
    double value;
    QStringList events;
  };
  // 0..100 from 50 with step 0.1 on a 200-wide control: x = 6 + v * 1.88.
  const TCase cases[] = {
      {"a plain press begins the drag before the jump",
       [](TKelvoSlider* s) { Click(s, QPointF(6 + 25 * 1.88, TrackY)); },
       25,
       {"begin", "change 25", "end"}},
      {"the track row starts at y 22, beside the ends too",
       [](TKelvoSlider* s) { Click(s, QPointF(1, 22)); },
       0,
       {"begin", "change 0", "end"}},
      {"a press in the caption row does nothing",
       [](TKelvoSlider* s) { Click(s, QPointF(20, 21.5)); },
       50,
       {}},
      {"another button does nothing",
       [](TKelvoSlider* s) { Click(s, QPointF(20, TrackY), Qt::RightButton); },
       50,
       {}},
      {"a shift press keeps the value",
       [](TKelvoSlider* s) { Click(s, QPointF(20, TrackY), Qt::LeftButton, Qt::ShiftModifier); },
       50,
       {"begin", "end"}},
      {"shift moves at a tenth from the press",
       [](TKelvoSlider* s) {
         Press(s, QPointF(20, TrackY), Qt::LeftButton, Qt::ShiftModifier);
         // With shift 100 px count as 10 px, and 10 / 1.88 = 5.32, so 50 becomes 55.3 after
         // snapping. The pointer's own position does not matter.
         Move(s, QPointF(120, TrackY), Qt::LeftButton, Qt::ShiftModifier);
         Release(s, QPointF(120, TrackY));
       },
       55.3,
       {"begin", "change 55.3", "end"}},
      {"each move's shift counts",
       [](TKelvoSlider* s) {
         // x 100 is the value 50 that the slider already has, so this press logs "begin" and no
         // change.
         Press(s, QPointF(100, TrackY));
         // 94 px at a tenth are 9.4 px, or 5 units: 55. The next move has no shift and goes to the
         // pointer's own position, 100.
         Move(s, QPointF(194, TrackY), Qt::LeftButton, Qt::ShiftModifier);
         Move(s, QPointF(194, TrackY), Qt::LeftButton);
         Release(s, QPointF(194, TrackY));
       },
       100,
       {"begin", "change 55", "change 100", "end"}},
      {"dragging beyond the right end holds the maximum",
       [](TKelvoSlider* s) { Drag(s, QPointF(100, TrackY), QPointF(400, TrackY)); },
       100,
       {"begin", "change 89.9", "change 100", "end"}},
      {"a move without a drag does nothing",
       [](TKelvoSlider* s) { Move(s, QPointF(20, TrackY)); },
       50,
       {}},
      {"any button's release ends the drag",
       [](TKelvoSlider* s) {
         Press(s, QPointF(6 + 25 * 1.88, TrackY));
         // The drag began with the left button, yet the release of another one ends it, so the
         // move that follows finds no drag.
         Release(s, QPointF(6 + 25 * 1.88, TrackY), Qt::RightButton);
         Move(s, QPointF(20, TrackY));
       },
       25,
       {"begin", "change 25", "end"}},
      {"a double click resets after the first click's drag",
       [](TKelvoSlider* s) { DoubleClick(s, QPointF(6 + 25 * 1.88, TrackY)); },
       40,
       {"begin", "change 25", "end", "change 40"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLogged t;
    // The default of 40 differs from the start value of 50, so a reset by double click can be told
    // from a value left alone.
    t.slider->SetRange(0, 100, 40, 0.1, 1);
    t.slider->SetValue(50);
    t.events.clear();
    c.act(t.slider);
    EXPECT_NEAR(t.slider->Value(), c.value, 1e-9);
    // In the drag to x 400 the value 89.9 comes from a point on the way: (175 - 6) / 1.88 = 89.89.
    // Past the right end the value stays at 100, so further moves add no event.
    EXPECT_EQ(t.events, c.events);
    EXPECT_FALSE(t.slider->Dragging());
  }
}

TEST_F(KelvoSlider, LogShiftDragMovesATenthOfTheTrackPosition) {
  TKelvoSlider slider;
  slider.SetRange(2000, 25000, 5500, 0, 2);
  slider.SetLogScale(true);
  Press(&slider, QPointF(20, TrackY), Qt::LeftButton, Qt::ShiftModifier);
  Move(&slider, QPointF(120, TrackY), Qt::LeftButton, Qt::ShiftModifier);
  // The tenth applies to the distance on the track, not to the value: 5500 sits near x 81.3, so
  // 100 px with shift lead to x 91.3. The tolerance allows for the rounding of the stored value.
  EXPECT_NEAR(slider.Value(), slider.XToValue(slider.ValueToX(5500) + 10), 0.01);
}

TEST_F(KelvoSlider, AReleaseOutsideTheControlEndsTheDrag) {
  TLogged t;
  t.slider->move(100, 100);
  t.slider->SetRange(0, 100, 0, 1, 0);
  RoutedPress(t.slider, QPoint(100, int(TrackY)));
  // x 600 is far outside the 200 px wide slider. It must still get the move and the release, or
  // the drag would never end.
  RoutedMove(t.slider, QPoint(600, 300));
  RoutedRelease(t.slider, QPoint(600, 300));
  EXPECT_EQ(t.events, QStringList({"begin", "change 50", "change 100", "end"}));
  EXPECT_FALSE(t.slider->Dragging());
}

TEST_F(KelvoSlider, PaintsTheAccentSpanFromTheDefaultAndTheDefaultTick) {
  // 0..188 on a 200-wide track: x = 6 + v. Default 94.5 puts the tick on pixel column 100.
  TKelvoSlider slider;
  slider.SetRange(0, 188, 94.5, 0, 1);
  slider.SetValue(140);
  const QImage image = RenderWidget(&slider);
  // The accent runs between the default at x 100.5 and the value at x 146, so 120 lies inside it,
  // while 60 and 170 lie on the bare track on either side.
  EXPECT_ARGB(image, 120, TrackY, ColorAccent);
  EXPECT_ARGB(image, 60, TrackY, ColorWindow);
  EXPECT_ARGB(image, 170, TrackY, ColorWindow);
  EXPECT_ARGB(image, 100, 40, ColorControlHi);
  EXPECT_ARGB(image, 60, 40, Sentinel);
  EXPECT_ARGB(image, 146, TrackY, 0xFFC4C4C4);  // the idle thumb
  // 4 px from its centre the thumb still covers the track; 8 px away it no longer does.
  EXPECT_ARGB(image, 146 + 4, TrackY, 0xFFC4C4C4);
  EXPECT_ARGB(image, 146 + 8, TrackY, ColorWindow);

  for (double defaultValue : {0.0, 188.0}) {
    SCOPED_TRACE(defaultValue);
    slider.SetRange(0, 188, defaultValue, 0, 1);
    slider.SetValue(94);
    const QImage bounds = RenderWidget(&slider);
    // A default at either end of the range gets no tick. For 188 the probe moves 1 px left to
    // column 193, the last one on the track.
    EXPECT_ARGB(bounds, 6 + defaultValue - (defaultValue > 0), 40, Sentinel) << "no tick";
    // The value 94 is at x 100. From a default of 0 the accent covers x 50, but from 188 it runs
    // to the right of the thumb and leaves x 50 plain.
    EXPECT_ARGB(bounds, 50, TrackY, defaultValue == 0 ? ColorAccent : ColorWindow);
  }
}

TEST_F(KelvoSlider, ThumbShowsHoverAndDrag) {
  TKelvoSlider slider;
  slider.SetRange(0, 100, 0, 1, 0);
  slider.SetValue(50);
  EXPECT_ARGB(RenderWidget(&slider), 100, TrackY, 0xFFC4C4C4);
  Enter(&slider, QPointF(100, TrackY));
  EXPECT_ARGB(RenderWidget(&slider), 100, TrackY, ColorText);
  // Pressing at x 100 keeps the value at 50, so the thumb stays under the probe and only its
  // colour changes.
  Press(&slider, QPointF(100, TrackY));
  EXPECT_ARGB(RenderWidget(&slider), 100, TrackY, ColorAccentHover);
  Release(&slider, QPointF(100, TrackY));
  Leave(&slider);
  EXPECT_ARGB(RenderWidget(&slider), 100, TrackY, 0xFFC4C4C4);
}

TEST_F(KelvoSlider, TrackFillsFromStopsElseGradientElsePlain) {
  TKelvoSlider slider;
  slider.SetRange(0, 100, 0, 1, 0);
  slider.SetValue(100);  // the thumb sits at the right end
  slider.SetTrackStops({0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
  QImage image = RenderWidget(&slider);
  EXPECT_ARGB_TOL(image, 7, TrackY, 0xFFFF0000, 6);
  EXPECT_ARGB_TOL(image, 100, TrackY, 0xFF00FF00, 6);
  // x 53 is a quarter of the track, halfway between the red stop at 0 and the green one at the
  // middle: half of each gives 808000.
  EXPECT_ARGB_TOL(image, 53, TrackY, 0xFF808000, 6);

  slider.SetTrackStops({0xFFFF0000});  // one stop is ignored
  slider.SetTrackGradient(0xFF000000, 0xFFFFFFFF);
  image = RenderWidget(&slider);
  EXPECT_ARGB_TOL(image, 100, TrackY, 0xFF808080, 6);
  EXPECT_ARGB_TOL(image, 8, TrackY, 0xFF030303, 6);

  // Two zero colours mean no gradient, so the plain track returns, with the accent from the
  // default at 0 up to the value at 100.
  slider.SetTrackGradient(0, 0);
  image = RenderWidget(&slider);
  EXPECT_ARGB(image, 100, TrackY, ColorAccent);
}

TEST_F(KelvoSlider, CaptionIsCutBeforeTheEditBox) {
  TKelvoSlider slider;
  slider.SetCaption("Temperature");
  EXPECT_TRUE(ColorNear(RenderWidget(&slider), QPointF(20, 11), 10, ColorTextDim, 40));
  // Forty wide letters are far longer than the space, so the caption has to be cut.
  slider.SetCaption(QString(40, u'W'));
  const QImage image = RenderWidget(&slider);
  EXPECT_TRUE(InkNear(image, QPointF(120, 11), 4));
  // The 7 columns from 129 to 135 end just before the box at 136, so the caption must stop 8 px
  // short of it. The ink found near x 120 shows that the text does fill the room up to there.
  EXPECT_EQ(InkBounds(image.copy(129, 0, 7, 22)), QRect()) << "nothing between 128 and the box";
}
