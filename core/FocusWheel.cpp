#include "core/FocusWheel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QObject>
#include <QWidget>

namespace {

class TFocusWheelFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
        if (ChosenBy(static_cast<QFocusEvent*>(event)->reason())) fChosen = true;
        return false;
      case QEvent::FocusOut:
        // Another window or the list's own popup takes the focus only for a while.
        if (!Passing(static_cast<QFocusEvent*>(event)->reason())) fChosen = false;
        return false;
      case QEvent::Wheel: {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (fChosen && widget->hasFocus())) return false;
        // Ignored and filtered out, the event travels on to the parents as an unhandled wheel.
        event->ignore();
        return true;
      }
      default:
        return false;
    }
  }

 private:
  static bool ChosenBy(Qt::FocusReason reason) {
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
           reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  }
  static bool Passing(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
           reason == Qt::MenuBarFocusReason;
  }

  bool fChosen = false;
};

}  // namespace

void WheelOnlyWithFocus(QWidget* widget) {
  if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
  widget->installEventFilter(new TFocusWheelFilter(widget));
}
