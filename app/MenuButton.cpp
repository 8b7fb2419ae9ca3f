/*
 * Lets QPushButton draw itself, then strokes three round-capped lines centred on top, dimmed while
 * the button is disabled.
 */
#include "app/MenuButton.h"

#include <QPainter>

#include "core/ThemeTokens.h"

namespace {

constexpr qreal BarWidth = 16;
constexpr qreal BarGap = 5;
constexpr qreal BarThickness = 1.5;

}  // namespace

TMenuButton::TMenuButton(QWidget* parent) : QPushButton(parent) {}

void TMenuButton::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgba(isEnabled() ? ColorText : ColorTextDim), BarThickness);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const QPointF centre = QRectF(rect()).center();
  // Offsets of -5, 0 and 5 put the middle bar on the centre line.
  for (int i = -1; i <= 1; ++i) {
    const qreal y = centre.y() + i * BarGap;
    painter.drawLine(QPointF(centre.x() - BarWidth / 2, y), QPointF(centre.x() + BarWidth / 2, y));
  }
}
