/*
 * Keeps the undo and redo steps of one photo in two lists whose newest entries sit at the back.
 * Push adds to the undo list or folds a step into its last entry, while Undo and Redo pass the
 * last entry from one list to the other and hand the caller a copy.
 */
#include "engine/EditHistory.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A step merges into the newest one when both carry the same non-empty key and it follows within
// the window; time running backwards never merges.
bool MayMerge(const TEditStep& newest, const TEditStep& step, int mergeWindowMs) {
  if (step.MergeKey.isEmpty() || newest.MergeKey != step.MergeKey) return false;
  const qint64 gap = step.Time - newest.Time;
  return gap >= 0 && gap <= mergeWindowMs;
}

}  // namespace

TEditHistory::TEditHistory(int maxSteps) : fMaxSteps(std::max(1, maxSteps)) {}

void TEditHistory::Push(const TEditStep& step, int mergeWindowMs) {
  // The undone steps lead on from a state that this new edit has replaced.
  fRedo.clear();
  if (!fNoMerge && !fUndo.empty() && MayMerge(fUndo.back(), step, mergeWindowMs)) {
    TEditStep& newest = fUndo.back();
    // Before stays as it was, so one undo takes back the whole merged run.
    newest.After = step.After;
    // Moving the time on lets a run outlast the window: with 600 ms, steps at 0, 500 and 1000 all
    // merge, since each gap is 500.
    newest.Time = step.Time;
    newest.LabelKey = step.LabelKey;
    newest.LabelArgs = step.LabelArgs;
    newest.Focus = step.Focus;
    // Edits that came back to where the step began leave nothing to undo.
    if (newest.Before->SameAs(newest.After)) fUndo.pop_back();
    return;
  }
  fNoMerge = false;
  fUndo.push_back(step);
  while (int(fUndo.size()) > fMaxSteps)
    fUndo.pop_front();
}

bool TEditHistory::MoveNewest(std::deque<TEditStep>& from, std::deque<TEditStep>& to,
                              TEditStep& step) {
  if (from.empty()) return false;
  to.push_back(std::move(from.back()));
  from.pop_back();
  // Read from the destination, because the source entry has been moved from.
  step = to.back();
  fNoMerge = true;
  return true;
}

bool TEditHistory::Undo(TEditStep& step) {
  return MoveNewest(fUndo, fRedo, step);
}

bool TEditHistory::Redo(TEditStep& step) {
  return MoveNewest(fRedo, fUndo, step);
}

bool TEditHistory::PeekUndo(TEditStep& step) const {
  if (fUndo.empty()) return false;
  step = fUndo.back();
  return true;
}

bool TEditHistory::PeekRedo(TEditStep& step) const {
  if (fRedo.empty()) return false;
  step = fRedo.back();
  return true;
}

// The reference is good only while the step stays in the undo list.
const TEditStep& TEditHistory::UndoStepAt(int index) const {
  if (index < 0 || index >= int(fUndo.size()))
    throw std::out_of_range("Undo step index out of range");
  return fUndo[size_t(index)];
}

void TEditHistory::Clear() {
  fUndo.clear();
  fRedo.clear();
  fNoMerge = false;
}
