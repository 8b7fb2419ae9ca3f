/*
 * Draws a grid of nine cells and turns pointer positions into a chosen and a hovered cell.
 * Painting and hit testing both go through CellRect, so the two agree at any size of the control.
 * The setters only store a cell number and ask for a repaint; paintEvent reads both numbers and
 * picks the colours.
 */
#include "export/PlacePicker.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/ControlOpacity.h"
#include "core/ThemeTokens.h"

namespace {

constexpr float Gap = 4;
constexpr double Radius = 2;
constexpr int CellCount = 9;

}  // namespace

TPlacePicker::TPlacePicker(QWidget* parent) : QWidget(parent) {
  resize(PlacePickerWidth, PlacePickerHeight);
  setCursor(Qt::PointingHandCursor);
  // Without tracking, Qt sends moves only while a button is down, and hovering would not show.
  setMouseTracking(true);
}

void TPlacePicker::SetPlace(TWatermarkPlace place) {
  if (place == fPlace) return;
  fPlace = place;
  update();
}

QRectF TPlacePicker::CellRect(int n) const {
  // At 132 x 84 a cell is about 41.33 x 25.33, so cell 5 (column 2, row 1) starts at 90.67, 29.33.
  const float cw = float((double(width()) - 2 * Gap) / 3);
  const float ch = float((double(height()) - 2 * Gap) / 3);
  const float left = float(n % 3) * (cw + Gap);
  const float top = float(n / 3) * (ch + Gap);
  return QRectF(QPointF(left, top), QPointF(left + cw, top + ch));
}

int TPlacePicker::CellAt(QPointF point) const {
  for (int n = 0; n < CellCount; ++n) {
    const QRectF cell = CellRect(n);
    if (cell.left() <= point.x() && point.x() < cell.right() && cell.top() <= point.y() &&
        point.y() < cell.bottom())
      return n;
  }
  return -1;
}

void TPlacePicker::SetHover(int hover) {
  if (hover == fHover) return;
  fHover = hover;
  update();
}

void TPlacePicker::mousePressEvent(QMouseEvent* event) {
  const int cell = CellAt(event->position());
  if (cell < 0) return;
  SetPlace(TWatermarkPlace(cell));
  if (OnChange) OnChange();
}

void TPlacePicker::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends a double click in place of the second press, so without this a quick second press
  // would be lost.
  mousePressEvent(event);
}

void TPlacePicker::mouseMoveEvent(QMouseEvent* event) {
  SetHover(CellAt(event->position()));
}

void TPlacePicker::leaveEvent(QEvent*) {
  fHover = -1;
  update();
}

void TPlacePicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  for (int n = 0; n < CellCount; ++n) {
    const quint32 fill = n == fPlace ? ColorAccentDim : n == fHover ? ColorControlHi : ColorControl;
    painter.setBrush(QColor::fromRgba(fill));
    painter.drawRoundedRect(CellRect(n), Radius, Radius);
  }
}
