// The viewer's frame: the picture, the crop frame, the overlay hook's drawing, the zoom note and
// the spinner. A linear picture is rendered into a view bitmap of device pixels only when the view
// is dirty; everything else is drawn over that bitmap anew each frame.

#include <QPainter>
#include <QTextOption>
#include <cmath>

#include "core/Clock.h"
#include "core/ControlOpacity.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "engine/DetailFilters.h"
#include "photo/GpuRenderer.h"
#include "photo/ImageViewer.h"
#include "photo/ViewRender.h"
#include "photo/ViewerOverlays.h"

namespace {

// From this zoom on a preview is drawn with its pixels as blocks.
constexpr double BitmapNearestFromZoom = 4;

// The bitmap at w x h when it is not already; its pixels are then undefined.
bool EnsureSize(QImage& bitmap, int w, int h) {
  if (bitmap.width() == w && bitmap.height() == h) return false;
  bitmap = QImage(w, h, QImage::Format_RGB32);
  return true;
}

}  // namespace

void TImageViewer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double s = DeviceScale();
  SyncView();
  // A developed picture is drawn over the whole view, its own background included: filling the
  // view under it first would cost every frame another pass over the view.
  if (!fLinear || !fPyramid || !LinearCoversView(s))
    painter.fillRect(rect(), QColor::fromRgba(fBackColor));
  if (fLinear && fPyramid)
    PaintLinear(painter, s);
  else if (fBitmap.width() > 0 && fBitmap.height() > 0)
    PaintBitmap(painter, s);
  else if (!fMessage.isEmpty())
    PaintMessage(painter);
  if (fCropMode && fLinear) PaintCropOverlay(painter, CropViewRect(), width(), height());
  if (fOverlayMode && fLinear && OnOverlayPaint) {
    painter.save();
    OnOverlayPaint(painter);
    painter.restore();
  }
  if (fNoteActive && HasImage())
    PaintZoomNote(painter, ZoomNoteText(Zoom(), IsFit(), fFitCaption), height());
  if (fBusy && TClock::NowMs() - fBusyStart >= BusyIndicatorDelayMs)
    PaintBusyIndicator(painter, QPointF(width() / 2.0, height() / 2.0), fAngle);
}

bool TImageViewer::LinearCoversView(double s) const {
  const int w = int(std::nearbyint(fState.ViewW())), h = int(std::nearbyint(fState.ViewH()));
  return w > 0 && h > 0 && w / s >= width() && h / s >= height() && AbsoluteOpacity(this) >= 1;
}

void TImageViewer::PaintLinear(QPainter& painter, double s) {
  const int w = int(std::nearbyint(fState.ViewW())), h = int(std::nearbyint(fState.ViewH()));
  if (w <= 0 || h <= 0) return;
  if (EnsureSize(fViewBitmap, w, h)) MarkDirty();
  // A bitmap that could not be allocated shows the background.
  if (fViewBitmap.isNull()) painter.fillRect(rect(), QColor::fromRgba(fBackColor));
  if (fViewDirty && fDraftWanted && fLastFullMs > DraftAboveMs && w >= DraftMinSide &&
      h >= DraftMinSide) {
    PaintDraft(painter, s, w, h);
    return;
  }
  if (fViewDirty) {
    const qint64 start = TClock::NowMs();
    const double zoom = Zoom();
    DrawLevel(fPyramid->PickLevel(zoom), zoom, fState.OriginX(), fState.OriginY(), fViewBitmap);
    fLastFullMs = double(TClock::NowMs() - start);
    fViewDirty = false;
    fDraftWanted = false;
    fRefineTimer.Stop();
  }
  painter.save();
  painter.setOpacity(AbsoluteOpacity(this));
  // One bitmap pixel per device pixel.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRectF(0, 0, w / s, h / s), fViewBitmap, QRectF(0, 0, w, h));
  painter.restore();
}

void TImageViewer::PaintDraft(QPainter& painter, double s, int w, int h) {
  const int dw = (w + 1) / 2, dh = (h + 1) / 2;
  if (EnsureSize(fDraftBitmap, dw, dh)) fDraftStale = true;
  if (fDraftBitmap.isNull()) painter.fillRect(rect(), QColor::fromRgba(fBackColor));
  if (fDraftStale) {
    const double zoom = Zoom() * 0.5;
    DrawLevel(fPyramid->PickLevel(zoom), zoom, fState.OriginX() * 0.5, fState.OriginY() * 0.5,
              fDraftBitmap);
    fDraftStale = false;
  }
  painter.save();
  painter.setOpacity(AbsoluteOpacity(this));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRectF(0, 0, w / s, h / s), fDraftBitmap, QRectF(0, 0, dw, dh));
  painter.restore();
  fRefineTimer.Start();
}

void TImageViewer::DrawLevel(const ILinearImage& level, double zoom, double originX, double originY,
                             QImage& target) {
  // A bitmap that could not be allocated keeps showing nothing new; the frame counts as drawn.
  if (target.isNull()) return;
  const IGeometry geometry = ActiveGeometry();
  const bool detail = !DetailIsDefault(fDetail);
  const int w = target.width(), h = target.height(), pitch = int(target.bytesPerLine());
  quint8* dest = target.bits();
  if (fGpu && fGpu->Render(level, zoom, originX, originY, dest, pitch, w, h, fBackColor, fLook,
                           geometry, detail ? &fDetail : nullptr))
    return;
  RenderLinearView(level, zoom, originX, originY, dest, pitch, w, h, fBackColor, fLook, geometry);
  if (detail) ApplyDetail(dest, target.sizeInBytes(), pitch, w, h, fDetail, zoom);
}

void TImageViewer::PaintBitmap(QPainter& painter, double s) {
  const double zoom = Zoom(), z = zoom / s;
  const QPointF origin(fState.OriginX() / s, fState.OriginY() / s);
  const QPointF c = origin + QPointF(fState.NativeW() * z, fState.NativeH() * z) / 2;
  const double bw = fBitmap.width() * z, bh = fBitmap.height() * z;
  painter.save();
  painter.setOpacity(AbsoluteOpacity(this));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, zoom < BitmapNearestFromZoom);
  if (fRotation != 0) {
    painter.translate(c);
    painter.rotate(fRotation);
    painter.translate(-c);
  }
  painter.drawImage(QRectF(c.x() - bw / 2, c.y() - bh / 2, bw, bh), fBitmap,
                    QRectF(fBitmap.rect()));
  painter.restore();
}

void TImageViewer::PaintMessage(QPainter& painter) {
  painter.save();
  painter.setOpacity(AbsoluteOpacity(this));
  painter.setPen(QColor::fromRgba(ColorTextDim));
  painter.setFont(DefaultFont(MessageFontSize));
  QTextOption option(Qt::AlignCenter);
  option.setWrapMode(QTextOption::WordWrap);
  painter.drawText(QRectF(QPointF(MessageInset, 0), QPointF(width() - MessageInset, height())),
                   fMessage, option);
  painter.restore();
}
