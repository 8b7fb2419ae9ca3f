/*
 * Tests how a window's rectangle and maximized state are captured into a saved record and restored
 * from it. RestoreWindowState applies the rectangle only if enough of it lies on or near a screen.
 * CaptureWindowState takes a previous record to fall back on when the window cannot give its own
 * rectangle. The windows are real widgets, so the result can depend on whether a native window
 * exists at that moment.
 */
#include "core/WindowState.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <climits>

namespace {

// The screen is grown by 120 on each side, and at least 160 by 80 of the rectangle must lie
// inside. With x = -120 + 159 - 800 = -761 the right edge is at 39, which is 159 from the grown
// edge at -120: one too few.
TEST(WindowState, OnAScreen) {
  const QRect screen(0, 0, 1920, 1080);
  const struct {
    QRect rect;
    bool on;
  } cases[] = {
      {{100, 100, 800, 600}, true},
      {{-2000, 100, 800, 600}, false},           // wholly more than 120 left of the screen
      {{-120 + 159 - 800, 0, 800, 600}, false},  // 159 wide inside the grown screen
      {{-120 + 160 - 800, 0, 800, 600}, true},   // 160 wide
      {{0, 1080 + 120 - 79, 800, 600}, false},   // 79 high
      {{0, 1080 + 120 - 80, 800, 600}, true},
      {{3000, 3000, 800, 600}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OnAScreen(c.rect, screen), c.on) << c.rect.x() << "," << c.rect.y();
}

TEST(WindowState, RestoreAndCapture) {
  QWidget window;
  // Valid is false, so the maximized flag is ignored along with the rectangle.
  RestoreWindowState(&window, TSavedWindow{false, 10, 10, 500, 400, true});
  EXPECT_FALSE(window.isMaximized());

  RestoreWindowState(&window, TSavedWindow{true, 40, 50, 700, 500, false});
  EXPECT_EQ(window.geometry(), QRect(40, 50, 700, 500));
  // Not created yet: the form's bounds.
  TSavedWindow captured = CaptureWindowState(&window, {});
  EXPECT_TRUE(captured.Valid);
  EXPECT_FALSE(captured.Maximized);
  EXPECT_EQ(QRect(captured.Left, captured.Top, captured.Width, captured.Height),
            QRect(40, 50, 700, 500));

  // Far off every screen: the rectangle is ignored, a saved Maximized still counts.
  RestoreWindowState(&window, TSavedWindow{true, -50000, -50000, 700, 500, true});
  EXPECT_EQ(window.geometry().topLeft(), QPoint(40, 50));
  EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
  captured = CaptureWindowState(&window, {});
  EXPECT_TRUE(captured.Valid && captured.Maximized);
  EXPECT_EQ(QRect(captured.Left, captured.Top, captured.Width, captured.Height),
            QRect(40, 50, 700, 500));
}

TEST(WindowState, RectangleBeyondTheIntegerRangeIsOffScreen) {
  QWidget window;
  window.setGeometry(40, 50, 700, 500);
  // 2147483547 + 20000 passes the int maximum by 19900; a wrapped 32-bit sum would turn the far
  // edge negative.
  for (const TSavedWindow& far : {TSavedWindow{true, INT_MAX - 100, 0, 20000, 500, false},
                                  TSavedWindow{true, 0, INT_MAX - 100, 700, 20000, false}}) {
    RestoreWindowState(&window, far);
    EXPECT_EQ(window.geometry(), QRect(40, 50, 700, 500)) << far.Left << "," << far.Top;
  }
}

// A window whose native window can be taken away again, as at shut-down.
class TDestroyableWindow : public QWidget {
 public:
  using QWidget::destroy;
};

TEST(WindowState, WithoutNativeWindowMaximizedKeepsThePrevious) {
  TDestroyableWindow window;
  window.setGeometry(40, 50, 700, 500);
  window.setWindowState(Qt::WindowMaximized);
  window.destroy();
  ASSERT_FALSE(window.testAttribute(Qt::WA_WState_Created));
  ASSERT_TRUE(window.windowState() & Qt::WindowMaximized);
  // The maximized flag comes from the window but the rectangle from the previous record. Without a
  // valid one to fall back on, the flag is dropped too.
  TSavedWindow captured = CaptureWindowState(&window, {true, 1, 2, 300, 300, false});
  EXPECT_TRUE(captured.Valid && captured.Maximized);
  EXPECT_EQ(captured.Left, 1);
  captured = CaptureWindowState(&window, {});
  EXPECT_FALSE(captured.Valid || captured.Maximized);
}

TEST(WindowState, CapturesTheRestoredRectangleOfAShownWindow) {
  QWidget window;
  window.setGeometry(60, 70, 640, 480);
  window.show();
  window.setWindowState(Qt::WindowMaximized);
  TSavedWindow captured = CaptureWindowState(&window, {});
  EXPECT_TRUE(captured.Valid);
  EXPECT_TRUE(captured.Maximized);
  EXPECT_EQ(QSize(captured.Width, captured.Height), QSize(640, 480));

  window.setWindowState(Qt::WindowNoState);
  window.setGeometry(60, 70, 150, 480);
  // 200 is also the smallest width that loading the settings accepts, so a narrower rectangle is
  // not captured as valid.
  captured = CaptureWindowState(&window, {});
  EXPECT_FALSE(captured.Valid);  // narrower than 200
  EXPECT_FALSE(captured.Maximized);
}

}  // namespace
