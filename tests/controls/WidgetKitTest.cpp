/*
 * Tests the test helpers themselves: input sent straight to a widget, input routed by position,
 * the language and locale of the environment, and the rendering and colour checks. TProbe accepts
 * or refuses events by its flags and paints a known half of itself; TRecorder writes down what its
 * handlers receive. Straight helpers return whether the event was accepted and don't show up in a
 * TEventLog, while routed ones do. Both classes use Q_OBJECT inside a .cpp file, which is why the
 * moc output is included at the end.
 */
#include "tests/support/WidgetKit.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/Localizer.h"
#include "core/ThemeTokens.h"

namespace {

class WidgetKit : public TWidgetTest {};

// A widget that accepts what its flags say and paints one colour into its left half.
class TProbe : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  bool acceptPress = true;
  // Off at first, so a wheel is refused and goes on to the parent until a test turns this on.
  bool acceptWheel = false;

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->setAccepted(acceptPress); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->setAccepted(acceptPress); }
  void wheelEvent(QWheelEvent* event) override { event->setAccepted(acceptWheel); }
  // The half-transparent red shows what the widget was blended over, and the bare right half shows
  // what was there before painting.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width() / 2, height()), QColor::fromRgba(0x80FF0000));
  }
};

// Records what its handlers receive, with the buttons held and the modifiers.
class TRecorder : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  QStringList calls;

 protected:
  // QWidget's own handlers would ignore the event. These don't call them, so it stays accepted and
  // the helpers return true.
  void mousePressEvent(QMouseEvent* e) override { Record("press", e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Record("release", e); }
  void mouseMoveEvent(QMouseEvent* e) override { Record("move", e); }
  void wheelEvent(QWheelEvent* e) override {
    // A wheel notch is 120 units, so the -2 notches sent below are recorded as -240.
    calls.append(QStringLiteral("wheel %1%2")
                     .arg(e->angleDelta().y())
                     .arg(e->modifiers() & Qt::ControlModifier ? " ctrl" : ""));
  }
  void enterEvent(QEnterEvent* e) override {
    calls.append(QStringLiteral("enter %1,%2").arg(e->position().x()).arg(e->position().y()));
  }
  void leaveEvent(QEvent*) override { calls.append("leave"); }

 private:
  // The number after "buttons" is the set still held: 1 while the left button is down, 0 in its
  // own release.
  void Record(const char* what, QMouseEvent* e) {
    calls.append(QStringLiteral("%1 %2,%3 buttons %4%5")
                     .arg(QLatin1String(what))
                     .arg(e->position().x())
                     .arg(e->position().y())
                     .arg(int(e->buttons()))
                     .arg(e->modifiers() & Qt::ShiftModifier ? " shift" : ""));
  }
};

}  // namespace

TEST_F(WidgetKit, StraightInputDeliversWhatItSays) {
  TRecorder recorder;
  // Two steps split the way into moves at 4,2 and 8,4, and the release repeats the end point.
  EXPECT_TRUE(Drag(&recorder, QPointF(0, 0), QPointF(8, 4), Qt::LeftButton, 2, Qt::ShiftModifier));
  EXPECT_TRUE(Move(&recorder, QPointF(3, 3)));
  EXPECT_TRUE(Wheel(&recorder, QPointF(1, 1), -2, Qt::ControlModifier));
  EXPECT_TRUE(Enter(&recorder, QPointF(2, 5)));
  EXPECT_TRUE(Leave(&recorder));
  EXPECT_FALSE(Key(&recorder, Qt::Key_Escape));  // QWidget passes keys on
  EXPECT_EQ(recorder.calls,
            QStringList({"press 0,0 buttons 1 shift", "move 4,2 buttons 1 shift",
                         "move 8,4 buttons 1 shift", "release 8,4 buttons 0 shift",
                         "move 3,3 buttons 0", "wheel -240 ctrl", "enter 2,5", "leave"}));
}

TEST_F(WidgetKit, EnvironmentIsEnglishCAndTheDefaultFont) {
  EXPECT_EQ(Tr("marks.color.none"), "None");
  EXPECT_EQ(QLocale().name(), QLocale::c().name());
  {
    // Both guards restore the earlier value when the block ends, which the two checks after it
    // rely on.
    TScopedLanguage german(alGerman);
    TScopedLocale italian(QLocale(QLocale::Italian));
    EXPECT_NE(Tr("marks.color.none"), "None");
    EXPECT_EQ(QLocale().language(), QLocale::Italian);
  }
  EXPECT_EQ(Tr("marks.color.none"), "None");
  EXPECT_EQ(QLocale().name(), QLocale::c().name());
}

TEST_F(WidgetKit, FormIsActiveAndRenderingStartsFromTheSentinel) {
  TTestForm form;
  EXPECT_EQ(form.size(), QSize(800, 600));
  EXPECT_TRUE(form.isActiveWindow());
  auto* probe = new TProbe(&form);
  probe->setGeometry(10, 10, 20, 10);
  probe->show();
  // The scale of 2 doubles the pixels, yet the checks below count in widget units: the red half
  // ends at x 10, not at 20.
  const QImage image = RenderWidget(probe, 2);
  EXPECT_EQ(image.size(), QSize(40, 20));
  EXPECT_ARGB(image, 15, 5, Sentinel);
  EXPECT_ARGB(image, 5, 5, Over(0x80FF0000, Sentinel));
  EXPECT_EQ(InkBounds(image), QRect(0, 0, 10, 10));
  // The red ends at x 10. From 12 a radius of 2.5 reaches back to 9.5 and finds it; from 14 a
  // radius of 3.5 stops at 10.5.
  EXPECT_TRUE(InkNear(image, QPointF(12, 5), 2.5));
  EXPECT_FALSE(InkNear(image, QPointF(14, 5), 3.5));
  // The form renders its window background under its children.
  const QImage whole = RenderForm(&form);
  EXPECT_ARGB(whole, 700, 500, ColorWindow);
  // The probe sits at 10, 10, so this is its point 5, 5, blended over the window colour in place
  // of the sentinel.
  EXPECT_ARGB(whole, 15, 15, Over(0x80FF0000, ColorWindow));
}

TEST_F(WidgetKit, ArgbFailureNamesBothColoursInHex) {
  QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor::fromRgba(0xFF102030));
  // Called directly, because the failure message is what is tested. Blue differs by 0x34 - 0x30 =
  // 4, more than the 2 allowed.
  const auto result = ArgbNear("image", "0", "0", "c", "t", image, 0, 0, 0xFF102034, 2);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("0xff102030"), std::string::npos);
  EXPECT_NE(std::string(result.message()).find("0xff102034"), std::string::npos);
  // Red is off by 2 and the other colours by 1; a difference equal to the tolerance still passes.
  EXPECT_TRUE(ArgbNear("image", "0", "0", "c", "t", image, 1, 1, 0xFF122131, 2));
}

TEST_F(WidgetKit, DoubleClickArrivesAsPressReleaseDoubleClickRelease) {
  TTestForm form;
  auto* probe = new TProbe(&form);
  probe->setGeometry(0, 0, 100, 100);
  probe->show();
  TEventLog log;
  log.Watch(probe, "probe");
  RoutedDoubleClick(probe, QPoint(10, 10));
  QStringList mouse;
  // Moves and enters may accompany routed input and are left out, so that just the order of
  // presses and releases is compared.
  for (const QString& entry : log.Entries())
    if (!entry.endsWith("MouseMove") && !entry.endsWith("Enter")) mouse.append(entry);
  EXPECT_EQ(mouse, QStringList({"probe MouseButtonPress", "probe MouseButtonRelease",
                                "probe MouseButtonDblClick", "probe MouseButtonRelease"}));
  // Straight delivery skips filters and tells acceptance.
  log.Clear();
  EXPECT_TRUE(DoubleClick(probe, QPointF(10, 10)));
  probe->acceptPress = false;
  EXPECT_FALSE(Press(probe, QPointF(10, 10)));
  EXPECT_TRUE(log.Entries().isEmpty());
}

TEST_F(WidgetKit, RoutedInputReachesTheTopmostWidgetAndWheelsPassToParents) {
  TTestForm form;
  auto* below = new TProbe(&form);
  below->setGeometry(0, 0, 200, 200);
  auto* above = new TProbe(&form);
  // Lies over the other probe as the later child, so 60, 60 is inside both but must reach this
  // one.
  above->setGeometry(50, 50, 50, 50);
  below->show();
  above->show();
  TEventLog log;
  log.Watch(below, "below");
  log.Watch(above, "above");
  log.Watch(&form, "form");
  RoutedPress(&form, QPoint(60, 60));
  RoutedRelease(&form, QPoint(60, 60));
  EXPECT_TRUE(log.Entries().contains("above MouseButtonPress"));
  EXPECT_FALSE(log.Entries().contains("below MouseButtonPress"));
  log.Clear();
  EXPECT_FALSE(RoutedWheel(&form, QPoint(60, 60), -1));
  // The refused wheel goes to the parent. The probe underneath is a sibling and sees nothing of
  // it.
  EXPECT_EQ(log.Entries(), QStringList({"above Wheel", "form Wheel"}));
  above->acceptWheel = true;
  EXPECT_TRUE(RoutedWheel(above, QPoint(5, 5), 2));
}

#include "WidgetKitTest.moc"
