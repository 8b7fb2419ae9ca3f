#include "library/PickerCover.h"

#include <QMouseEvent>
#include <QWheelEvent>

TPickerCover::TPickerCover(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void TPickerCover::mousePressEvent(QMouseEvent* event) {
  event->accept();
  CallOnClose();
}

// The second press of a double click is a press like the first.
void TPickerCover::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TPickerCover::wheelEvent(QWheelEvent* event) {
  // Handled: the wheel must not scroll anything below the cover.
  event->accept();
  CallOnClose();
}

void TPickerCover::CallOnClose() {
  // A copy: the handler closes the popup, which may replace or drop the handler.
  const auto onClose = OnClose;
  if (onClose) onClose();
}
