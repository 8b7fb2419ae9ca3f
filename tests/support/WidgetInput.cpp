/*
 * Sends made-up mouse, wheel and key input to widgets in two ways. The plain functions build an
 * event and hand it straight to the given widget, then return whether it was accepted; event
 * filters and parents see nothing of it. The Routed functions go through the widget's window, so
 * the widget found at that point, or the one with focus, gets the input as it would from a user.
 * RoutedWheel walks up the parents itself.
 */
#include "tests/support/WidgetInput.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Qt counts wheel angles in eighths of a degree, so 120 is the usual 15 degree step.
constexpr int WheelNotch = 120;

// Straight to the widget's handler: QObject::event is public, QWidget's override is not.
bool Deliver(QWidget* widget, QEvent& event) {
  // Starts as accepted, so the result is false only when a handler ignored the event.
  event.setAccepted(true);
  static_cast<QObject*>(widget)->event(&event);
  return event.isAccepted();
}

QPointF Global(QWidget* widget, QPointF pos) {
  return widget->mapToGlobal(pos);
}

bool SendMouse(QWidget* widget, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  QMouseEvent event(type, pos, Global(widget, pos), button, buttons, modifiers);
  return Deliver(widget, event);
}

// The window position of a point of the widget.
QPoint InWindow(QWidget* widget, QPoint pos) {
  return widget->mapTo(widget->window(), pos);
}

// The handle is null until the top-level widget has a native window, so the Routed functions need
// the window created, normally by showing it.
QWindow* WindowOf(QWidget* widget) {
  return widget->window()->windowHandle();
}

}  // namespace

bool Press(QWidget* widget, QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  return SendMouse(widget, QEvent::MouseButtonPress, pos, button, button, modifiers);
}

bool Release(QWidget* widget, QPointF pos, Qt::MouseButton button,
             Qt::KeyboardModifiers modifiers) {
  // The set of held buttons is the state after the event, so a release passes none while a press
  // includes its own button.
  return SendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
}

bool Click(QWidget* widget, QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  // The answer is that of the press; the release is sent whatever the press returned.
  const bool accepted = Press(widget, pos, button, modifiers);
  Release(widget, pos, button, modifiers);
  return accepted;
}

bool DoubleClick(QWidget* widget, QPointF pos, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
  // Follows the order Qt uses for a real double click: press, release, double click, release. Only
  // the double-click event decides the result.
  Click(widget, pos, button, modifiers);
  const bool accepted =
      SendMouse(widget, QEvent::MouseButtonDblClick, pos, button, button, modifiers);
  Release(widget, pos, button, modifiers);
  return accepted;
}

bool Move(QWidget* widget, QPointF pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  return SendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, buttons, modifiers);
}

bool Drag(QWidget* widget, QPointF from, QPointF to, Qt::MouseButton button, int steps,
          Qt::KeyboardModifiers modifiers) {
  bool accepted = Press(widget, from, button, modifiers);
  // At least one step, which avoids a division by zero and makes sure a move reaches the end
  // point.
  steps = std::max(1, steps);
  // Four steps from 0 to 100 move to 25, 50, 75 and 100. Move stands before "&& accepted" so that
  // later moves are still sent after one was refused.
  for (int i = 1; i <= steps; ++i)
    accepted = Move(widget, from + (to - from) * i / steps, button, modifiers) && accepted;
  return Release(widget, to, button, modifiers) && accepted;
}

bool Wheel(QWidget* widget, QPointF pos, int notches, Qt::KeyboardModifiers modifiers) {
  // The pixel delta stays empty and the angle carries the turn: 2 notches give 240, negative
  // counts turn the other way.
  QWheelEvent event(pos, Global(widget, pos), QPoint(), QPoint(0, notches * WheelNotch),
                    Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
  return Deliver(widget, event);
}

bool Enter(QWidget* widget, QPointF pos) {
  QEnterEvent event(pos, pos, Global(widget, pos));
  return Deliver(widget, event);
}

bool Leave(QWidget* widget) {
  QEvent event(QEvent::Leave);
  return Deliver(widget, event);
}

bool Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
  // A key press without text and with no release after it, so a handler that reads text() gets an
  // empty string.
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  return Deliver(widget, event);
}

void RoutedPress(QWidget* widget, QPoint pos, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
  QTest::mousePress(WindowOf(widget), button, modifiers, InWindow(widget, pos));
}

void RoutedRelease(QWidget* widget, QPoint pos, Qt::MouseButton button,
                   Qt::KeyboardModifiers modifiers) {
  QTest::mouseRelease(WindowOf(widget), button, modifiers, InWindow(widget, pos));
}

void RoutedClick(QWidget* widget, QPoint pos, Qt::MouseButton button,
                 Qt::KeyboardModifiers modifiers) {
  QTest::mouseClick(WindowOf(widget), button, modifiers, InWindow(widget, pos));
}

void RoutedDoubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button) {
  QTest::mouseDClick(WindowOf(widget), button, Qt::NoModifier, InWindow(widget, pos));
}

void RoutedMove(QWidget* widget, QPoint pos) {
  QTest::mouseMove(WindowOf(widget), InWindow(widget, pos));
}

bool RoutedWheel(QWidget* widget, QPoint pos, int notches, Qt::KeyboardModifiers modifiers) {
  QWidget* window = widget->window();
  const QPoint windowPos = InWindow(widget, pos);
  QWidget* target = window->childAt(windowPos);
  // childAt gives null where no child covers the point, and the window itself is then the target.
  if (!target) target = window;
  // QApplication passes on only wheel events that came from the window system, so the passing on
  // to the parents is done here as it would do it, along the parents the target had when the
  // wheel turned (a handler may reparent or delete widgets).
  QList<QPointer<QWidget>> chain;
  // Goes up to and including the first window, so the wheel never passes from a dialog to its
  // owner.
  for (QWidget* w = target; w; w = w->isWindow() ? nullptr : w->parentWidget())
    chain.append(w);
  const QPointF global = window->mapToGlobal(QPointF(windowPos));
  for (const QPointer<QWidget>& w : chain) {
    // The pointer turns null when an earlier handler deleted this widget.
    if (!w) continue;
    // A fresh event for each widget, because the position is local to it and the accepted flag
    // must not carry over.
    QWheelEvent event(w->mapFromGlobal(global), global, QPoint(), QPoint(0, notches * WheelNotch),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
    if (event.isAccepted()) return true;
  }
  return false;
}

void RoutedKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
  // The widget only selects the window; the key goes to whichever widget has the focus there, so
  // set the focus first.
  QTest::keyClick(WindowOf(widget), Qt::Key(key), modifiers);
}
