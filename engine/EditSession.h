#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

#include "engine/EditHistory.h"
#include "engine/EditState.h"

// One photo's current edit state, the state last saved to its sidecar and its undo history. The
// develop bindings change a photo only through its session: a typed value or a wheel step is one
// labelled step through Apply (possibly merged into the previous step), a press-and-drag is one
// step through a gesture.

enum TEditChangeKind { ckEdit, ckUndo, ckRedo };

class TEditSession;
// The sender, the kind of change and the develop focus of the change.
using TEditChangedEvent =
    std::function<void(TEditSession& sender, TEditChangeKind kind, const QString& focus)>;
// Milliseconds on a monotonic scale.
using TEditClock = std::function<qint64()>;
// Names one registration of a listener.
using TEditListenerToken = quint64;

// The history size of the main window's sessions.
inline constexpr int DefaultMaxEditSteps = 200;
inline constexpr int DefaultMaxSteps = DefaultMaxEditSteps;
// Steps with one merge key that come within this many milliseconds of each other merge.
inline constexpr int DefaultMergeWindowMs = 600;

class TEditSession {
 public:
  // No initial state means the shared empty state; no clock means the program's clock.
  explicit TEditSession(IEditState initial = nullptr, int maxSteps = DefaultMaxEditSteps,
                        TEditClock clock = {});
  ~TEditSession();
  TEditSession(const TEditSession&) = delete;
  TEditSession& operator=(const TEditSession&) = delete;

  const IEditState& State() const { return fState; }
  const TEditHistory& History() const { return fHistory; }
  // A read-only session refuses Apply, gestures, undo, redo and their labels.
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool readOnly) { fReadOnly = readOnly; }
  int MergeWindowMs() const { return fMergeWindowMs; }
  void SetMergeWindowMs(int ms) { fMergeWindowMs = ms; }
  bool InGesture() const { return fInGesture; }

  // Applies the changes as one step; false when refused or when nothing changed (no step, no
  // notice). A step with the merge key of the newest step, within the merge window, merges into it.
  bool Apply(const QString& labelKey, const QStringList& labelArgs, const TEditChanges& changes,
             const QString& focus, const QString& mergeKey = {});

  // A press, drag and release as one step: every update is shown at once, the step is pushed when
  // the gesture ends.
  void BeginGesture(const QString& labelKey, const QStringList& labelArgs, const QString& focus);
  bool UpdateGesture(const TEditChanges& changes);
  void SetGestureLabel(const QStringList& labelArgs);
  // Pushes the step when the state changed; sends no notice (the listeners saw every update).
  void EndGesture();
  // Restores the state from before the gesture; a notice only when it had changed.
  void CancelGesture();

  bool Undo();
  bool Redo();
  // The label of the step undo or redo would take; false and empty outputs when there is none.
  bool UndoLabel(QString& labelKey, QStringList& labelArgs) const;
  bool RedoLabel(QString& labelKey, QStringList& labelArgs) const;

  void MarkSaved() { fSaved = fState; }
  bool Modified() const { return !fState->SameAs(fSaved); }

  // Listeners are called after OnChanged in the order they were added; one added or removed during
  // a notice takes effect from the next notice, except that a removed one is never called again.
  TEditListenerToken AddChangedListener(TEditChangedEvent listener);
  void RemoveChangedListener(TEditListenerToken token);

  TEditChangedEvent OnChanged;

 private:
  struct TListener {
    TEditListenerToken Token;
    TEditChangedEvent Event;
    bool Removed = false;
  };

  void Notify(TEditChangeKind kind, const QString& focus);
  bool LabelOf(bool undo, QString& labelKey, QStringList& labelArgs) const;

  IEditState fState;
  IEditState fSaved;
  TEditHistory fHistory;
  TEditClock fClock;
  bool fReadOnly = false;
  int fMergeWindowMs = DefaultMergeWindowMs;
  bool fInGesture = false;
  IEditState fGestureStart;
  TEditStep fGestureStep;
  std::vector<std::shared_ptr<TListener>> fListeners;
  TEditListenerToken fNextToken = 1;
  // Cleared by the destructor, so a notice stops when a listener frees the session.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};
