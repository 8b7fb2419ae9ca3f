#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/ClockTimer.h"
#include "core/WheelNotches.h"
#include "engine/CropTools.h"
#include "engine/DetailFilters.h"
#include "engine/DevelopLook.h"
#include "engine/Geometry.h"
#include "engine/LinearImage.h"
#include "engine/LinearPyramid.h"
#include "photo/ViewState.h"

class QPainter;
class TGpuRenderer;

// The central photo view. It shows a preview bitmap (an embedded JPEG or a stored developed
// picture) as it is, only scaled and turned, or a 16-bit linear image developed live through a
// look, detail settings and a geometry, with zoom, pan, a zoom note, a busy spinner and a message
// when there is no picture. Over a linear image it offers the develop bindings a crop mode (the
// crop frame and drags of its handles) and an overlay mode (its painting and left-button input
// handed to one hook).
//
// Three kinds of coordinates: picture pixels (the active geometry's output, else the linear image's
// native pixels, else the bitmap's pixels after rotation), control units, and view (device) pixels,
// control units times the device scale. The linear picture is rendered only when something changed;
// while develop controls move and full frames are slow, half-resolution drafts stand in until the
// picture has been still for RefineDelayMs. The viewer takes no keyboard focus: its owner's
// shortcuts call the zoom operations. Main thread only.

enum TOverlayMouseKind { omDown, omMove, omUp };

class TImageViewer : public QWidget {
  Q_OBJECT

 public:
  // The zoom note stays this long after its last start.
  static constexpr int ZoomNoteMs = 1400;
  // The spinner turns from this long after the viewer became busy.
  static constexpr int BusyIndicatorDelayMs = 180;
  // The spinner and the note tick at this interval; the spinner turns this far per tick.
  static constexpr int TimerMs = 33;
  static constexpr float SpinnerStep = 14;
  // While busy, the view repaints from this long on.
  static constexpr int BusyRepaintMs = 140;
  // The full frame follows the last draft this long after it.
  static constexpr int RefineDelayMs = 160;
  // Drafts stand in only when the last full render took longer, and only for views at least this
  // many device pixels on each side.
  static constexpr double DraftAboveMs = 45;
  static constexpr int DraftMinSide = 96;
  // Control units around a crop frame line within which its handles are grabbed.
  static constexpr double Grab = 9;

  // x, y in control units. For a press the hook sets taken to claim the drag; for a hover its
  // cursor is shown when it sets taken. Drag moves and the release come with taken preset to true.
  using TOverlayMouseEvent = std::function<void(TOverlayMouseKind kind, float x, float y,
                                                bool& taken, Qt::CursorShape& cursor)>;
  // Draws in control units over the picture and the crop frame.
  using TOverlayPaintEvent = std::function<void(QPainter& painter)>;
  using TCropBeginEvent = std::function<void(TCropHandle handle)>;
  // The total offset since the press, in picture pixels.
  using TCropDragEvent = std::function<void(TCropHandle handle, double dx, double dy)>;

  explicit TImageViewer(QWidget* parent = nullptr);
  ~TImageViewer() override;

  // Shows a bitmap turned clockwise by rotation degrees (reduced to 0..359). A bitmap other than
  // the one shown (by cacheKey), or any bitmap while a linear image is shown, replaces the picture.
  // The view is fitted unless keepView; a picture of the same size then keeps zoom and position,
  // one of another size is rescaled. A null bitmap shows no picture.
  void SetImage(const QImage& bitmap, int rotation, bool keepView = false);
  // Shows a linear image developed through the look, detail and geometry set; none shows nothing.
  // Halved levels over that very image, when given, are drawn from and added to in place of the
  // viewer's own.
  void SetLinear(const ILinearImage& image, bool keepView = false,
                 const std::shared_ptr<TLinearPyramid>& levels = nullptr);
  // No picture and no message.
  void Clear();
  // Shown while there is no picture.
  void SetMessage(const QString& text);
  const QString& Message() const { return fMessage; }
  bool HasImage() const { return !fBitmap.isNull() || fLinear != nullptr; }
  const QImage& Bitmap() const { return fBitmap; }
  int Rotation() const { return fRotation; }
  const ILinearImage& Linear() const { return fLinear; }
  // The linear image halved until its longer side is at most maxSide, from the levels the view is
  // drawn from (kept with them); null without a linear image.
  ILinearImage LinearFitting(int maxSide) { return fPyramid ? fPyramid->Fitting(maxSide) : nullptr; }

  // Each setter allows a draft for the frame it causes, except the background and the renderer.
  const IDevelopLook& Look() const { return fLook; }
  void SetLook(const IDevelopLook& look);
  const TDetailSettings& Detail() const { return fDetail; }
  void SetDetail(const TDetailSettings& detail);
  // Used only while its source size is the linear image's native size.
  const IGeometry& Geometry() const { return fGeometry; }
  void SetGeometry(const IGeometry& geometry);
  quint32 BackColor() const { return fBackColor; }
  void SetBackColor(quint32 color);
  // Tried first for every linear frame; not owned. None draws on the processor only.
  TGpuRenderer* Gpu() const { return fGpu; }
  void SetGpu(TGpuRenderer* gpu);

  bool CropMode() const { return fCropMode; }
  // Switching ends a crop drag without OnCropEnd.
  void SetCropMode(bool on);
  // In picture coordinates.
  const TRectD& CropRect() const { return fCropRect; }
  void SetCropRect(const TRectD& rect);
  // Whoever changes it calls InvalidateOverlay.
  bool OverlayMode() const { return fOverlayMode; }
  void SetOverlayMode(bool on) { fOverlayMode = on; }
  // Repaints without rendering the picture again.
  void InvalidateOverlay() { update(); }

  void ZoomFit();
  void Zoom100();
  void ZoomIn();
  void ZoomOut();
  // Device pixels per picture pixel.
  double Zoom() const { return fState.Zoom(); }
  bool IsFit() const { return fState.IsFit(); }
  const TViewState& State() const { return fState; }
  // The word before the percentage in fit mode ("Fit"); none shows the percentage alone.
  const QString& FitCaption() const { return fFitCaption; }
  void SetFitCaption(const QString& caption) { fFitCaption = caption; }

  QPointF PictureToLocal(double px, double py) const;
  // (0, 0) while the zoom is 0 or less.
  void LocalToPicture(double x, double y, double& px, double& py) const;
  // The crop rectangle in control units.
  TRectD CropViewRect() const;
  // The crop handle a control point grabs.
  TCropHandle CropHandleAt(double x, double y) const;

  bool Busy() const { return fBusy; }
  void SetBusy(bool busy);
  bool NoteActive() const { return fNoteActive; }
  float Angle() const { return fAngle; }
  bool ViewDirty() const { return fViewDirty; }
  bool DraftWanted() const { return fDraftWanted; }
  double LastFullMs() const { return fLastFullMs; }
  bool RefinePending() const { return fRefineTimer.IsActive(); }
  bool AnimationRunning() const { return fTimer.IsActive(); }

  // The handlers of the two timers, for tests that move the clock themselves.
  void TimerTick();
  void RefineTick();

  std::function<void()> OnZoomChanged;
  // Once per picture: the zoom shows more pixels than the linear image has.
  std::function<void()> OnNeedFullSize;
  TOverlayMouseEvent OnOverlayMouse;
  TOverlayPaintEvent OnOverlayPaint;
  TCropBeginEvent OnCropBegin;
  TCropDragEvent OnCropDrag;
  std::function<void()> OnCropEnd;

 protected:
  // Device pixels per control unit; virtual so that tests can show a high-density screen.
  virtual double DeviceScale() const;

  void mousePressEvent(QMouseEvent* event) override;
  // The second press of a double click.
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Press(QMouseEvent* event, bool doubleClick);
  // The hook with taken preset; what it left in taken, and its cursor (else the current one).
  bool CallOverlay(TOverlayMouseKind kind, QPointF p, bool taken, Qt::CursorShape& cursor);
  void ReleasePicture();
  // The geometry used for drawing and sizing: fGeometry when it was built for this image's size.
  IGeometry ActiveGeometry() const;
  void ApplyNative();
  void SyncView();
  void MarkDirty();
  void ViewChanged(bool note);
  void UpdateCursor();
  void UpdateTimer();
  void CheckResolution();
  void ZoomAboutCentre(double factor);

  // The linear picture's frame fills the whole view, drawn opaque.
  bool LinearCoversView(double s) const;
  void PaintLinear(QPainter& painter, double s);
  void PaintDraft(QPainter& painter, double s, int w, int h);
  void DrawLevel(const ILinearImage& level, double zoom, double originX, double originY,
                 QImage& target);
  void PaintBitmap(QPainter& painter, double s);
  void PaintMessage(QPainter& painter);

  QImage fBitmap;
  int fRotation = 0;
  ILinearImage fLinear;
  std::shared_ptr<TLinearPyramid> fPyramid;
  IDevelopLook fLook;
  TDetailSettings fDetail = DefaultDetailSettings();
  IGeometry fGeometry;
  bool fCropMode = false;
  TRectD fCropRect;
  bool fCropDragging = false;
  TCropHandle fCropHandle = chNone;
  QPointF fCropStart;
  bool fOverlayMode = false;
  bool fOverlayDragging = false;
  TViewState fState;
  QImage fViewBitmap;
  bool fViewDirty = true;
  QImage fDraftBitmap;
  bool fDraftStale = true;
  bool fDraftWanted = false;
  double fLastFullMs = 0;
  TClockTimer fRefineTimer;
  TGpuRenderer* fGpu = nullptr;
  bool fDragging = false;
  QPointF fDragLast;
  bool fNeedFullAsked = false;
  QString fMessage;
  bool fBusy = false;
  qint64 fBusyStart = 0;
  float fAngle = 0;
  TClockTimer fTimer;
  quint32 fBackColor;
  QString fFitCaption;
  qint64 fNoteStart = 0;
  bool fNoteActive = false;
  TWheelNotches fNotches;
};
