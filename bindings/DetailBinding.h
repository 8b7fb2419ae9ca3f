#pragma once

#include <QPointer>
#include <functional>
#include <vector>

#include "bindings/BindingProtocol.h"
#include "core/Localizer.h"
#include "engine/DetailFilters.h"
#include "engine/EditSession.h"

class TChipBar;
class TDevelopPanel;
class TKelvoSlider;
class TPanelSection;

// The Detail tab's sharpening and noise-reduction sliders and the Base tab's presence sliders
// (texture, clarity, dehaze) on the photo's edit session, the detail settings built from it, and a
// chip that asks for the photo at 100 %, the size at which sharpening and noise are judged. Every
// key is the whole photo's: the presence sliders are disabled while a mask is targeted, yet show
// the photo's values. It reports the look after each change of the session; the edit itself is
// reported by the base binding, except the end of a drag. Free it before the panel. Main thread
// only.
class TDetailBinding {
 public:
  explicit TDetailBinding(TDevelopPanel* panel);
  ~TDetailBinding();
  TDetailBinding(const TDetailBinding&) = delete;
  TDetailBinding& operator=(const TDetailBinding&) = delete;

  TEditSession* Session() const { return fLink.Session(); }
  // Nothing for the current session; otherwise forgets a drag, follows the new one and reports
  // OnLookChanged.
  void SetSession(TEditSession* session);
  // The session's detail settings without the sections whose eye is off; the defaults without a
  // session.
  TDetailSettings BuildSettings() const;
  void ApplyLanguage();

  // The five detail rows' sliders, then the three presence rows'.
  const std::vector<TKelvoSlider*>& Sliders() const { return fSliders; }
  TChipBar* ZoomChip() const { return fZoom; }

  // The end of a slider drag.
  std::function<void()> OnEdited;
  // The detail settings must be built again.
  std::function<void()> OnLookChanged;
  // The 100 % chip was pressed.
  std::function<void()> OnZoom100;

 private:
  void BuildControls();
  void Refresh();
  TSliderEdit RowEdit(int row) const;
  void ResetSection(TPanelSection* section);
  void ReportLook();

  QPointer<TDevelopPanel> fPanel;
  TSessionLink fLink;
  std::vector<TKelvoSlider*> fSliders;
  TChipBar* fZoom = nullptr;
  bool fUpdating = false;
  TSliderSteps fSteps;
  TListenerToken fTargetToken = 0;
};
