/*
 * Paints the crop frame, the zoom note and the busy spinner over a picture, and builds the note's
 * text. The functions keep no state between calls: position, size and angle come from the caller,
 * colours and measures from the header's constants. Each painting function brackets its pen, brush
 * and render hint changes with save and restore, so the caller's painter settings survive.
 */
#include "photo/ViewerOverlays.h"

#include <QPainter>
#include <array>
#include <cmath>

#include "core/TextDraw.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"

namespace {

QColor Argb(quint32 argb) {
  return QColor::fromRgba(argb);
}

}  // namespace

QString ZoomNoteText(double zoom, bool fit, const QString& fitCaption) {
  // Under the default rounding mode nearbyint takes halves to the even number, so a zoom of 0.125
  // shows as 12%.
  const QString percent = QString::number(qint64(std::nearbyint(zoom * 100))) + u'%';
  if (fit && !fitCaption.isEmpty()) return fitCaption + QStringLiteral("  ") + percent;
  return percent;
}

void PaintCropOverlay(QPainter& painter, const TRectD& frame, double width, double height) {
  if (frame.Width() <= 0 || frame.Height() <= 0) return;
  const double l = frame.L, t = frame.T, r = frame.R, b = frame.B;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QColor shade = Argb(CropShade);
  // The top and bottom bands span the full width and the side bands fill just the height between
  // them. The shade is translucent, so overlapping bands would show darker corners.
  painter.fillRect(QRectF(QPointF(0, 0), QPointF(width, t)), shade);
  painter.fillRect(QRectF(QPointF(0, b), QPointF(width, height)), shade);
  painter.fillRect(QRectF(QPointF(0, t), QPointF(l, b)), shade);
  painter.fillRect(QRectF(QPointF(r, t), QPointF(width, b)), shade);

  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Argb(CropLine), 1));
  painter.drawRect(QRectF(QPointF(l, t), QPointF(r, b)));
  painter.setPen(QPen(Argb(CropThirds), 1));
  for (int k = 1; k <= 2; ++k) {
    // For l = 30 and r = 330 the vertical lines fall at 130 and 230.
    const double x = l + (r - l) * k / 3, y = t + (b - t) * k / 3;
    painter.drawLine(QPointF(x, t), QPointF(x, b));
    painter.drawLine(QPointF(l, y), QPointF(r, y));
  }

  // Handles are centred on the corners and edge midpoints, so they reach 4 units beyond the frame.
  const double mx = (l + r) / 2, my = (t + b) / 2, half = CropHandleSize / 2;
  const std::array<QPointF, 8> handles = {QPointF(l, t),  QPointF(r, t),  QPointF(r, b),
                                          QPointF(l, b),  QPointF(mx, t), QPointF(r, my),
                                          QPointF(mx, b), QPointF(l, my)};
  painter.setBrush(Argb(CropLine));
  painter.setPen(QPen(Argb(CropHandleOutline), 1));
  for (const QPointF& p : handles)
    painter.drawRect(QRectF(p.x() - half, p.y() - half, CropHandleSize, CropHandleSize));
  painter.restore();
}

void PaintZoomNote(QPainter& painter, const QString& text, double height) {
  const double w = LayoutTextWidth(text, NoteFontSize);
  // In a control 600 high the box runs from 566 to 588; its width follows the measured text.
  const QRectF box(QPointF(NoteMargin, height - NoteMargin - NoteHeight),
                   QPointF(NoteMargin + w + 2 * NotePadX, height - NoteMargin));
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Argb(NoteBox));
  painter.drawRoundedRect(box, 4, 4);
  painter.restore();
  // The text area is one unit taller at top and bottom than the padding alone would leave: 16 of
  // the box's 22 units.
  DrawTextLine(painter,
               QRectF(QPointF(box.left() + NotePadX, box.top() + NotePadY - 1),
                      QPointF(box.right() - NotePadX, box.bottom() - NotePadY + 1)),
               text, NoteFontSize, NoteText);
}

void PaintBusyIndicator(QPainter& painter, QPointF centre, float angle) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Argb(SpinnerDisc));
  painter.drawEllipse(centre, SpinnerDiscRadius, SpinnerDiscRadius);
  // Without this the track's ellipse would be filled with the disc colour a second time, darkening
  // its middle.
  painter.setBrush(Qt::NoBrush);
  QPen pen(Argb(SpinnerTrack), SpinnerStroke, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  painter.drawEllipse(centre, SpinnerRadius, SpinnerRadius);
  pen.setColor(Argb(ColorAccent));
  // The painter holds its own copy of the pen, so the new colour takes effect once it is set
  // again.
  painter.setPen(pen);
  // An angle of 90 gives a start of -1440, which is six o'clock, and the sweep of -1600 runs 100
  // degrees clockwise from there.
  const QRectF circle(centre.x() - SpinnerRadius, centre.y() - SpinnerRadius, 2 * SpinnerRadius,
                      2 * SpinnerRadius);
  // Qt counts angles counter-clockwise in sixteenths of a degree; the arc turns clockwise.
  painter.drawArc(circle, int(std::lround(-angle * 16)), int(-SpinnerSweep * 16));
  painter.restore();
}
