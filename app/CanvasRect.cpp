/*
 * Fills the whole widget with one ARGB colour and asks for a repaint only when that colour really
 * changes.
 */
#include "app/CanvasRect.h"

#include <QPainter>

TCanvasRect::TCanvasRect(quint32 fillColor, QWidget* parent)
    : QWidget(parent), fFillColor(fillColor) {}

void TCanvasRect::SetFillColor(quint32 argb) {
  if (argb == fFillColor) return;
  fFillColor = argb;
  update();
}

void TCanvasRect::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(fFillColor));
}
