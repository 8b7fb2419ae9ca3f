#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "bindings/BindingProtocol.h"
#include "engine/CropTools.h"
#include "engine/EditSession.h"
#include "engine/Geometry.h"

class TChipBar;
class TDevelopPanel;
class TKelvoSlider;
class TPanelSection;

// The Geometry tab (crop shapes, rotate and mirror tools, straightening, perspective) and the
// viewer's crop frame on the photo's edit session, and the geometry the photo is drawn through.
// Geometry is always the whole photo's, so there is no target listener. A crop-frame drag is one
// "Crop" step computed from the frame at the press and the total movement, and writes only the
// four crop sides. The perspective eye switches the perspective off for drawing only: a drag still
// keeps the frame inside the area valid for the stored perspective. Free it before the panel.
// Main thread only.
class TGeometryBinding {
 public:
  explicit TGeometryBinding(TDevelopPanel* panel);
  ~TGeometryBinding();
  TGeometryBinding(const TGeometryBinding&) = delete;
  TGeometryBinding& operator=(const TGeometryBinding&) = delete;

  TEditSession* Session() const { return fLink.Session(); }
  // Nothing for the current session; otherwise forgets both gestures, follows the new one and
  // reports OnChanged.
  void SetSession(TEditSession* session);
  // The native size of the image shown, (0, 0) for none; a change reports OnChanged.
  void SetSourceSize(int width, int height);
  int SourceWidth() const { return fSourceW; }
  int SourceHeight() const { return fSourceH; }
  // None without a session, without a source size or for default settings. wholeCanvas gives the
  // turned canvas (the viewer draws the crop frame over it), else the crop.
  IGeometry BuildGeometry(bool wholeCanvas) const;
  // The effective crop in turned-canvas pixels; all 0 without a source size.
  TRectD CropRectPx() const;

  // The viewer's crop-frame events; dx, dy are the total movement since the press in canvas
  // pixels.
  void CropBegin(TCropHandle handle);
  void CropDrag(TCropHandle handle, double dx, double dy);
  void CropEnd();
  void ApplyLanguage();

  // The angle, vertical and horizontal perspective sliders.
  const std::vector<TKelvoSlider*>& Sliders() const { return fSliders; }
  TChipBar* Shapes() const { return fShapes; }
  TChipBar* Tools() const { return fTools; }

  // The end of a slider or crop gesture (followed by OnChanged).
  std::function<void()> OnEdited;
  // The geometry may have changed.
  std::function<void()> OnChanged;

 private:
  void BuildControls();
  void Refresh();
  bool Editable() const { return CanEdit(Session()); }
  TGeometrySettings StoredSettings() const;
  TGeometrySettings ViewSettings() const;
  TSliderEdit RowEdit(int row) const;
  void ApplySettings(const QString& labelKey, const QStringList& labelArgs,
                     const TGeometrySettings& settings);
  void PickShape(int index);
  void PickTool(int index);
  void ResetSection(TPanelSection* section);
  void ReportEdited();
  void ReportChanged();

  QPointer<TDevelopPanel> fPanel;
  TSessionLink fLink;
  std::vector<TKelvoSlider*> fSliders;
  TChipBar* fShapes = nullptr;
  TChipBar* fTools = nullptr;
  bool fUpdating = false;
  TSliderSteps fSteps;
  bool fCropDragging = false;
  int fSourceW = 0;
  int fSourceH = 0;
  TGeometrySettings fDragSettings;
  TRectD fDragStart;
};
