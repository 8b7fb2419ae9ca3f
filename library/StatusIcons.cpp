/*
 * Draws review status icons from simple shapes scaled to the given rectangle. DrawStatusIcon takes
 * its colour from StatusColor, sets the combined opacity once and then draws the ring, disc, slice
 * or lines for the status. The helpers pass pen and brush on through the painter, so the order of
 * the calls matters, and both stay changed for the caller.
 */
#include "library/StatusIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "core/ThemeTokens.h"

namespace {

constexpr quint32 MarkWhite = 0xFFFFFFFF;
constexpr float SliceStepDegrees = 10;
constexpr int MinSliceSteps = 4;

void SetStroke(QPainter& painter, quint32 color, float width) {
  QPen pen(QColor::fromRgba(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
}

void StrokeRing(QPainter& painter, QPointF c, float d) {
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(c, d, d);
}

void FillDisc(QPainter& painter, QPointF c, float d, quint32 color) {
  QPainterPath path;
  path.addEllipse(c, d, d);
  painter.fillPath(path, QColor::fromRgba(color));
}

}  // namespace

quint32 StatusColor(TReviewStatus status) {
  switch (status) {
    case rsApproved:
      return ColorStatusApproved;
    case rsInProgress:
      return ColorStatusInProgress;
    case rsApproval:
      return ColorStatusApproval;
    case rsRejected:
      return ColorStatusRejected;
    case rsUnset:
      break;
  }
  return ColorTextDim;
}

void FillSlice(QPainter& painter, QPointF centre, float radius, float sweep, float opacity) {
  // A sweep of 270 gives 27 steps; a sweep of 20 would give 2 and is raised to 4.
  const int steps = std::max(MinSliceSteps, int(std::nearbyint(sweep / SliceStepDegrees)));
  QPainterPath path(centre);
  for (int i = 0; i <= steps; ++i) {
    // The -90 moves the start from three o'clock to twelve; as y grows downwards, growing angles
    // run clockwise.
    const qreal angle = qDegreesToRadians(qreal(sweep) * i / steps - 90);
    path.lineTo(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
  }
  path.closeSubpath();
  const qreal saved = painter.opacity();
  painter.setOpacity(saved * opacity);
  painter.fillPath(path, painter.brush());
  painter.setOpacity(saved);
}

void DrawStatusIcon(QPainter& painter, const QRectF& rect, TReviewStatus status, float opacity) {
  const QPointF c = rect.center();
  // The 1 px taken off leaves room for the ring's stroke, half of which lies outside the radius: a
  // 16 x 16 rectangle gives 7.
  const float d = float(std::min(rect.width(), rect.height())) / 2 - 1;
  const quint32 k = StatusColor(status);
  const qreal saved = painter.opacity();
  painter.setOpacity(saved * opacity);
  painter.setBrush(QColor::fromRgba(k));
  // Maps marks given in units of the radius, with the centre at (0, 0) and y downwards, so they
  // scale with the icon.
  const auto at = [&](float x, float y) { return c + QPointF(x * d, y * d); };
  switch (status) {
    case rsUnset: {
      SetStroke(painter, k, 1.4f);
      QPen pen = painter.pen();
      pen.setStyle(Qt::DashLine);
      painter.setPen(pen);
      StrokeRing(painter, c, d);
      pen.setStyle(Qt::SolidLine);
      painter.setPen(pen);
      break;
    }
    case rsApproved:
      FillDisc(painter, c, d, k);
      SetStroke(painter, MarkWhite, 1.8f);
      painter.drawLine(at(-0.42f, 0.02f), at(-0.10f, 0.34f));
      painter.drawLine(at(-0.10f, 0.34f), at(0.44f, -0.30f));
      break;
    case rsInProgress:
      SetStroke(painter, k, 1.5f);
      StrokeRing(painter, c, d);
      // StrokeRing has switched the brush off, and FillSlice fills with the painter's brush, so it
      // must be set again here.
      painter.setBrush(QColor::fromRgba(k));
      // Opacity 1, because the painter already carries the icon's opacity and FillSlice multiplies
      // by its own.
      FillSlice(painter, c, 0.6f * d, 270, 1);
      break;
    case rsApproval:
      SetStroke(painter, k, 1.5f);
      StrokeRing(painter, c, d);
      SetStroke(painter, k, 1.6f);
      painter.drawLine(c, at(0, -0.55f));
      painter.drawLine(c, at(0.42f, 0.24f));
      break;
    case rsRejected:
      FillDisc(painter, c, d, k);
      SetStroke(painter, MarkWhite, 1.8f);
      painter.drawLine(at(-0.36f, -0.36f), at(0.36f, 0.36f));
      painter.drawLine(at(-0.36f, 0.36f), at(0.36f, -0.36f));
      break;
  }
  painter.setOpacity(saved);
}
