#include "core/WindowState.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <limits>

TSavedWindow CaptureWindowState(const QWidget* window, const TSavedWindow& previous) {
  const bool maximized = window->windowState() & Qt::WindowMaximized;
  // Only a created window has a placement of its own.
  if (window->testAttribute(Qt::WA_WState_Created)) {
    // Qt keeps the restored rectangle while the window is maximized or minimized.
    const QRect normal =
        window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    TSavedWindow placement{false,          normal.x(),      normal.y(),
                           normal.width(), normal.height(), maximized};
    placement.Valid = placement.Width >= 200 && placement.Height >= 200;
    return placement;
  }
  // Without one, a maximized window has no restored rectangle to give: the previous one stays.
  if (maximized) {
    TSavedWindow placement = previous;
    if (placement.Valid) placement.Maximized = true;
    return placement;
  }
  const QRect bounds = window->geometry();
  return {true, bounds.x(), bounds.y(), bounds.width(), bounds.height(), false};
}

void RestoreWindowState(QWidget* window, const TSavedWindow& placement) {
  if (!placement.Valid) return;
  // A far edge beyond the integer range (a damaged settings file) is off every screen.
  const bool representable =
      qint64(placement.Left) + placement.Width <= std::numeric_limits<int>::max() &&
      qint64(placement.Top) + placement.Height <= std::numeric_limits<int>::max();
  if (representable) {
    const QRect rect(placement.Left, placement.Top, placement.Width, placement.Height);
    if (!QGuiApplication::primaryScreen() || OnAScreen(rect)) window->setGeometry(rect);
  }
  if (placement.Maximized) window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

bool OnAScreen(const QRect& rect, const QRect& virtualScreen) {
  const QRect grown = virtualScreen.adjusted(-120, -120, 120, 120);
  const QRect common = grown.intersected(rect);
  return !common.isEmpty() && common.width() >= 160 && common.height() >= 80;
}

bool OnAScreen(const QRect& rect) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen && OnAScreen(rect, screen->virtualGeometry());
}
