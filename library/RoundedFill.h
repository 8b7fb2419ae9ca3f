#pragma once

#include <QPainter>
#include <QRectF>

// Fills a rounded rectangle with one ARGB colour, as the library's panels and cells draw their
// boxes.
void FillRounded(QPainter& painter, const QRectF& rect, float radius, quint32 color);
