/*
 * Builds the rounded box as a path, so the painter's pen draws no outline.
 */
#include "library/RoundedFill.h"

#include <QPainterPath>

void FillRounded(QPainter& painter, const QRectF& rect, float radius, quint32 color) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  painter.fillPath(path, QColor::fromRgba(color));
}
