/*
 * Gives a frameless window a working title bar and resize edges by filtering the application's
 * events. Once Install has registered the filter, mouse events of the form's QWindow go to
 * WindowMouse, which classifies the point through HitTest and either takes the event or lets it
 * through to the widgets. A taken press leaves its state in fTookPress, fCaptionPressed and
 * fPressAt for the moves and the release that follow.
 */
#include "app/WindowChrome.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

bool TWindowChrome::KeepSystemFrame = false;

namespace {

// Halves to the even neighbour, as every rounding of the window's sizes.
int RoundEven(double v) {
  return int(std::nearbyint(v));
}

// Gives no edges for client, caption and maximize button, so callers also use the result to tell
// whether a hit is a resize edge.
Qt::Edges EdgesOf(int hit) {
  switch (hit) {
    case htLeft:
      return Qt::LeftEdge;
    case htRight:
      return Qt::RightEdge;
    case htTop:
      return Qt::TopEdge;
    case htBottom:
      return Qt::BottomEdge;
    case htTopLeft:
      return Qt::TopEdge | Qt::LeftEdge;
    case htTopRight:
      return Qt::TopEdge | Qt::RightEdge;
    case htBottomLeft:
      return Qt::BottomEdge | Qt::LeftEdge;
    case htBottomRight:
      return Qt::BottomEdge | Qt::RightEdge;
    default:
      return {};
  }
}

Qt::CursorShape CursorOf(int hit) {
  switch (hit) {
    case htLeft:
    case htRight:
      return Qt::SizeHorCursor;
    case htTop:
    case htBottom:
      return Qt::SizeVerCursor;
    case htTopLeft:
    case htBottomRight:
      return Qt::SizeFDiagCursor;
    default:
      return Qt::SizeBDiagCursor;
  }
}

}  // namespace

TWindowChrome::TWindowChrome(QWidget* form) : fForm(form) {
  // The native window handle may not exist before the form is first shown, hence the check at call
  // time.
  StartSystemMove = [this] {
    if (fForm && fForm->windowHandle()) fForm->windowHandle()->startSystemMove();
  };
  StartSystemResize = [this](Qt::Edges edges) {
    if (fForm && fForm->windowHandle()) fForm->windowHandle()->startSystemResize(edges);
  };
}

TWindowChrome::~TWindowChrome() {
  Uninstall();
}

bool TWindowChrome::Install() {
  if (fInstalled) return true;
  if (KeepSystemFrame || !fForm) return false;
  // Changing the flags of a shown window hides it; it comes back as it was.
  const bool shown = fForm->isVisible();
  fForm->setWindowFlag(Qt::FramelessWindowHint, true);
  if (shown) fForm->show();
  qApp->installEventFilter(this);
  fInstalled = true;
  return true;
}

void TWindowChrome::Uninstall() {
  if (!fInstalled) return;
  qApp->removeEventFilter(this);
  // The override cursor belongs to the whole application, so one left behind would outlast the
  // filter.
  ShowEdgeCursor(htClient);
  fCaptionPressed = false;
  fTookPress = false;
  fInstalled = false;
}

bool TWindowChrome::Maximized() const {
  return fForm && fForm->isMaximized();
}

void TWindowChrome::Minimize() {
  if (fForm) fForm->showMinimized();
}

void TWindowChrome::ToggleMaximize() {
  if (!fForm) return;
  if (fForm->isMaximized())
    fForm->showNormal();
  else
    fForm->showMaximized();
}

double TWindowChrome::PixelScale() const {
  return fForm ? fForm->devicePixelRatioF() : 1;
}

int TWindowChrome::HitTest(QPoint pixel, QSize client, double s, bool zoomed, float barHeight,
                           const TChromeHitTest& hitTest) {
  const int x = pixel.x();
  const int y = pixel.y();
  if (!zoomed) {
    // Side and bottom borders are 6 units, the top 4, and at least 2 pixels: at scale 1.25 that is
    // 7.5, rounded to 8, and 5.
    const int e = std::max(2, RoundEven(6 * s));
    const int t = std::max(2, RoundEven(4 * s));
    const bool left = x < e;
    const bool right = x >= client.width() - e;
    const bool top = y < t;
    const bool bottom = y >= client.height() - e;
    // Corners come before sides, since a corner point also passes both side tests.
    if (top && left) return htTopLeft;
    if (top && right) return htTopRight;
    if (bottom && left) return htBottomLeft;
    if (bottom && right) return htBottomRight;
    if (left) return htLeft;
    if (right) return htRight;
    if (top) return htTop;
    if (bottom) return htBottom;
  }
  // The bar is measured in pixels but asked in form units: at scale 1.5 a 40 unit bar covers rows
  // 0 to 59, and pixel (90, 30) is asked as (60, 20).
  if (hitTest && y >= 0 && y < RoundEven(barHeight * s)) {
    switch (hitTest(QPointF(x / s, y / s))) {
      case 1:
        return htCaption;
      case 2:
        return htMaxButton;
      default:
        return htClient;
    }
  }
  return htClient;
}

int TWindowChrome::HitTest(QPointF point) const {
  if (!fForm) return htClient;
  const double s = PixelScale();
  // Floor keeps a point just outside the left or top negative, where a plain cast would turn -0.5
  // into 0.
  const QPoint pixel(int(std::floor(point.x() * s)), int(std::floor(point.y() * s)));
  const QSize client(RoundEven(fForm->width() * s), RoundEven(fForm->height() * s));
  return HitTest(pixel, client, s, Maximized(), fBarHeight, OnHitTest);
}

void TWindowChrome::ShowEdgeCursor(int hit) {
  const bool edge = EdgesOf(hit) != Qt::Edges();
  // Qt stacks override cursors, so the first edge pushes one, further edges change it, and leaving
  // pops it once.
  if (edge && !fCursorShown)
    QGuiApplication::setOverrideCursor(CursorOf(hit));
  else if (edge)
    QGuiApplication::changeOverrideCursor(CursorOf(hit));
  else if (fCursorShown)
    QGuiApplication::restoreOverrideCursor();
  fCursorShown = edge;
}

bool TWindowChrome::eventFilter(QObject* watched, QEvent* event) {
  if (!fForm) return false;
  if (watched == fForm) {
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize)
      if (OnStateChanged) OnStateChanged();
    return false;
  }
  // The window's own input, before it reaches any widget: each event once, in window units.
  if (watched != fForm->windowHandle()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      return WindowMouse(event->type(), *static_cast<QMouseEvent*>(event));
    case QEvent::Leave:
      ShowEdgeCursor(htClient);
      return false;
    default:
      return false;
  }
}

bool TWindowChrome::WindowMouse(QEvent::Type type, const QMouseEvent& event) {
  const QPointF at = event.position();
  switch (type) {
    case QEvent::MouseMove:
      if (fCaptionPressed && (event.buttons() & Qt::LeftButton)) {
        // No movement yet, so a plain click does not start a drag.
        if (at == fPressAt) return true;
        // A drag of the caption: from here on the system moves the window.
        fCaptionPressed = false;
        // The press flag is already cleared, so later moves do not request the move again.
        StartSystemMove();
        return true;
      }
      // The cursor follows the edges only while no button is held, so dragging inside a widget
      // across an edge does not change it.
      if (event.buttons() == Qt::NoButton) ShowEdgeCursor(HitTest(at));
      return fTookPress;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      if (event.button() != Qt::LeftButton) return false;
      const int hit = HitTest(at);
      if (const Qt::Edges edges = EdgesOf(hit)) {
        fTookPress = true;
        // The second press of a double click on an edge is taken too, but starts no new resize.
        if (type == QEvent::MouseButtonPress) StartSystemResize(edges);
        return true;
      }
      if (hit != htCaption) return false;
      fTookPress = true;
      if (type == QEvent::MouseButtonDblClick) {
        // Forgets the caption press, so a small move after the double click does not drag the
        // window just toggled.
        fCaptionPressed = false;
        ToggleMaximize();
      } else {
        fCaptionPressed = true;
        fPressAt = at;
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (event.button() != Qt::LeftButton) return false;
      // The release is taken only if its press was, so widgets never see half of a click.
      const bool took = fTookPress;
      fTookPress = false;
      fCaptionPressed = false;
      return took;
    }
    default:
      return false;
  }
}
