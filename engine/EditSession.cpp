/*
 * Runs one photo's edits: it replaces the current state, records steps in the history and tells
 * the listeners. States are swapped whole, so a step simply holds the states on either side of it.
 * Apply makes a step at once, while a gesture changes the state on every update and pushes its
 * step only at the end. Apply, Undo, Redo and BeginGesture first close an open gesture, which
 * keeps the steps in the order they happened.
 */
#include "engine/EditSession.h"

#include <algorithm>

#include "core/Clock.h"

// fSaved copies fState, so fState must stay declared first; a new session therefore starts
// unmodified.
TEditSession::TEditSession(IEditState initial, int maxSteps, TEditClock clock)
    : fState(initial ? std::move(initial) : EmptyEditState()),
      fSaved(fState),
      fHistory(maxSteps),
      fClock(clock ? std::move(clock) : TEditClock(&TClock::NowMs)) {}

// A Notify still on the stack holds its own pointer to this flag and reads it after the session is
// gone.
TEditSession::~TEditSession() {
  *fAlive = false;
}

bool TEditSession::Apply(const QString& labelKey, const QStringList& labelArgs,
                         const TEditChanges& changes, const QString& focus,
                         const QString& mergeKey) {
  if (fReadOnly) return false;
  // Comes before the state is read, so a drag in progress becomes its own step and this step
  // starts where it ended.
  EndGesture();
  IEditState next = fState->Apply(changes);
  // Compares contents, since changes that cancel each other out can give a new object with equal
  // values.
  if (next->SameAs(fState)) return false;
  TEditStep step{labelKey, labelArgs, focus, mergeKey, fState, next, fClock()};
  fState = std::move(next);
  fHistory.Push(step, fMergeWindowMs);
  Notify(ckEdit, focus);
  return true;
}

void TEditSession::BeginGesture(const QString& labelKey, const QStringList& labelArgs,
                                const QString& focus) {
  if (fReadOnly) return;
  EndGesture();
  // Kept apart from fState, which every update replaces; it serves as the step's Before or as the
  // state to restore on cancel.
  fGestureStart = fState;
  fGestureStep = TEditStep{labelKey, labelArgs, focus, {}, nullptr, nullptr, fClock()};
  fInGesture = true;
}

bool TEditSession::UpdateGesture(const TEditChanges& changes) {
  if (!fInGesture) return false;
  IEditState next = fState->Apply(changes);
  if (next->SameAs(fState)) return false;
  fState = std::move(next);
  Notify(ckEdit, fGestureStep.Focus);
  return true;
}

void TEditSession::SetGestureLabel(const QStringList& labelArgs) {
  if (fInGesture) fGestureStep.LabelArgs = labelArgs;
}

void TEditSession::EndGesture() {
  if (!fInGesture) return;
  fInGesture = false;
  IEditState start = std::move(fGestureStart);
  fGestureStart = nullptr;
  // A drag that returned to its start leaves no step and keeps the redo list.
  if (fState->SameAs(start)) return;
  fGestureStep.Before = std::move(start);
  fGestureStep.After = fState;
  fGestureStep.Time = fClock();
  fHistory.Push(fGestureStep, fMergeWindowMs);  // its empty merge key never merges
  fGestureStep = {};
}

void TEditSession::CancelGesture() {
  if (!fInGesture) return;
  fInGesture = false;
  const bool changed = !fState->SameAs(fGestureStart);
  fState = std::move(fGestureStart);
  fGestureStart = nullptr;
  // Copied before the step is reset, and the notice goes out last, so a listener finds the gesture
  // fully closed and may begin another.
  const QString focus = fGestureStep.Focus;
  fGestureStep = {};
  if (changed) Notify(ckEdit, focus);
}

bool TEditSession::Undo() {
  if (fReadOnly) return false;
  EndGesture();  // the gesture's own step is the one undone
  TEditStep step;
  if (!fHistory.Undo(step)) return false;
  fState = step.Before;
  Notify(ckUndo, step.Focus);
  return true;
}

bool TEditSession::Redo() {
  if (fReadOnly) return false;
  EndGesture();
  TEditStep step;
  if (!fHistory.Redo(step)) return false;
  fState = step.After;
  Notify(ckRedo, step.Focus);
  return true;
}

bool TEditSession::LabelOf(bool undo, QString& labelKey, QStringList& labelArgs) const {
  labelKey.clear();
  labelArgs.clear();
  if (fReadOnly) return false;
  TEditStep step;
  if (!(undo ? fHistory.PeekUndo(step) : fHistory.PeekRedo(step))) return false;
  labelKey = step.LabelKey;
  labelArgs = step.LabelArgs;
  return true;
}

bool TEditSession::UndoLabel(QString& labelKey, QStringList& labelArgs) const {
  return LabelOf(true, labelKey, labelArgs);
}

bool TEditSession::RedoLabel(QString& labelKey, QStringList& labelArgs) const {
  return LabelOf(false, labelKey, labelArgs);
}

TEditListenerToken TEditSession::AddChangedListener(TEditChangedEvent listener) {
  const TEditListenerToken token = fNextToken++;
  fListeners.push_back(std::make_shared<TListener>(TListener{token, std::move(listener)}));
  return token;
}

void TEditSession::RemoveChangedListener(TEditListenerToken token) {
  std::erase_if(fListeners, [token](const std::shared_ptr<TListener>& listener) {
    if (listener->Token != token) return false;
    // A notice under way works on a copy of the list but shares these records, so the mark reaches
    // it there.
    listener->Removed = true;
    return true;
  });
}

void TEditSession::Notify(TEditChangeKind kind, const QString& focus) {
  const std::shared_ptr<bool> alive = fAlive;
  const QString focusCopy = focus;  // a listener may replace what the focus refers to
  // Calls a copy, so a listener may replace or clear OnChanged while it runs.
  if (const TEditChangedEvent onChanged = OnChanged) {
    onChanged(*this, kind, focusCopy);
    if (!*alive) return;
  }
  const auto listeners = fListeners;  // additions during the notice wait for the next one
  for (const auto& listener : listeners) {
    // Checked before each call because the listener before it may have freed the session.
    if (!*alive) return;
    if (!listener->Removed && listener->Event) listener->Event(*this, kind, focusCopy);
  }
}
