/*
 * Exercises the editing session: how changes become undo steps, when neighbouring steps merge, and
 * who is told about them. Apply changes the state and records a step at once, while a gesture
 * changes the state as it runs and records a single step at its end. Undo and redo move between
 * the recorded states. Most tests use a fixture whose clock moves only by hand, because merging
 * depends on the time between two changes, and whose listener keeps the notices in order.
 */
#include "engine/EditSession.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Clock.h"

namespace {

const QString Exposure = QStringLiteral("g.exposure");
const QString Contrast = QStringLiteral("g.contrast");
const QString ToneFocus = QStringLiteral("base/tone");

// The defaulted comparison lets a whole list of notices be checked with one expectation.
struct TNotice {
  TEditChangeKind Kind;
  QString Focus;
  bool operator==(const TNotice&) const = default;
};

// A session on a hand-moved clock that records every notice.
struct TFixture {
  // Declared before the session so that it is created first and destroyed last: the session is
  // handed no clock and reads the time from the one in force.
  TManualClock clock;
  TEditSession session;
  std::vector<TNotice> notices;

  // The listener keeps a pointer to this fixture, so a fixture must not be copied or moved once
  // built.
  explicit TFixture(int maxSteps = DefaultMaxEditSteps) : session(nullptr, maxSteps) {
    session.AddChangedListener([this](TEditSession&, TEditChangeKind kind, const QString& focus) {
      notices.push_back({kind, focus});
    });
  }
  // True when the state changed. An empty merge key, the default, makes the change a step of its
  // own.
  bool Set(const QString& key, double value, const QString& mergeKey = {}) {
    return session.Apply("develop.edit.value", {key}, {TEditChange::Number(key, value)}, ToneFocus,
                         mergeKey);
  }
  double Value(const QString& key) const { return session.State()->Num(key, 0); }
};

TEST(EditHistory, MergesByKeyWithinTheWindow) {
  // The window of 600 ms includes its end, so a gap of 600 merges and 700 does not. A gap of -1, a
  // clock set back, also starts a new step.
  const struct {
    qint64 gap;
    int steps;
  } cases[] = {{0, 1}, {500, 1}, {600, 1}, {700, 2}, {-1, 2}};
  for (const auto& c : cases) {
    TFixture f;
    f.Set(Exposure, 1, "exposure");
    f.clock.Advance(c.gap);
    f.Set(Exposure, 2, "exposure");
    ASSERT_EQ(f.session.History().UndoCount(), c.steps) << c.gap;
    EXPECT_TRUE(f.session.History().UndoStepAt(0).Before->IsEmpty());
    EXPECT_EQ(f.session.History().UndoStepAt(c.steps - 1).After->Num(Exposure, 0), 2);
  }
}

TEST(EditHistory, MergeNeedsTheSameNonEmptyKey) {
  TFixture f;
  f.Set(Exposure, 1, "exposure");
  // The clock stands still, so the keys alone decide. Exposure and contrast differ, and the last
  // two changes have no key, which gives four steps.
  f.Set(Contrast, 1, "contrast");
  f.Set(Contrast, 2);
  f.Set(Contrast, 3);
  EXPECT_EQ(f.session.History().UndoCount(), 4);
}

TEST(EditHistory, AMergedRunRenewsTheTimeAndTakesTheNewLabel) {
  TFixture f;
  // The changes fall at 0, 400, 800 and 1200 ms. The last is far more than 600 ms from the first,
  // so a single step results only because each merge renews the step's time.
  for (int i = 1; i <= 4; ++i) {
    f.session.Apply("develop.edit.value", {QString::number(i)}, {TEditChange::Number(Exposure, i)},
                    i == 4 ? "base/wb" : ToneFocus, "exposure");
    f.clock.Advance(400);
  }
  ASSERT_EQ(f.session.History().UndoCount(), 1);
  const TEditStep& step = f.session.History().UndoStepAt(0);
  EXPECT_EQ(step.LabelArgs, QStringList{"4"});
  EXPECT_EQ(step.Focus, "base/wb");
  EXPECT_EQ(step.MergeKey, "exposure");
  EXPECT_EQ(step.Time, 1200);
}

TEST(EditHistory, AMergeBackToTheStartDropsTheStep) {
  TFixture f;
  f.Set(Exposure, 0.5);
  f.session.MarkSaved();
  f.Set(Exposure, 1, "exposure");
  EXPECT_TRUE(f.session.Modified());
  // The state does change, so the call returns true, but the merged step would begin and end at
  // 0.5 and is removed. Modified turns false again because the state is back at the saved one.
  EXPECT_TRUE(f.Set(Exposure, 0.5, "exposure"));
  EXPECT_EQ(f.session.History().UndoCount(), 1);
  EXPECT_FALSE(f.session.Modified());
  // The dropped step merges nothing further: the next change starts a step of its own.
  f.Set(Exposure, 2, "exposure");
  EXPECT_EQ(f.session.History().UndoCount(), 2);
  EXPECT_TRUE(f.session.Modified());
  f.session.Undo();  // back to the saved state
  EXPECT_FALSE(f.session.Modified());
}

TEST(EditHistory, NoMergeAfterUndoOrRedo) {
  TFixture f;
  f.Set(Exposure, 1, "exposure");
  // Past the window, so the second change becomes a separate step and one step is left after the
  // undo.
  f.clock.Advance(1000);
  f.Set(Exposure, 2, "exposure");
  ASSERT_TRUE(f.session.Undo());
  f.Set(Exposure, 3, "exposure");
  EXPECT_EQ(f.session.History().UndoCount(), 2);
  EXPECT_EQ(f.session.History().UndoStepAt(1).Before->Num(Exposure, 0), 1);
  ASSERT_TRUE(f.session.Undo());
  ASSERT_TRUE(f.session.Redo());
  // The redone step has the same key and the same clock time, so the redo alone is what prevents a
  // merge: three steps.
  f.Set(Exposure, 4, "exposure");
  EXPECT_EQ(f.session.History().UndoCount(), 3);
}

TEST(EditHistory, RedoListEmptiedOnlyByARealChange) {
  TFixture f;
  f.Set(Exposure, 1);
  f.Set(Exposure, 2);
  ASSERT_TRUE(f.session.Undo());
  // Exposure is already 1 after the undo. A change without effect must not cost the user the redo
  // list.
  EXPECT_FALSE(f.Set(Exposure, 1));  // changes nothing
  EXPECT_EQ(f.session.History().RedoCount(), 1);
  EXPECT_EQ(f.session.History().UndoCount(), 1);
  EXPECT_TRUE(f.Set(Contrast, 1));
  EXPECT_EQ(f.session.History().RedoCount(), 0);
}

TEST(EditHistory, KeepsAtMostMaxSteps) {
  TFixture f;
  for (int i = 1; i <= 201; ++i)
    f.Set(Exposure, i * 0.01);
  // The 201st step pushes out the oldest, so the first one left ends at 2 * 0.01 = 0.02. Indices
  // outside 0 to 199 throw.
  ASSERT_EQ(f.session.History().UndoCount(), 200);
  EXPECT_EQ(f.session.History().UndoStepAt(0).After->Num(Exposure, 0), 0.02);
  EXPECT_THROW(f.session.History().UndoStepAt(200), std::out_of_range);
  EXPECT_THROW(f.session.History().UndoStepAt(-1), std::out_of_range);

  // A limit of 0 acts as 1, so the latest step can still be undone.
  TFixture one(0);
  one.Set(Exposure, 1);
  one.Set(Exposure, 2);
  EXPECT_EQ(one.session.History().UndoCount(), 1);
  EXPECT_EQ(one.session.History().UndoStepAt(0).After->Num(Exposure, 0), 2);
}

TEST(EditSession, UndoAndRedoTellKindAndFocus) {
  TFixture f;
  f.Set(Exposure, 1);
  f.session.Apply("develop.edit.crop", {}, {TEditChange::Number("g.cropL", 0.1)}, "geometry/crop");
  ASSERT_TRUE(f.session.Undo());
  EXPECT_FALSE(f.session.State()->Has("g.cropL"));
  ASSERT_TRUE(f.session.Undo());
  EXPECT_FALSE(f.session.Undo());
  ASSERT_TRUE(f.session.Redo());
  EXPECT_EQ(f.Value(Exposure), 1);
  // Undo and redo report the focus of the step they move over, so a view can turn to the place
  // that changed. The failed Undo leaves no notice.
  const std::vector<TNotice> expected = {{ckEdit, ToneFocus},
                                         {ckEdit, "geometry/crop"},
                                         {ckUndo, "geometry/crop"},
                                         {ckUndo, ToneFocus},
                                         {ckRedo, ToneFocus}};
  EXPECT_EQ(f.notices, expected);
}

TEST(EditSession, Labels) {
  TFixture f;
  // Filled beforehand to show that a call without a label empties both outputs.
  QString key = "stale";
  QStringList args = {"stale"};
  EXPECT_FALSE(f.session.UndoLabel(key, args));
  EXPECT_TRUE(key.isEmpty() && args.isEmpty());
  f.session.Apply("develop.edit.slider", {"Exposure"}, {TEditChange::Number(Exposure, 1)},
                  ToneFocus);
  ASSERT_TRUE(f.session.UndoLabel(key, args));
  EXPECT_EQ(key, "develop.edit.slider");
  EXPECT_EQ(args, QStringList{"Exposure"});
  EXPECT_FALSE(f.session.RedoLabel(key, args));
  f.session.Undo();
  EXPECT_TRUE(f.session.RedoLabel(key, args));
  EXPECT_EQ(key, "develop.edit.slider");
}

TEST(EditSession, GestureIsOneStepAndEndsSilently) {
  TFixture f;
  f.session.BeginGesture("develop.edit.drag", {"a"}, "geometry/crop");
  EXPECT_TRUE(f.session.InGesture());
  EXPECT_TRUE(f.session.UpdateGesture({TEditChange::Number(Exposure, 1)}));
  // Repeating the same value changes nothing, so it returns false and sends no notice.
  EXPECT_FALSE(f.session.UpdateGesture({TEditChange::Number(Exposure, 1)}));
  EXPECT_TRUE(f.session.UpdateGesture({TEditChange::Number(Exposure, 2)}));
  f.session.SetGestureLabel({"b"});
  // The state has already moved on, yet the history stays empty until the gesture ends.
  EXPECT_EQ(f.session.History().UndoCount(), 0);
  f.clock.Advance(50);
  f.session.EndGesture();
  EXPECT_FALSE(f.session.InGesture());
  // One notice for each update that changed something; EndGesture adds none, as listeners already
  // know the final state.
  EXPECT_EQ(f.notices.size(), 2u);
  ASSERT_EQ(f.session.History().UndoCount(), 1);
  const TEditStep& step = f.session.History().UndoStepAt(0);
  EXPECT_EQ(step.LabelKey, "develop.edit.drag");
  EXPECT_EQ(step.LabelArgs, QStringList{"b"});
  EXPECT_TRUE(step.MergeKey.isEmpty());
  // The step carries the time of the gesture's end, not of its beginning.
  EXPECT_EQ(step.Time, 50);
  EXPECT_TRUE(step.Before->IsEmpty());
  EXPECT_EQ(step.After->Num(Exposure, 0), 2);
  EXPECT_FALSE(f.session.UpdateGesture({TEditChange::Number(Exposure, 3)}));
}

TEST(EditSession, GestureBackToItsStartPushesNothing) {
  TFixture f;
  f.session.BeginGesture("develop.edit.drag", {}, ToneFocus);
  f.session.UpdateGesture({TEditChange::Number(Exposure, 1)});
  // Deleting the key restores the empty starting state, so the two ends are equal and no step is
  // recorded.
  f.session.UpdateGesture({TEditChange::Delete(Exposure)});
  f.session.EndGesture();
  EXPECT_EQ(f.session.History().UndoCount(), 0);
}

TEST(EditSession, CancelGestureRestoresWithOneNoticeOnlyWhenChanged) {
  TFixture f;
  f.Set(Contrast, 3);
  f.session.BeginGesture("develop.edit.drag", {}, "masks/list");
  f.session.UpdateGesture({TEditChange::Number(Exposure, 1)});
  f.notices.clear();
  f.session.CancelGesture();
  EXPECT_FALSE(f.session.InGesture());
  EXPECT_FALSE(f.session.State()->Has(Exposure));
  // The updates are taken back in one go, reported as an edit with the focus given to
  // BeginGesture. The one step left is the contrast change made before it.
  EXPECT_EQ(f.notices, (std::vector<TNotice>{{ckEdit, "masks/list"}}));
  EXPECT_EQ(f.session.History().UndoCount(), 1);

  f.notices.clear();
  f.session.BeginGesture("develop.edit.drag", {}, ToneFocus);
  f.session.CancelGesture();
  EXPECT_TRUE(f.notices.empty());
}

TEST(EditSession, ApplyBeginUndoAndRedoEndARunningGesture) {
  TFixture f;
  f.session.BeginGesture("develop.edit.drag", {}, ToneFocus);
  f.session.UpdateGesture({TEditChange::Number(Exposure, 1)});
  f.Set(Contrast, 1);
  // Apply first closes the gesture, which records its step, and then adds its own.
  EXPECT_EQ(f.session.History().UndoCount(), 2);

  f.session.BeginGesture("develop.edit.drag", {}, ToneFocus);
  f.session.UpdateGesture({TEditChange::Number(Exposure, 2)});
  // Beginning again closes the running gesture as well, so its value 2 becomes the third step and
  // the start of the next gesture.
  f.session.BeginGesture("develop.edit.drag", {}, ToneFocus);
  EXPECT_EQ(f.session.History().UndoCount(), 3);
  f.session.UpdateGesture({TEditChange::Number(Exposure, 3)});
  // Undo first pushes the running gesture, so the gesture is what it undoes.
  ASSERT_TRUE(f.session.Undo());
  EXPECT_FALSE(f.session.InGesture());
  EXPECT_EQ(f.Value(Exposure), 2);
  EXPECT_EQ(f.session.History().RedoCount(), 1);

  f.session.BeginGesture("develop.edit.drag", {}, ToneFocus);
  f.session.UpdateGesture({TEditChange::Number(Exposure, 5)});
  EXPECT_FALSE(f.session.Redo());  // the gesture's push emptied the redo list
  EXPECT_FALSE(f.session.InGesture());
  EXPECT_EQ(f.Value(Exposure), 5);
}

TEST(EditSession, ReadOnlyRefusesEditsUndoAndLabels) {
  TFixture f;
  f.Set(Exposure, 1);
  f.Set(Exposure, 2);
  // Leaves one step to undo and one to redo, so the refusals below come from the read-only mode
  // and not from empty lists.
  f.session.Undo();
  f.session.SetReadOnly(true);
  f.notices.clear();
  EXPECT_FALSE(f.Set(Exposure, 3));
  f.session.BeginGesture("develop.edit.drag", {}, ToneFocus);
  EXPECT_FALSE(f.session.InGesture());
  EXPECT_FALSE(f.session.UpdateGesture({TEditChange::Number(Exposure, 4)}));
  EXPECT_FALSE(f.session.Undo());
  EXPECT_FALSE(f.session.Redo());
  QString key;
  QStringList args;
  EXPECT_FALSE(f.session.UndoLabel(key, args));
  EXPECT_FALSE(f.session.RedoLabel(key, args));
  EXPECT_TRUE(key.isEmpty());
  EXPECT_TRUE(f.notices.empty());
  EXPECT_EQ(f.Value(Exposure), 1);
  EXPECT_TRUE(f.session.Modified());
  // Saving is still accounted for in read-only mode, since it does not alter the edits.
  f.session.MarkSaved();
  EXPECT_FALSE(f.session.Modified());
}

TEST(EditSession, ListenersInOrderAndRemovedOnesNeverCalled) {
  TEditSession session;
  std::vector<QString> calls;
  // Declared ahead of the listeners, which capture them by reference; second gets its token only
  // after the first listener has been added.
  TEditListenerToken second = 0, late = 0;
  session.OnChanged = [&](TEditSession&, TEditChangeKind, const QString&) {
    calls.push_back("on");
  };
  session.AddChangedListener([&](TEditSession& sender, TEditChangeKind, const QString&) {
    calls.push_back("first");
    // Removes a listener that is still waiting for its turn in the running notice, and it must
    // then be skipped.
    sender.RemoveChangedListener(second);
    // Zero means not yet added, so the late listener is added once. It joins during a notice and
    // is first called in the next one.
    if (!late)
      late = sender.AddChangedListener(
          [&](TEditSession&, TEditChangeKind, const QString&) { calls.push_back("late"); });
  });
  second = session.AddChangedListener(
      [&](TEditSession&, TEditChangeKind, const QString&) { calls.push_back("second"); });
  const auto twice = [&](TEditSession&, TEditChangeKind, const QString&) {
    calls.push_back("twice");
  };
  session.AddChangedListener(twice);
  // The same function may be registered twice. Each registration has its own token, so removing
  // one leaves the other in place.
  const TEditListenerToken twiceAgain = session.AddChangedListener(twice);

  session.Apply("k", {}, {TEditChange::Number(Exposure, 1)}, ToneFocus);
  // OnChanged runs before the added listeners, which follow in the order they were added.
  EXPECT_EQ(calls, (std::vector<QString>{"on", "first", "twice", "twice"}));
  calls.clear();
  session.RemoveChangedListener(twiceAgain);
  session.Apply("k", {}, {TEditChange::Number(Exposure, 2)}, ToneFocus);
  EXPECT_EQ(calls, (std::vector<QString>{"on", "first", "twice", "late"}));
}

TEST(EditSession, AListenerMayFreeTheSession) {
  auto session = std::make_unique<TEditSession>();
  int later = 0;
  // Destroys the session while Apply is still sending its notice. After this listener returns,
  // Apply must touch neither the session nor its listener list, so the second listener is not
  // called.
  session->AddChangedListener(
      [&](TEditSession&, TEditChangeKind, const QString&) { session.reset(); });
  session->AddChangedListener([&](TEditSession&, TEditChangeKind, const QString&) { ++later; });
  session->Apply("k", {}, {TEditChange::Number(Exposure, 1)}, ToneFocus);
  EXPECT_FALSE(session);
  EXPECT_EQ(later, 0);
}

TEST(EditSession, StartsFromTheInitialStateWithTheProgramClock) {
  TManualClock clock;
  clock.Advance(1234);
  const IEditState initial = EmptyEditState()->Apply({TEditChange::Number(Exposure, 1)});
  TEditSession session(initial);
  EXPECT_EQ(session.State(), initial);
  // The initial state counts as saved.
  EXPECT_FALSE(session.Modified());
  EXPECT_EQ(session.MergeWindowMs(), 600);
  session.Apply("k", {}, {TEditChange::Number(Exposure, 2)}, ToneFocus);
  EXPECT_EQ(session.History().UndoStepAt(0).Time, 1234);
  // A session created without a state starts from the empty one.
  EXPECT_EQ(TEditSession().State(), EmptyEditState());
}

}  // namespace
