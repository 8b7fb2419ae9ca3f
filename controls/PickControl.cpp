/*
 * Turns mouse events into item indices through the subclass's ItemAt, then passes them to OnPick
 * or to the hover state. Moves and leaves both end in SetHover, which changes the index, cursor
 * and tool tip together.
 */
#include "controls/PickControl.h"

#include <QMouseEvent>

TPickControl::TPickControl(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Without tracking, Qt sends moves only while a button is held, so the hover would not follow a
  // free pointer.
  setMouseTracking(true);
}

void TPickControl::ForgetHoverBeyond(int count) {
  if (fHover >= count) fHover = -1;
}

void TPickControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int index = ItemAt(event->position());
  if (index >= 0 && OnPick) OnPick(index);
}

void TPickControl::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TPickControl::mouseMoveEvent(QMouseEvent* event) {
  SetHover(ItemAt(event->position()));
}

void TPickControl::leaveEvent(QEvent*) {
  SetHover(-1);
}

void TPickControl::SetHover(int hover) {
  // Moves within one item stop here, so the tool tip is set and a repaint asked for only when the
  // item changes.
  if (hover == fHover) return;
  fHover = hover;
  if (hover >= 0)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  setToolTip(hover >= 0 ? HintOf(hover) : QString());
  update();
}

bool Holds(const QRectF& rect, QPointF point) {
  return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
         point.y() < rect.bottom();
}
