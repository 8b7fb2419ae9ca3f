#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <deque>

#include "engine/EditState.h"

// One undo step: whole states before and after, so undo sets a state back and never runs an
// inverse command.
struct TEditStep {
  QString LabelKey;       // language key of the label
  QStringList LabelArgs;  // arguments of the label
  QString Focus;          // develop focus of the change ("base/tone")
  QString MergeKey;       // empty, or the key under which the next step may merge into this one
  IEditState Before;
  IEditState After;
  qint64 Time = 0;  // session clock in ms when the step was made or last merged
};

// The undo and redo lists of one photo.
class TEditHistory {
 public:
  // A max below 1 becomes 1.
  explicit TEditHistory(int maxSteps);

  // Empties the redo list, then merges the step into the newest one or appends it (dropping the
  // oldest steps beyond the maximum).
  void Push(const TEditStep& step, int mergeWindowMs);
  // Moves the newest undo step to the redo list; false when there is none.
  bool Undo(TEditStep& step);
  // Moves the last undone step back to the undo list; false when there is none.
  bool Redo(TEditStep& step);
  bool PeekUndo(TEditStep& step) const;
  bool PeekRedo(TEditStep& step) const;
  // Index 0 is the oldest step; raises std::out_of_range outside the list.
  const TEditStep& UndoStepAt(int index) const;
  int UndoCount() const { return int(fUndo.size()); }
  int RedoCount() const { return int(fRedo.size()); }
  int MaxSteps() const { return fMaxSteps; }
  void Clear();

 private:
  // Moves the last step of one list to the end of the other; the next push will not merge.
  bool MoveNewest(std::deque<TEditStep>& from, std::deque<TEditStep>& to, TEditStep& step);

  std::deque<TEditStep> fUndo;  // oldest first
  std::deque<TEditStep> fRedo;  // the most recently undone step last
  int fMaxSteps;
  bool fNoMerge = false;  // the next push must not merge (set by undo and redo)
};
