#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "engine/EditParams.h"
#include "engine/EditSession.h"
#include "engine/EditState.h"

class TDevelopPanel;
class TKelvoSlider;
class TPanelSection;

// What every develop binding shares. A binding fills panel sections with controls, shows its
// session's state in them under an updating guard (so that the slider setter's OnChange does not
// become an edit), turns control values into labelled steps with a focus ("tab/section") and a
// merge key, and reports edits and look changes to the main window. Main thread only.

// A value this close to its default deletes the key instead of storing the number.
inline constexpr double DefaultTolerance = 1e-9;

// Fixed notation with the decimals in the user's locale, without group separators, "+" before a
// value above 0: +0.50, -12, 0.
QString SignedText(double value, int decimals);
// Deletes the key when the value is within DefaultTolerance of the default, else stores it.
TEditChange ValueChange(const QString& key, double value, double defaultValue);
// A step's label as the undo and redo menus show it: the key's text with the first argument in
// place of its "%s", or after a blank when the text has none.
QString StepLabelText(const QString& labelKey, const QStringList& labelArgs);

// A session is set and takes edits.
bool CanEdit(const TEditSession* session);
// Controls bound to either session show the same: both none, or both taking edits or not with
// states of the same values. A binding handed another session that shows alike refreshes nothing.
bool ShowAlike(const TEditSession* a, const TEditSession* b);
// The focus of a row of the section table: its tab id, "/" and its section id.
QString SectionFocus(int sectionRow);
// The deletions of those keys the state holds; none without a state.
TEditChanges StoredDeletions(const IEditState& state, const QStringList& keys);
// The reset of a section as one step labelled "Reset: <title>" with the section's focus and no
// merge key; nothing without an editable session or without deletions. True when a step was made.
bool ApplySectionReset(TEditSession* session, int sectionRow, const TEditChanges& deletions);
// Any of the keys is stored.
bool AnyStored(const IEditState& state, const QStringList& keys);

// A slider made for a parameter row: the row's range, default, step and decimals, its track
// gradient when it has one, and the row's name as object name (by which tests find it).
TKelvoSlider* MakeParamSlider(TDevelopPanel* panel, const TEditParamDef& def);

// Sets a binding's updating flag for its lifetime; the flag is cleared also when a refresh throws.
class TUpdatingGuard {
 public:
  explicit TUpdatingGuard(bool& flag) : fFlag(flag) { fFlag = true; }
  ~TUpdatingGuard() { fFlag = false; }
  TUpdatingGuard(const TUpdatingGuard&) = delete;
  TUpdatingGuard& operator=(const TUpdatingGuard&) = delete;

 private:
  bool& fFlag;
};

// A binding's change listener on its current session, moved along when the session changes and
// removed when the link goes. The session must outlive its link, or be replaced first.
class TSessionLink {
 public:
  explicit TSessionLink(TEditChangedEvent listener) : fListener(std::move(listener)) {}
  ~TSessionLink() { Set(nullptr); }
  TSessionLink(const TSessionLink&) = delete;
  TSessionLink& operator=(const TSessionLink&) = delete;

  TEditSession* Session() const { return fSession; }
  // False, with nothing done, for the current session.
  bool Set(TEditSession* session);

 private:
  TEditChangedEvent fListener;
  TEditSession* fSession = nullptr;
  TEditListenerToken fToken = 0;
};

// What one slider edits, and how its steps are labelled.
struct TSliderEdit {
  QString Key;         // the edit key its value sets
  double Default = 0;  // the value that deletes the key
  QString LabelKey;
  QString Focus;
  QString MergeKey;  // of typed values, wheel steps and resets; drags make one gesture step
  std::function<QString(double value)> Argument;  // the label's one argument
};

// A parameter row's slider edit for a target: key ParamKey(target, name), label "develop.param."
// and the name with the signed value, the row's section as focus on the tab, the key as merge key.
TSliderEdit ParamSliderEdit(const QString& target, const TEditParamDef& def, TDevelopTab tab);

class TSliderSteps;

// Hands a slider's three events to the binding's steps. edit gives the slider's edit at the moment
// (its key may follow the target); ended, when given, runs after a drag ended (the binding's own
// report). The binding, its link, steps and flag must outlive the events: the binding disconnects
// its sliders when it goes.
void ConnectSlider(TKelvoSlider* slider, const TSessionLink& link, TSliderSteps& steps,
                   const bool& updating, std::function<TSliderEdit()> edit,
                   std::function<void()> ended);
// Empties the slider's events.
void DisconnectSlider(TKelvoSlider* slider);
// Empties the reset and eye handlers of a section the binding filled.
void DetachSection(TPanelSection* section);

// The gestures of a binding's sliders: a drag is one step, every other change one step that merges
// with the previous one of the same key within the session's merge window. The binding hands on
// its slider events with the edit of the slider and its value; without an editable session they
// do nothing.
class TSliderSteps {
 public:
  bool Dragging() const { return fDragging; }
  // Forgets a drag (a new session).
  void Reset() { fDragging = false; }

  void Begin(TEditSession* session, const TSliderEdit& edit, double value);
  // Ignored while the binding is updating its controls. True when the change reached the session.
  bool Change(TEditSession* session, bool updating, const TSliderEdit& edit, double value);
  // True when it ended a drag: the binding then reports the edit itself, since the session tells
  // its listeners nothing at the end of a gesture.
  bool End(TEditSession* session, const TSliderEdit& edit, double value);

 private:
  bool fDragging = false;
};
