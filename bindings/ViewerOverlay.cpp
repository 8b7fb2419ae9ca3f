/*
 * Maps points and lengths between the viewer's control units and source pixels, and strokes the
 * guides and handles drawn there. Each point mapping has two stages with picture pixels between
 * them: the geometry links source and picture, the viewer links picture and control units.
 * LocalLength is built on SourceToLocal, so it follows the same turns and perspective. No state is
 * kept, but the painting helpers leave their pen and brush set on the painter.
 */
#include "bindings/ViewerOverlay.h"

#include <QPainter>
#include <cmath>
#include <numbers>

#include "photo/ImageViewer.h"

namespace {

// The viewer's geometry when it was built for the native size of its image.
const TGeometry* MatchingGeometry(const TImageViewer* viewer) {
  const IGeometry& geometry = viewer->Geometry();
  const ILinearImage& image = viewer->Linear();
  if (!geometry || !image) return nullptr;
  if (geometry->SourceWidth() != image->NativeWidth() ||
      geometry->SourceHeight() != image->NativeHeight())
    return nullptr;
  return geometry.get();
}

}  // namespace

bool OverlayNativeSize(const TImageViewer* viewer, int& width, int& height) {
  width = height = 0;
  if (!viewer || !viewer->Linear()) return false;
  const int w = viewer->Linear()->NativeWidth(), h = viewer->Linear()->NativeHeight();
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

QPointF SourceToLocal(const TImageViewer* viewer, double sx, double sy) {
  if (!viewer) return {sx, sy};
  // These starting values are the result of the first stage when no geometry matches.
  double px = sx, py = sy;
  if (const TGeometry* geometry = MatchingGeometry(viewer))
    geometry->SourceToOutput(sx, sy, px, py);
  return viewer->PictureToLocal(px, py);
}

bool LocalToSource(const TImageViewer* viewer, double x, double y, double& sx, double& sy) {
  sx = sy = 0;
  if (!viewer || !viewer->Linear()) return false;
  double px = 0, py = 0;
  viewer->LocalToPicture(x, y, px, py);
  sx = px;
  sy = py;
  if (const TGeometry* geometry = MatchingGeometry(viewer))
    geometry->OutputToSource(px, py, sx, sy);
  return true;
}

double LocalLength(const TImageViewer* viewer, double sx, double sy, double sourceLength,
                   double minimum) {
  // Both ends are mapped and the straight distance taken, because a horizontal source step may be
  // drawn in another direction: ends at (10, 10) and (10, 40) give 30.
  const QPointF a = SourceToLocal(viewer, sx, sy);
  const QPointF b = SourceToLocal(viewer, sx + sourceLength, sy);
  return std::max(std::hypot(b.x() - a.x(), b.y() - a.y()), minimum);
}

void StrokeGuide(QPainter& painter, const QPolygonF& line, quint32 color, double width) {
  painter.setBrush(Qt::NoBrush);
  // The shadow goes first and wider; at the default widths 3 and 1.2 it shows 0.9 on either side
  // of the line.
  painter.setPen(QPen(QColor::fromRgba(GuideShadow), GuideShadowWidth));
  painter.drawPolyline(line);
  painter.setPen(QPen(QColor::fromRgba(color), width));
  painter.drawPolyline(line);
}

void PaintHandle(QPainter& painter, QPointF centre, quint32 fill) {
  painter.setPen(QPen(QColor::fromRgba(HandleOutline), 1));
  painter.setBrush(QColor::fromRgba(fill));
  painter.drawEllipse(centre, OverlayHandleRadius, OverlayHandleRadius);
}

QPolygonF EllipsePoints(QPointF centre, double rx, double ry, double angle, int count) {
  QPolygonF points;
  const double c = std::cos(angle), s = std::sin(angle);
  for (int k = 0; k <= count; ++k) {
    const double t = 2 * std::numbers::pi * k / count;
    const double ex = rx * std::cos(t), ey = ry * std::sin(t);
    // With y growing downwards a positive angle turns clockwise on screen: at 90 degrees the point
    // (rx, 0) lands rx below the centre.
    points.append(QPointF(centre.x() + ex * c - ey * s, centre.y() + ex * s + ey * c));
  }
  return points;
}
