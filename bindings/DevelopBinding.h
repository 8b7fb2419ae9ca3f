#pragma once

#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

#include "bindings/BindingProtocol.h"
#include "core/Localizer.h"
#include "engine/ColorMath.h"
#include "engine/DevelopLook.h"
#include "engine/EditSession.h"

class TDevelopPanel;
class TKelvoSlider;
class TPanelSection;

// The Base tab's white-balance, tone, colour, filter and grain sliders on the photo's edit session,
// and the look built from it. The whole photo's white balance is absolute (kelvin and tint, keys
// g.wbKelvin and g.wbTint, absent at the as-shot values); a mask's is relative (the first two
// parameter rows), so the "wb" section shows one pair or the other by target.
//
// Created first of the bindings, its session listener runs first for every change: it refreshes,
// moves the panel to the step's section on undo and redo, and reports OnEdited and OnLookChanged,
// whichever binding made the change. Free it before the panel. Main thread only.
class TDevelopBinding {
 public:
  static constexpr double KelvinMin = 2000;
  static constexpr double KelvinMax = 25000;
  static constexpr double TintMin = -150;
  static constexpr double TintMax = 150;

  explicit TDevelopBinding(TDevelopPanel* panel);
  ~TDevelopBinding();
  TDevelopBinding(const TDevelopBinding&) = delete;
  TDevelopBinding& operator=(const TDevelopBinding&) = delete;

  TEditSession* Session() const { return fLink.Session(); }
  // Nothing for the current session; otherwise forgets a drag, follows the new one (none: the
  // controls show defaults and are disabled) and reports OnLookChanged.
  void SetSession(TEditSession* session);
  const TWhiteBalanceInfo& WhiteBalance() const { return fWhiteBalance; }
  // The photo's as-shot white balance: the kelvin and tint sliders' defaults (clamped into their
  // ranges). An equal one changes nothing.
  void SetWhiteBalance(const TWhiteBalanceInfo& info);
  // The Base, Curve and Color sections whose eye is off, in a fixed order.
  QStringList DisabledSections() const;
  // The look of the session's state (none without a session), the mask of showMaskId tinted.
  IDevelopLook BuildLook(int nativeWidth, int nativeHeight, int showMaskId) const;
  // The look of another state with the same switched-off sections and white balance; works
  // without a session (preset previews).
  IDevelopLook BuildLookFor(const IEditState& state, int nativeWidth, int nativeHeight) const;
  void ApplyLanguage();

  // The sixteen parameter rows' sliders in row order; kelvin and tint apart.
  const std::vector<TKelvoSlider*>& Sliders() const { return fSliders; }
  TKelvoSlider* Kelvin() const { return fKelvin; }
  TKelvoSlider* KelvinTint() const { return fKelvinTint; }

  // A step was recorded or the state changed.
  std::function<void()> OnEdited;
  // The look must be built again.
  std::function<void()> OnLookChanged;

 private:
  void BuildControls();
  void Refresh();
  QString Target() const;
  TSliderEdit RowEdit(int row) const;
  TSliderEdit KelvinEdit(bool tint) const;
  void ResetSection(TPanelSection* section);
  void SessionChanged(TEditChangeKind kind, const QString& focus);
  void ReportEdited();
  void ReportLook();

  QPointer<TDevelopPanel> fPanel;
  TSessionLink fLink;
  std::vector<TKelvoSlider*> fSliders;
  TKelvoSlider* fKelvin = nullptr;
  TKelvoSlider* fKelvinTint = nullptr;
  TWhiteBalanceInfo fWhiteBalance = DefaultWhiteBalance();
  bool fUpdating = false;
  TSliderSteps fSteps;
  TListenerToken fTargetToken = 0;
};
