/*
 * Shows one picture, either a bitmap or a linear image with its pyramid, and turns setter calls
 * and mouse input into zoom and origin. fState counts in device pixels, Qt's events in widget
 * units and the crop callbacks in picture pixels, so positions are converted on the way. Changes
 * of picture or zoom go through ViewChanged, while look, detail and colour only mark the frame
 * dirty. One timer drives the spinner and the zoom note, the other ends the draft phase. Crop and
 * overlay edits are reported through callbacks, and the owner sets the new crop rectangle.
 */
#include "photo/ImageViewer.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "core/Clock.h"
#include "core/ThemeTokens.h"

namespace {

constexpr double ZoomStep = 1.25;

// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2.
int Rounded(double v) {
  return int(std::nearbyint(v));
}

}  // namespace

TImageViewer::TImageViewer(QWidget* parent) : QWidget(parent), fBackColor(ColorCanvas) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  // Everything is painted each frame; nothing of the parent needs to show through.
  setAttribute(Qt::WA_OpaquePaintEvent);
  fTimer.SetInterval(TimerMs);
  fTimer.OnTimeout = [this] { TimerTick(); };
  fRefineTimer.SetInterval(RefineDelayMs);
  fRefineTimer.OnTimeout = [this] { RefineTick(); };
}

// The timer callbacks hold this, so both timers are stopped before the members go.
TImageViewer::~TImageViewer() {
  fTimer.Stop();
  fRefineTimer.Stop();
}

// ---- pictures

void TImageViewer::ReleasePicture() {
  // Both kinds of picture are dropped together, so that a setter which then stores one never
  // leaves the other behind.
  fBitmap = QImage();
  fLinear.reset();
  fPyramid.reset();
}

void TImageViewer::SetImage(const QImage& bitmap, int rotation, bool keepView) {
  // Equal cache keys mean the same pixels, so a call that only changes the rotation keeps the
  // bitmap. A linear image has to go even then.
  if (bitmap.cacheKey() != fBitmap.cacheKey() || fLinear) {
    ReleasePicture();
    fBitmap = bitmap;
  }
  // The remainder keeps the sign in C++, hence the second step: -90 becomes 270 and 450 becomes
  // 90.
  fRotation = ((rotation % 360) + 360) % 360;
  fNeedFullAsked = false;
  if (!fBitmap.isNull()) {
    const bool turned = fRotation == 90 || fRotation == 270;
    const int w = turned ? fBitmap.height() : fBitmap.width();
    const int h = turned ? fBitmap.width() : fBitmap.height();
    if (!keepView) fState.ZoomFit();
    fState.SetNative(w, h);
  } else {
    fState.SetNative(0, 0);
  }
  ViewChanged(false);
}

void TImageViewer::SetLinear(const ILinearImage& image, bool keepView,
                             const std::shared_ptr<TLinearPyramid>& levels) {
  ReleasePicture();
  fLinear = image;
  fNeedFullAsked = false;
  // A new image always starts with a sharp frame, whatever was changed just before.
  fDraftWanted = false;
  if (fLinear) {
    // Levels made ahead are taken only if they were built on this very image. Otherwise a new
    // pyramid is made, so that no levels of another picture are drawn.
    fPyramid = levels && levels->Base() == fLinear ? levels
                                                   : std::make_shared<TLinearPyramid>(fLinear);
    if (!keepView) fState.ZoomFit();
    ApplyNative();
  } else {
    fState.SetNative(0, 0);
  }
  ViewChanged(false);
}

// Look, detail, geometry and crop settings stay as they are for the next picture.
void TImageViewer::Clear() {
  ReleasePicture();
  fState.SetNative(0, 0);
  fMessage.clear();
  fNeedFullAsked = false;
  ViewChanged(false);
}

void TImageViewer::SetMessage(const QString& text) {
  fMessage = text;
  update();
}

// ---- development settings

void TImageViewer::SetLook(const IDevelopLook& look) {
  fLook = look;
  MarkDirty();
  fDraftWanted = true;
  update();
}

// Equal settings return early, so that setting them again costs no new frame.
void TImageViewer::SetDetail(const TDetailSettings& detail) {
  if (SameDetail(fDetail, detail)) return;
  fDetail = detail;
  MarkDirty();
  fDraftWanted = true;
  update();
}

// A geometry can change the output size, so unlike a look it also sets the native size again and
// runs the whole view update, including the check for a larger picture.
void TImageViewer::SetGeometry(const IGeometry& geometry) {
  fGeometry = geometry;
  fDraftWanted = true;
  ApplyNative();
  ViewChanged(false);
}

void TImageViewer::SetBackColor(quint32 color) {
  if (color == fBackColor) return;
  fBackColor = color;
  MarkDirty();
  update();
}

// The renderer is kept as a plain pointer that the destructor does not delete.
void TImageViewer::SetGpu(TGpuRenderer* gpu) {
  if (gpu == fGpu) return;
  fGpu = gpu;
  MarkDirty();
  update();
}

// The geometry counts only if it was made for the native size of the current linear image. One
// left from a picture of another size is ignored until a matching one is set, and it never applies
// to a bitmap.
IGeometry TImageViewer::ActiveGeometry() const {
  if (!fGeometry || !fLinear) return nullptr;
  if (fGeometry->SourceWidth() != fLinear->NativeWidth() ||
      fGeometry->SourceHeight() != fLinear->NativeHeight())
    return nullptr;
  return fGeometry;
}

void TImageViewer::ApplyNative() {
  if (!fLinear) return;
  if (const IGeometry geometry = ActiveGeometry())
    fState.SetNative(geometry->OutputWidth(), geometry->OutputHeight());
  else
    fState.SetNative(fLinear->NativeWidth(), fLinear->NativeHeight());
}

// ---- editing modes

void TImageViewer::SetCropMode(bool on) {
  if (on == fCropMode) return;
  fCropMode = on;
  fCropDragging = false;
  fCropHandle = chNone;
  update();
}

// The rectangle is in picture pixels. It is stored outside crop mode too, but asks for a repaint
// only while the mode is on.
void TImageViewer::SetCropRect(const TRectD& rect) {
  fCropRect = rect;
  if (fCropMode) update();
}

// ---- view

double TImageViewer::DeviceScale() const {
  // The result is always positive, so callers can divide by it.
  const double s = devicePixelRatioF();
  return s > 0 ? s : 1;
}

void TImageViewer::SyncView() {
  const double s = DeviceScale();
  // A width of 801 units at scale 1.25 is 1001.25 and becomes 1001 device pixels. Comparing
  // rounded sizes keeps an unchanged view from being set again.
  const int w = Rounded(width() * s), h = Rounded(height() * s);
  if (w == Rounded(fState.ViewW()) && h == Rounded(fState.ViewH())) return;
  fState.SetView(w, h);
  MarkDirty();
}

void TImageViewer::MarkDirty() {
  fViewDirty = true;
  fDraftStale = true;
}

// The view size is synced first, because the cursor, OnZoomChanged and the resolution check all
// depend on the state it updates. With note set, the zoom note starts or has its time restarted.
void TImageViewer::ViewChanged(bool note) {
  SyncView();
  MarkDirty();
  UpdateCursor();
  if (note && HasImage()) {
    fNoteActive = true;
    fNoteStart = TClock::NowMs();
    UpdateTimer();
  }
  update();
  if (OnZoomChanged) OnZoomChanged();
  CheckResolution();
}

void TImageViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SyncView();
  MarkDirty();
  UpdateCursor();
  CheckResolution();
}

// Asks for a larger picture at most once until a picture setter or Clear resets the flag. For an
// image at scale 0.5, a zoom of 0.5 asks nothing and 0.51 does; the margin absorbs rounding.
void TImageViewer::CheckResolution() {
  if (!fLinear || fNeedFullAsked || !OnNeedFullSize) return;
  if (Zoom() > fLinear->Scale() + 0.001) {
    // Set before the call, so that a handler which answers at once with SetLinear leaves the flag
    // cleared for the new picture.
    fNeedFullAsked = true;
    OnNeedFullSize();
  }
}

void TImageViewer::UpdateCursor() {
  setCursor(fState.CanPan() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The spinner and the zoom note share this timer, so it may stop only when neither needs it.
void TImageViewer::UpdateTimer() {
  const bool wanted = fBusy || fNoteActive;
  if (wanted == fTimer.IsActive()) return;
  if (wanted)
    fTimer.Start();
  else
    fTimer.Stop();
}

void TImageViewer::ZoomFit() {
  fState.ZoomFit();
  ViewChanged(true);
}

void TImageViewer::Zoom100() {
  // Zoom 1 is one device pixel for each picture pixel, whatever the screen's scale.
  fState.ZoomTo(1, fState.ViewW() / 2, fState.ViewH() / 2);
  ViewChanged(true);
}

void TImageViewer::ZoomAboutCentre(double factor) {
  fState.ZoomBy(factor, fState.ViewW() / 2, fState.ViewH() / 2);
  ViewChanged(true);
}

void TImageViewer::ZoomIn() {
  ZoomAboutCentre(ZoomStep);
}

void TImageViewer::ZoomOut() {
  // The reciprocal makes the factors of one step in and one step out cancel.
  ZoomAboutCentre(1 / ZoomStep);
}

// Picture pixels to widget units. With origin 30, zoom 0.5 and scale 2, x = 200 lands at (30 +
// 100) / 2 = 65.
QPointF TImageViewer::PictureToLocal(double px, double py) const {
  const double s = DeviceScale(), zoom = Zoom();
  return {(fState.OriginX() + px * zoom) / s, (fState.OriginY() + py * zoom) / s};
}

// The inverse of PictureToLocal. Without a positive zoom there is nothing to divide by, and the
// result is 0, 0.
void TImageViewer::LocalToPicture(double x, double y, double& px, double& py) const {
  const double s = DeviceScale(), zoom = Zoom();
  if (zoom <= 0) {
    px = py = 0;
    return;
  }
  px = (x * s - fState.OriginX()) / zoom;
  py = (y * s - fState.OriginY()) / zoom;
}

TRectD TImageViewer::CropViewRect() const {
  const QPointF topLeft = PictureToLocal(fCropRect.L, fCropRect.T);
  const QPointF bottomRight = PictureToLocal(fCropRect.R, fCropRect.B);
  return {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

// Works in widget units, so the grab distance stays the same at every zoom. Corners are tested
// before edges, since a point near a corner is near two edges as well, and edges before the
// inside, which they overlap. On a frame so small that several handles match, the first test wins.
TCropHandle TImageViewer::CropHandleAt(double x, double y) const {
  if (fCropRect.Width() <= 0 || fCropRect.Height() <= 0) return chNone;
  const TRectD v = CropViewRect();
  const bool nearLeft = std::abs(x - v.L) <= Grab, nearRight = std::abs(x - v.R) <= Grab;
  const bool nearTop = std::abs(y - v.T) <= Grab, nearBottom = std::abs(y - v.B) <= Grab;
  const bool insideX = x >= v.L - Grab && x <= v.R + Grab;
  const bool insideY = y >= v.T - Grab && y <= v.B + Grab;
  if (nearTop && nearLeft) return chTopLeft;
  if (nearTop && nearRight) return chTopRight;
  if (nearBottom && nearLeft) return chBottomLeft;
  if (nearBottom && nearRight) return chBottomRight;
  if (nearLeft && insideY) return chLeft;
  if (nearRight && insideY) return chRight;
  if (nearTop && insideX) return chTop;
  if (nearBottom && insideX) return chBottom;
  // The framework's containment: right and bottom edges excluded.
  if (x >= v.L && x < v.R && y >= v.T && y < v.B) return chMove;
  return chNone;
}

// ---- status and timers

void TImageViewer::SetBusy(bool busy) {
  if (busy == fBusy) return;
  fBusy = busy;
  // Taken only on the change to busy, so repeated calls do not put off the spinner.
  if (busy) fBusyStart = TClock::NowMs();
  UpdateTimer();
  update();
}

void TImageViewer::TimerTick() {
  const qint64 now = TClock::NowMs();
  if (fNoteActive && now - fNoteStart >= ZoomNoteMs) {
    fNoteActive = false;
    // Stops the timer if the note was its only user; while busy it runs on.
    UpdateTimer();
    update();
  }
  if (fBusy) {
    fAngle += SpinnerStep;
    if (fAngle >= 360) fAngle -= 360;
    // The angle advances from the start, but repaints wait until the work has lasted
    // BusyRepaintMs, so short work causes none.
    if (now - fBusyStart >= BusyRepaintMs) update();
  }
}

void TImageViewer::RefineTick() {
  // Stopping first makes the timer fire once for each start. With the draft wish cleared, a frame
  // that is still dirty is asked for again.
  fRefineTimer.Stop();
  fDraftWanted = false;
  if (fViewDirty) update();
}

// ---- input

namespace {

Qt::CursorShape HandleCursor(TCropHandle handle) {
  switch (handle) {
    case chMove:
      return Qt::SizeAllCursor;
    case chLeft:
    case chRight:
      return Qt::SizeHorCursor;
    case chTop:
    case chBottom:
      return Qt::SizeVerCursor;
    case chTopLeft:
    case chBottomRight:
      return Qt::SizeFDiagCursor;
    case chTopRight:
    case chBottomLeft:
      return Qt::SizeBDiagCursor;
    case chNone:
      break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

// On entry taken says whether the overlay already owns the drag. Without a handler it is returned
// unchanged, and cursor keeps the widget's current shape.
bool TImageViewer::CallOverlay(TOverlayMouseKind kind, QPointF p, bool taken,
                               Qt::CursorShape& cursor) {
  cursor = this->cursor().shape();
  if (OnOverlayMouse) OnOverlayMouse(kind, float(p.x()), float(p.y()), taken, cursor);
  return taken;
}

void TImageViewer::mousePressEvent(QMouseEvent* event) {
  Press(event, false);
}

void TImageViewer::mouseDoubleClickEvent(QMouseEvent* event) {
  Press(event, true);
}

// The order sets who gets the press: the overlay first, then the double click, then a crop handle,
// and panning last. A double click inside the crop frame therefore zooms instead of moving the
// frame.
void TImageViewer::Press(QMouseEvent* event, bool doubleClick) {
  event->accept();
  if (event->button() != Qt::LeftButton || !HasImage()) return;
  const QPointF p = event->position();
  if (fOverlayMode && fLinear && OnOverlayMouse) {
    Qt::CursorShape shape;
    if (CallOverlay(omDown, p, false, shape)) {
      // Qt keeps sending this widget the moves and the release of a press it accepted.
      fOverlayDragging = true;
      return;
    }
  }
  if (doubleClick) {
    fDragging = false;
    const double s = DeviceScale();
    // The point under the mouse is passed in device pixels, as fState expects.
    fState.Toggle100(p.x() * s, p.y() * s);
    ViewChanged(true);
    return;
  }
  if (fCropMode && fLinear) {
    const TCropHandle handle = CropHandleAt(p.x(), p.y());
    if (handle != chNone) {
      fCropDragging = true;
      fCropHandle = handle;
      // The start stays fixed for the whole drag, because OnCropDrag reports the offset from here
      // and not from the last move.
      fCropStart = p;
      if (OnCropBegin) OnCropBegin(handle);
      return;
    }
  }
  if (fState.CanPan()) {
    fDragging = true;
    fDragLast = p;
  }
}

void TImageViewer::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPointF p = event->position();
  const double s = DeviceScale();
  // A drag the overlay took stays with it until the release, even if overlay mode is switched off
  // meanwhile.
  if (fOverlayDragging) {
    Qt::CursorShape shape;
    CallOverlay(omMove, p, true, shape);
    return;
  }
  // Hovering does not return here, so in crop mode the handle test below has the last word on the
  // cursor.
  if (fOverlayMode && fLinear && !fDragging && !fCropDragging && OnOverlayMouse) {
    Qt::CursorShape shape;
    if (CallOverlay(omMove, p, false, shape))
      setCursor(shape);
    else
      UpdateCursor();
  }
  if (fCropDragging) {
    const double zoom = Zoom();
    // Widget units to picture pixels: 30 units at scale 2 and zoom 0.5 are 120 pixels. A zoom of 0
    // reports nothing.
    if (OnCropDrag && zoom > 0)
      OnCropDrag(fCropHandle, (p.x() - fCropStart.x()) * s / zoom,
                 (p.y() - fCropStart.y()) * s / zoom);
    return;
  }
  if (fCropMode && fLinear && !fDragging) {
    const TCropHandle handle = CropHandleAt(p.x(), p.y());
    if (handle != chNone)
      setCursor(HandleCursor(handle));
    else
      UpdateCursor();
  }
  if (fDragging) {
    // Panning adds up steps, so the last position must move along or earlier distance would be
    // counted again. The zoom stays the same, so the frame is marked dirty without ViewChanged and
    // its callbacks.
    fState.PanBy((p.x() - fDragLast.x()) * s, (p.y() - fDragLast.y()) * s);
    fDragLast = p;
    MarkDirty();
    update();
  }
}

void TImageViewer::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (fOverlayDragging) {
    fOverlayDragging = false;
    Qt::CursorShape shape;
    CallOverlay(omUp, event->position(), true, shape);
    return;
  }
  if (fCropDragging) {
    // The drag state is reset before the callback, so a handler that calls back into the viewer
    // finds the drag ended.
    fCropDragging = false;
    fCropHandle = chNone;
    if (OnCropEnd) OnCropEnd();
  }
  fDragging = false;
}

void TImageViewer::wheelEvent(QWheelEvent* event) {
  if (!HasImage()) {
    // Without a picture the event is left for the parent widget.
    event->ignore();
    return;
  }
  event->accept();
  const int notches = fNotches.Add(event);
  // Zero means that no step is due from this event, so the view stays as it is.
  if (notches == 0) return;
  const double s = DeviceScale();
  const QPointF p = event->position();
  // Each notch multiplies the zoom, about the mouse position: two notches in give 1.5625, one
  // notch out 0.8.
  fState.ZoomBy(std::pow(ZoomStep, notches), p.x() * s, p.y() * s);
  ViewChanged(true);
}
