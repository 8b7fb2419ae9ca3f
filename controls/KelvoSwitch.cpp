/*
 * Draws a two-state switch and turns mouse and key input into state changes. Left presses and
 * Space both end in Toggle, the one place that fires OnChange, while SetChecked changes the same
 * flag silently. Painting reads the checked flag, the hover flag and the focus, so a handler that
 * changes one of them just asks for a repaint.
 */
#include "controls/KelvoSwitch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/ControlOpacity.h"
#include "core/FixedSize.h"
#include "core/ThemeTokens.h"

namespace {

constexpr double KnobInset = 3;

}  // namespace

TKelvoSwitch::TKelvoSwitch(QWidget* parent) : QWidget(parent) {
  KeepFixedSize(this, QSize(SwitchWidth, SwitchHeight));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void TKelvoSwitch::SetChecked(bool checked) {
  if (checked == fChecked) return;
  fChecked = checked;
  update();
}

// The knob is a square inset by 3 on its side: at 44 x 22 it is 16 wide, with its left edge at 3
// when off and at 44 - 3 - 16 = 25 when on.
QRectF TKelvoSwitch::KnobRect(bool checked) const {
  const double side = height() - 2 * KnobInset;
  const double left = checked ? width() - KnobInset - side : KnobInset;
  return QRectF(left, KnobInset, side, side);
}

void TKelvoSwitch::Toggle() {
  fChecked = !fChecked;
  update();
  // Called last, so the callback already reads the new state from Checked.
  if (OnChange) OnChange();
}

void TKelvoSwitch::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  Toggle();
}

// The second press of a double click toggles again, as a quick second click should.
void TKelvoSwitch::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TKelvoSwitch::keyPressEvent(QKeyEvent* event) {
  // Auto-repeat is left out so that holding Space toggles once.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() &&
      event->modifiers() == Qt::NoModifier) {
    Toggle();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TKelvoSwitch::enterEvent(QEnterEvent*) {
  fHover = true;
  update();
}

void TKelvoSwitch::leaveEvent(QEvent*) {
  fHover = false;
  update();
}

void TKelvoSwitch::focusInEvent(QFocusEvent*) {
  update();
}

void TKelvoSwitch::focusOutEvent(QFocusEvent*) {
  update();
}

void TKelvoSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  const quint32 track = fChecked ? (fHover ? ColorAccentHover : ColorAccent)
                                 : (fHover ? ColorControlHi : ColorControl);
  // Focus wins over the state; without it a checked switch takes the track colour, so no outline
  // shows.
  const quint32 edge = hasFocus() ? ColorAccent : fChecked ? track : ColorBorder;
  const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = body.height() / 2;
  painter.setBrush(QColor::fromRgba(track));
  painter.setPen(QPen(QColor::fromRgba(edge), 1));
  painter.drawRoundedRect(body, radius, radius);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(fChecked ? ColorBrand : ColorText));
  painter.drawEllipse(KnobRect(fChecked));
}
