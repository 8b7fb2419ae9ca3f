#pragma once

#include <QPointF>
#include <QPointer>
#include <QString>
#include <functional>

#include "bindings/BindingProtocol.h"
#include "engine/EditSession.h"
#include "engine/RedEye.h"
#include "photo/ImageViewer.h"

class QPainter;
class TChipBar;
class TDevelopPanel;
class TKelvoSlider;
class TRowList;

// The photo's red-eye spots, one JSON list under the edit key "redeye", on the Retouch tab's
// red-eye section and on the image viewer's overlay. With the tool armed a click on a red pupil
// places a spot where the pupil is found (else one of the default size at the click), a drag from
// the press sizes it; spots are moved by their inside and resized by the handle on their rim; the
// list selects a spot for the size and amount sliders; Remove and the section's reset delete.
// Spots belong to the whole photo, so the edit target does not concern it. The viewer's overlay
// hooks reach it through the main window's router (the mask binding sets the overlay mode). Every
// step carries the focus "retouch/redeye". Free it before the panel. Main thread only.
class TRetouchBinding {
 public:
  // Control units a press must travel before it becomes a drag.
  static constexpr double ClickSlop = 5;

  explicit TRetouchBinding(TDevelopPanel* panel);
  ~TRetouchBinding();
  TRetouchBinding(const TRetouchBinding&) = delete;
  TRetouchBinding& operator=(const TRetouchBinding&) = delete;

  TEditSession* Session() const { return fLink.Session(); }
  // Nothing for the current session; otherwise drops the drag, the armed tool and the selection,
  // follows the new one and refreshes. Fires nothing.
  void SetSession(TEditSession* session);
  // Stored for coordinates, detection and repaints; no hook is set.
  void SetViewer(TImageViewer* viewer);
  TImageViewer* Viewer() const { return fViewer; }
  void ApplyLanguage();
  void ViewerMouse(TOverlayMouseKind kind, float x, float y, bool& taken, Qt::CursorShape& cursor);
  void ViewerPaint(QPainter& painter);

  const TRedEyeSpots& Spots() const { return fSpots; }
  bool Armed() const { return fArmed; }
  int Selected() const { return fSelected; }
  TChipBar* Tool() const { return fTool; }
  TChipBar* Remove() const { return fRemove; }
  TRowList* List() const { return fList; }
  TKelvoSlider* Size() const { return fSize; }
  TKelvoSlider* Amount() const { return fAmount; }

  // The end of a slider or overlay drag (then OnLookChanged).
  std::function<void()> OnEdited;
  std::function<void()> OnLookChanged;

 private:
  enum TDragKind { rdNone, rdCreate, rdMove, rdResize };
  enum TSliderTag { TagSize = 0, TagAmount = 1 };

  void BuildControls();
  void RefreshControls();
  void Notify(bool edited);
  bool Editable() const { return CanEdit(Session()); }
  void ToolPicked();
  void ListPicked(int index);
  void RemovePicked();
  void SectionReset();
  TRedEyeSpots ListWith(int tag, double value, QString& labelKey) const;
  void SliderBeginDrag(int tag, double value);
  void SliderChange(int tag, double value);
  void SliderEndDrag(int tag, double value);
  void RepaintOverlay();

  double RadiusLocal(const TRedEyeSpot& spot) const;
  int SpotAt(double x, double y, bool& resize) const;
  void BeginCreate(double sx, double sy, QPointF local);
  void BeginDrag(int index, bool resize, double sx, double sy, QPointF local);
  void UpdateDrag(double sx, double sy, QPointF local);
  void EndDrag();

  QPointer<TDevelopPanel> fPanel;
  TSessionLink fLink;
  QPointer<TImageViewer> fViewer;
  TRedEyeSpots fSpots;
  TChipBar* fTool = nullptr;
  TChipBar* fRemove = nullptr;
  TRowList* fList = nullptr;
  TKelvoSlider* fSize = nullptr;
  TKelvoSlider* fAmount = nullptr;
  bool fArmed = false;
  int fSelected = -1;
  bool fUpdating = false;
  bool fSliderDragging = false;
  TDragKind fDragKind = rdNone;
  int fDragIndex = 0;
  TRedEyeSpot fDragStart;
  double fDragStartX = 0, fDragStartY = 0;
  QPointF fDragStartLocal;
  bool fDragMoved = false;
  TRedEyeSpots fDragSpots;
};
