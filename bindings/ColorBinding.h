#pragma once

#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "bindings/BindingProtocol.h"
#include "engine/ColorGrade.h"
#include "engine/EditSession.h"

class TChipBar;
class TColorWheel;
class TDevelopPanel;
class TKelvoSlider;
class TPanelSection;
class TSwatchBar;
class QWidget;

// The Color tab on the photo's edit session: colour grading (four tonal zones with hue, saturation
// and luminance, blending and balance), shown as one wheel with the selected zone or, while the
// panel is expanded, as four wheels side by side; and the colour mixer (eight hue bands with hue,
// saturation and luminance, and a black-and-white switch). Colour always belongs to the whole
// photo, so there is no target listener and every key is of the target "g". A wheel or slider
// drag is one step; after undo and redo of a grading or mixer step the changed zone or band is
// selected. Edits made with Apply are reported by the base binding. Free it before the panel.
// Main thread only.
class TColorBinding {
 public:
  static constexpr int WideWidth = 536;
  static constexpr int CompactWidth = 276;
  static constexpr int WideHeight = 241;
  static constexpr int WideZonesHeight = 54;
  static constexpr int WideWheelSide = 134;

  explicit TColorBinding(TDevelopPanel* panel);
  ~TColorBinding();
  TColorBinding(const TColorBinding&) = delete;
  TColorBinding& operator=(const TColorBinding&) = delete;

  TEditSession* Session() const { return fLink.Session(); }
  // Nothing for the current session; otherwise forgets a gesture and the values last shown, and
  // follows the new one. Reports nothing.
  void SetSession(TEditSession* session);
  void ApplyLanguage();
  // The wide or the compact layout, as the panel's expanded state says.
  void ExpandedChanged();

  TGradeZone Zone() const { return fZone; }
  TMixerBand Band() const { return fBand; }
  TSwatchBar* Zones() const { return fZones; }
  TSwatchBar* WideZones() const { return fWideZones; }
  TSwatchBar* Bands() const { return fBands; }
  TColorWheel* Wheel() const { return fWheel; }
  TColorWheel* WideWheel(TGradeZone zone) const { return fWheels[size_t(zone)]; }
  TKelvoSlider* WideLum(TGradeZone zone) const { return fWideLum[size_t(zone)]; }
  QWidget* Wide() const { return fWide; }
  TChipBar* ExpandChip() const { return fExpand; }
  TChipBar* WheelResetChip() const { return fWheelReset; }
  TChipBar* MonoChip() const { return fMono; }
  TChipBar* BandResetChip() const { return fBandReset; }
  // Every slider: hue, saturation, luminance, blending, balance, the band's three, the four wide
  // luminance sliders.
  const std::vector<TKelvoSlider*>& Sliders() const { return fSliders; }

  // The end of a wheel or slider drag (followed by OnLookChanged).
  std::function<void()> OnEdited;
  // The end of a wheel or slider drag, or a section's eye was clicked.
  std::function<void()> OnLookChanged;

 private:
  void BuildControls();
  void BuildWide();
  // A slider with step 1 and no decimals wired to the gesture steps; the name is its object name.
  TKelvoSlider* AddSlider(const QString& name, int tag, double min, double max,
                          double defaultValue);
  void ConnectWheel(TColorWheel* wheel, int tag);
  void Refresh();
  bool Gesture() const { return fWheelDragging || fSteps.Dragging(); }
  TSliderEdit SliderEdit(int tag) const;
  TGradeZone WheelZone(int tag) const;
  void BeginWheel(int tag);
  void WheelChanged(const TColorWheel* wheel);
  void EndWheel();
  void ReportEnd();
  void SelectZone(int zone);
  void ResetZone();
  void ResetBand();
  void SwitchMono();
  void ResetSection(TPanelSection* section);
  void SessionChanged(TEditChangeKind kind, const QString& focus);

  QPointer<TDevelopPanel> fPanel;
  TSessionLink fLink;
  TSwatchBar* fZones = nullptr;
  TColorWheel* fWheel = nullptr;
  TKelvoSlider* fHue = nullptr;
  TKelvoSlider* fSat = nullptr;
  TKelvoSlider* fLum = nullptr;
  TKelvoSlider* fBlend = nullptr;
  TKelvoSlider* fBalance = nullptr;
  TChipBar* fWheelReset = nullptr;
  TChipBar* fMono = nullptr;
  TSwatchBar* fBands = nullptr;
  TKelvoSlider* fBandHue = nullptr;
  TKelvoSlider* fBandSat = nullptr;
  TKelvoSlider* fBandLum = nullptr;
  TChipBar* fBandReset = nullptr;
  TChipBar* fExpand = nullptr;
  QWidget* fWide = nullptr;
  TSwatchBar* fWideZones = nullptr;
  std::array<TColorWheel*, GradeZoneCount> fWheels{};
  std::array<TKelvoSlider*, GradeZoneCount> fWideLum{};
  std::vector<TKelvoSlider*> fSliders;
  TGradeZone fDragZone = gzShadows;
  TGradeZone fZone = gzShadows;
  TMixerBand fBand = mbRed;
  bool fUpdating = false;
  bool fWheelDragging = false;
  TSliderSteps fSteps;
  // Each zone's and band's values as last shown ("hue/sat/lum"); empty when forgotten.
  std::array<QString, GradeZoneCount> fZoneSig;
  std::array<QString, MixerBandCount> fBandSig;
};
