#pragma once

#include <QPointer>
#include <QString>
#include <array>
#include <functional>

#include "bindings/BindingProtocol.h"
#include "controls/CurveEditor.h"
#include "core/Localizer.h"
#include "engine/EditSession.h"
#include "engine/ToneCurve.h"

class TChipBar;
class TDevelopPanel;
class TPanelSection;

// The Curve tab on the photo's edit session: the five tone curves (luma, RGB, red, green, blue) of
// the targeted mask or of the whole photo, one at a time in a curve editor. A curve is stored as
// its JSON text, and the identity curve as no key at all. An editor drag is one step; arrow nudges
// on one curve merge into one step; a point removal is a step of its own. After undo and redo the
// editor moves to the first channel the step changed, unless the step changed the shown one. Edits
// made with Apply are reported by the base binding. Free it before the panel. Main thread only.
class TCurveBinding {
 public:
  explicit TCurveBinding(TDevelopPanel* panel);
  ~TCurveBinding();
  TCurveBinding(const TCurveBinding&) = delete;
  TCurveBinding& operator=(const TCurveBinding&) = delete;

  TEditSession* Session() const { return fLink.Session(); }
  // Nothing for the current session; otherwise forgets a drag and the curves last shown, and
  // follows the new one. Reports nothing.
  void SetSession(TEditSession* session);
  // Rebuilds the chips in the current language.
  void ApplyLanguage();

  TCurveChannel Channel() const { return fChannel; }
  TChipBar* Channels() const { return fChannels; }
  TCurveEditor* Editor() const { return fEditor; }
  TChipBar* ResetChip() const { return fReset; }

  // The end of an editor drag (followed by OnLookChanged).
  std::function<void()> OnEdited;
  // The end of an editor drag, or the section's eye was clicked.
  std::function<void()> OnLookChanged;

 private:
  void BuildControls();
  void Refresh();
  QString Target() const;
  QString ChannelKey(TCurveChannel channel) const;
  QString Caption() const;
  TEditChange ChangeFor(const TCurve& points) const;
  void PickChannel(int index);
  void ResetChannel();
  void BeginDrag();
  void DragChanged();
  void EndDrag();
  void Step(TCurveStepKind kind);
  void ResetSection(TPanelSection* section);
  void SessionChanged(TEditChangeKind kind);

  QPointer<TDevelopPanel> fPanel;
  TSessionLink fLink;
  TChipBar* fChannels = nullptr;
  TCurveEditor* fEditor = nullptr;
  TChipBar* fReset = nullptr;
  TCurveChannel fChannel = ccLuma;
  bool fDragging = false;
  // The stored text of each channel as last shown ("" when absent).
  std::array<QString, CurveChannelCount> fShown;
  // The pattern of stored channels ("01000") the chips were built for; "*" forces a rebuild.
  QString fChipsKey;
  TListenerToken fTargetToken = 0;
};
