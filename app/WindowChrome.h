#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <functional>

class QMouseEvent;
class QWidget;

// What a point of the window is, in the system's hit-test codes.
enum TChromeHit : int {
  htClient = 1,
  htCaption = 2,
  htMaxButton = 9,
  htLeft = 10,
  htRight = 11,
  htTop = 12,
  htTopLeft = 13,
  htTopRight = 14,
  htBottom = 15,
  htBottomLeft = 16,
  htBottomRight = 17
};

// The bar's own answer for a point in form units: 0 client, 1 caption, 2 maximize button.
using TChromeHitTest = std::function<int(QPointF point)>;
using TChromeMaxButtonEvent = std::function<void(bool hot, bool pressed)>;

// The custom title bar of a window without a system frame: its top bar is the caption, which
// drags the window and maximizes it on a double click, and its edges resize it. Presses on the
// bar and the edges lie over child widgets, so one event filter on the application takes the
// window's mouse input before any widget does; everything else goes on to the widgets. Moves and
// resizes are the system's (QWindow::startSystemMove/startSystemResize). Main thread only.
class TWindowChrome : public QObject {
  Q_OBJECT

 public:
  static constexpr float DefaultBarHeight = 40;

  explicit TWindowChrome(QWidget* form);
  // Uninstalls.
  ~TWindowChrome() override;

  // Makes the window frameless (before it is first shown, or shown again) and takes its input;
  // true, also when already installed. False only under KeepSystemFrame.
  bool Install();
  // Gives the input back; the window stays without a frame.
  void Uninstall();
  bool Installed() const { return fInstalled; }
  bool Maximized() const;
  void Minimize();
  // Maximized becomes normal, anything else maximized.
  void ToggleMaximize();

  float BarHeight() const { return fBarHeight; }
  void SetBarHeight(float height) { fBarHeight = height; }

  // The hit test on a point of the client area in physical pixels (client of the given physical
  // size, s device pixels per form unit): the resize edges unless zoomed, then the bar's answer
  // through hitTest.
  static int HitTest(QPoint pixel, QSize client, double s, bool zoomed, float barHeight,
                     const TChromeHitTest& hitTest);
  // The same for a point of the window in form units.
  int HitTest(QPointF point) const;
  // Device pixels per form unit of the window.
  double PixelScale() const;

  TChromeHitTest OnHitTest;
  // After every change of the window's size or state.
  std::function<void()> OnStateChanged;
  // Hover and press of a maximize area the window draws itself; the button on the bar takes its
  // own mouse input here, so nothing calls this.
  TChromeMaxButtonEvent OnMaxButton;

  // The system's move and resize; tests record the requests instead.
  std::function<void()> StartSystemMove;
  std::function<void(Qt::Edges edges)> StartSystemResize;

  // Set by tests: Install answers false, so the window keeps its system frame.
  static bool KeepSystemFrame;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Takes the window's mouse event when it is meant for the bar or an edge.
  bool WindowMouse(QEvent::Type type, const QMouseEvent& event);
  void ShowEdgeCursor(int hit);

  QPointer<QWidget> fForm;
  bool fInstalled = false;
  float fBarHeight = DefaultBarHeight;
  // A press of the caption, which becomes a move once the pointer moves.
  bool fCaptionPressed = false;
  QPointF fPressAt;
  // A press the chrome took, whose release it takes too.
  bool fTookPress = false;
  bool fCursorShown = false;
};
