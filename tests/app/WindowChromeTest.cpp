#include "app/WindowChrome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <vector>

#include "app/CaptionButton.h"
#include "app/FormMain.h"
#include "core/ThemeTokens.h"
#include "tests/app/AppTestKit.h"

namespace {

class WindowChrome : public TWidgetTest {};

// Counts the presses that reach it.
class TPressCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int Presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

// A frameless window of 800 x 600 with a 40-high bar holding one button (client) and a widget
// below it; the chrome's move and resize requests are recorded.
class TChromedWindow {
 public:
  TChromedWindow() : Chrome(&Window) {
    Window.resize(800, 600);
    Bar = new TPressCounter(&Window);
    Bar->setGeometry(0, 0, 800, 40);
    Button = new QPushButton(QStringLiteral("B"), Bar);
    Button->setGeometry(300, 5, 80, 30);
    Below = new TPressCounter(&Window);
    Below->setGeometry(0, 40, 800, 560);
    Chrome.OnHitTest = [this](QPointF point) {
      return Button->geometry().contains(point.toPoint()) ? 0 : 1;
    };
    Chrome.StartSystemMove = [this] { ++Moves; };
    Chrome.StartSystemResize = [this](Qt::Edges edges) { Resizes.push_back(edges); };
    Chrome.Install();
    Window.show();
    QApplication::processEvents();
  }

  QWidget Window;
  TWindowChrome Chrome;
  TPressCounter* Bar;
  QPushButton* Button;
  TPressCounter* Below;
  int Moves = 0;
  std::vector<Qt::Edges> Resizes;
};

// The sum of the channel differences of two colours.
int Distance(quint32 a, quint32 b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
         std::abs(qBlue(a) - qBlue(b));
}

Qt::CursorShape OverrideShape() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? cursor->shape() : Qt::BitmapCursor;
}

}  // namespace

// The hit test in physical pixels: edges of Round(6 s) and a top edge of Round(4 s), each at least
// 2, halves to even; the bar reaches Round(40 s); the bar's answer comes for the point in units.
TEST_F(WindowChrome, TheHitTestScalesItsEdgesAndBar) {
  std::vector<QPointF> asked;
  const TChromeHitTest bar = [&asked](QPointF point) {
    asked.push_back(point);
    return point.x() < 100 ? 1 : point.x() < 200 ? 2 : point.x() < 300 ? 0 : 7;
  };
  const struct {
    double Scale;
    int X, Y;
    bool Zoomed;
    int Hit;
  } cases[] = {
      // 100 %: a 1000 x 800 client, edges 6, top 4, bar 40.
      {1, 0, 0, false, htTopLeft},
      {1, 5, 3, false, htTopLeft},
      {1, 6, 3, false, htTop},
      {1, 5, 4, false, htLeft},
      {1, 994, 0, false, htTopRight},
      {1, 993, 0, false, htTop},
      {1, 0, 799, false, htBottomLeft},
      {1, 999, 794, false, htBottomRight},
      {1, 500, 794, false, htBottom},
      {1, 500, 793, false, htClient},
      {1, 994, 400, false, htRight},
      {1, 6, 4, false, htCaption},
      {1, 150, 39, false, htMaxButton},
      {1, 250, 20, false, htClient},
      {1, 350, 20, false, htClient},
      {1, 50, 40, false, htClient},
      // Zoomed: no edges, the bar still answers.
      {1, 0, 0, true, htCaption},
      {1, 999, 799, true, htClient},
      {1, 150, 0, true, htMaxButton},
      // 125 %: edges 8 (Round(7.5)), top 5, bar 50.
      {1.25, 7, 100, false, htLeft},
      {1.25, 8, 100, false, htClient},
      {1.25, 992, 100, false, htRight},
      {1.25, 991, 100, false, htClient},
      {1.25, 50, 4, false, htTop},
      {1.25, 50, 5, false, htCaption},
      {1.25, 50, 49, false, htCaption},
      {1.25, 50, 50, false, htClient},
      // 150 %: edges 9, top 6, bar 60.
      {1.5, 8, 100, false, htLeft},
      {1.5, 9, 100, false, htClient},
      {1.5, 50, 5, false, htTop},
      {1.5, 50, 6, false, htCaption},
      {1.5, 50, 59, false, htCaption},
      {1.5, 50, 60, false, htClient},
      {1.5, 200, 30, false, htMaxButton},  // the bar is asked about (133.3, 20)
      // Tiny scales keep edges of 2.
      {0.25, 1, 100, false, htLeft},
      {0.25, 2, 100, false, htClient},
      {0.25, 50, 1, false, htTop},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TWindowChrome::HitTest({c.X, c.Y}, QSize(1000, 800), c.Scale, c.Zoomed, 40, bar),
              c.Hit)
        << c.Scale << " " << c.X << "," << c.Y << (c.Zoomed ? " zoomed" : "");
  EXPECT_EQ(asked.back(), QPointF(200 / 1.5, 20));
  // Without the bar's own test everything inside is client.
  EXPECT_EQ(TWindowChrome::HitTest({50, 10}, QSize(1000, 800), 1, false, 40, nullptr), htClient);
}

TEST_F(WindowChrome, InstallMakesTheWindowFramelessUnlessTheSystemFrameIsKept) {
  QWidget window;
  TWindowChrome chrome(&window);
  EXPECT_EQ(chrome.BarHeight(), 40);
  EXPECT_FALSE(chrome.Installed());
  EXPECT_TRUE(chrome.Install());
  EXPECT_TRUE(chrome.Install());
  EXPECT_TRUE(chrome.Installed());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  chrome.Uninstall();
  EXPECT_FALSE(chrome.Installed());

  TWindowChrome::KeepSystemFrame = true;
  QWidget other;
  TWindowChrome kept(&other);
  EXPECT_FALSE(kept.Install());
  EXPECT_FALSE(kept.Installed());
  EXPECT_FALSE(other.windowFlags() & Qt::FramelessWindowHint);
  TWindowChrome::KeepSystemFrame = false;
}

// Presses on the edges and the caption go to the system even over child widgets; the caption
// moves the window only once the pressed pointer moves, and a double click maximizes and
// restores; the client and the bar's own controls get their presses.
TEST_F(WindowChrome, TheBarAndTheEdgesTakeTheirPresses) {
  TChromedWindow w;
  const struct {
    QPoint At;
    Qt::Edges Edges;
  } edges[] = {{{2, 300}, Qt::LeftEdge},
               {{797, 597}, Qt::BottomEdge | Qt::RightEdge},
               {{400, 1}, Qt::TopEdge},
               {{400, 596}, Qt::BottomEdge}};
  for (const auto& e : edges) {
    w.Resizes.clear();
    RoutedPress(&w.Window, e.At);
    RoutedRelease(&w.Window, e.At);
    ASSERT_EQ(w.Resizes.size(), 1u) << e.At.x() << "," << e.At.y();
    EXPECT_EQ(w.Resizes[0], e.Edges) << e.At.x() << "," << e.At.y();
  }
  EXPECT_EQ(w.Below->Presses, 0);
  EXPECT_EQ(w.Bar->Presses, 0);

  RoutedPress(&w.Window, {100, 20});
  EXPECT_EQ(w.Moves, 0);
  RoutedMove(&w.Window, {110, 22});
  EXPECT_EQ(w.Moves, 1);
  RoutedMove(&w.Window, {120, 24});
  RoutedRelease(&w.Window, {120, 24});
  EXPECT_EQ(w.Moves, 1);
  EXPECT_EQ(w.Bar->Presses, 0);

  RoutedDoubleClick(&w.Window, {100, 20});
  EXPECT_TRUE(w.Chrome.Maximized());
  EXPECT_EQ(w.Moves, 1);
  RoutedDoubleClick(&w.Window, {100, 20});
  EXPECT_FALSE(w.Chrome.Maximized());

  int clicks = 0;
  QObject::connect(w.Button, &QPushButton::clicked, [&clicks] { ++clicks; });
  RoutedClick(&w.Window, {320, 20});
  EXPECT_EQ(clicks, 1);
  RoutedClick(&w.Window, {400, 300});
  EXPECT_EQ(w.Below->Presses, 1);
  EXPECT_EQ(w.Resizes.size(), 1u);
  EXPECT_EQ(w.Moves, 1);
}

// A zoomed window has no edges: a press at its border is the bar's or the client's.
TEST_F(WindowChrome, AMaximizedWindowHasNoEdges) {
  TChromedWindow w;
  w.Window.showMaximized();
  QApplication::processEvents();
  ASSERT_TRUE(w.Chrome.Maximized());
  RoutedClick(&w.Window, {1, 300});
  EXPECT_TRUE(w.Resizes.empty());
  EXPECT_EQ(w.Below->Presses, 1);
}

TEST_F(WindowChrome, TheEdgesShowTheResizeCursorWhileHovered) {
  TChromedWindow w;
  const struct {
    QPoint At;
    Qt::CursorShape Shape;
  } cases[] = {{{2, 300}, Qt::SizeHorCursor},  {{400, 597}, Qt::SizeVerCursor},
               {{1, 1}, Qt::SizeFDiagCursor},  {{798, 1}, Qt::SizeBDiagCursor},
               {{400, 300}, Qt::BitmapCursor}, {{798, 300}, Qt::SizeHorCursor},
               {{100, 20}, Qt::BitmapCursor}};
  for (const auto& c : cases) {
    RoutedMove(&w.Window, c.At);
    EXPECT_EQ(OverrideShape(), c.Shape) << c.At.x() << "," << c.At.y();
  }
  RoutedMove(&w.Window, {2, 300});
  w.Chrome.Uninstall();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

class MainWindowChrome : public TMainWindowTest {
 protected:
  template <typename T = QWidget>
  T* Find(const char* name) {
    return fWindow->findChild<T*>(QLatin1String(name));
  }
  // The middle of a control in the window's units.
  QPointF Middle(const char* name) {
    const QWidget* control = Find(name);
    return QRectF(control->mapTo(fWindow.get(), QPoint()), control->size()).center();
  }
};

// The program name and empty space drag the window; the mode buttons, the menu button,
// minimize and close are client; the maximize button is the maximize area.
TEST_F(MainWindowChrome, TheTopBarIsTheCaption) {
  TFormMain& window = MakeWindow();
  window.show();
  QApplication::processEvents();
  ASSERT_NE(window.Chrome(), nullptr);
  EXPECT_TRUE(window.Chrome()->Installed());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window.Chrome()->BarHeight(), 40);
  const struct {
    const char* Name;
    int Answer;
  } cases[] = {{"LabelTitle", 1}, {"ModeLibrary", 0},    {"ModeDevelop", 0},    {"ModeLab", 0},
               {"ButtonMenu", 0}, {"ButtonMinimize", 0}, {"ButtonMaximize", 2}, {"ButtonClose", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(window.ChromeHitTest(Middle(c.Name)), c.Answer) << c.Name;
  const QPointF gap(Find("LabelTitle")->geometry().right() + 20, 20);
  EXPECT_EQ(window.ChromeHitTest(gap), 1);
  EXPECT_EQ(window.Chrome()->HitTest(gap), htCaption);
  EXPECT_EQ(window.Chrome()->HitTest(Middle("ModeLab")), htClient);
  EXPECT_EQ(window.Chrome()->HitTest(QPointF(640, 45)), htClient);
  EXPECT_EQ(window.Chrome()->HitTest(QPointF(1, 400)), htLeft);
}

// The caption buttons minimize, maximize and restore with the glyph following the window's state
// however it changed, and close the window.
TEST_F(MainWindowChrome, TheCaptionButtonsActOnTheWindow) {
  TFormMain& window = MakeWindow();
  window.show();
  QApplication::processEvents();
  auto* maximize = Find<TCaptionButton>("ButtonMaximize");
  EXPECT_EQ(maximize->Glyph(), cgMaximize);
  EXPECT_EQ(Find<TCaptionButton>("ButtonMinimize")->Glyph(), cgMinimize);
  EXPECT_EQ(Find<TCaptionButton>("ButtonClose")->Glyph(), cgClose);
  EXPECT_FALSE(maximize->focusPolicy() & Qt::TabFocus);

  maximize->click();
  EXPECT_TRUE(window.isMaximized());
  EXPECT_EQ(maximize->Glyph(), cgRestore);
  maximize->click();
  EXPECT_FALSE(window.isMaximized());
  EXPECT_EQ(maximize->Glyph(), cgMaximize);
  window.showMaximized();
  EXPECT_EQ(maximize->Glyph(), cgRestore);
  window.showNormal();
  EXPECT_EQ(maximize->Glyph(), cgMaximize);

  window.ChromeMaxButton(true, true);
  EXPECT_TRUE(maximize->ForcedHot());
  EXPECT_TRUE(maximize->ForcedPressed());
  window.ChromeMaxButton(false, false);

  Find<TCaptionButton>("ButtonMinimize")->click();
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
  window.showNormal();
  Find<TCaptionButton>("ButtonClose")->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(Settings().Window().Valid);  // closed as a person closes it
}

// The maximize button takes its own presses: one released elsewhere does nothing, a click toggles.
TEST_F(MainWindowChrome, TheMaximizeButtonTogglesOnlyOnARelease) {
  TFormMain& window = MakeWindow();
  window.show();
  QApplication::processEvents();
  auto* maximize = Find<TCaptionButton>("ButtonMaximize");
  const QPoint middle(23, 20);
  RoutedPress(maximize, middle);
  EXPECT_TRUE(maximize->isDown());
  RoutedMove(maximize, {-200, 300});
  RoutedRelease(maximize, {-200, 300});
  EXPECT_FALSE(window.isMaximized());
  RoutedClick(maximize, middle);
  EXPECT_TRUE(window.isMaximized());
  EXPECT_EQ(maximize->Glyph(), cgRestore);
}

TEST_F(MainWindowChrome, WithTheSystemFrameTheBarHasNoCaptionButtons) {
  TWindowChrome::KeepSystemFrame = true;
  TFormMain& window = MakeWindow();
  TWindowChrome::KeepSystemFrame = false;
  window.show();
  QApplication::processEvents();
  EXPECT_FALSE(window.Chrome()->Installed());
  EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Find("ButtonClose"), nullptr);
  EXPECT_EQ(Find("ButtonMenu")->geometry().right(), 1280 - 8 - 1);
}

// Background and glyph for each state: dark grey when hot, lighter when pressed, red for close
// with a white glyph; the strokes lie on the middle of a device pixel.
TEST_F(WindowChrome, CaptionButtonsPaintTheirStates) {
  const struct {
    TCaptionGlyph Glyph;
    bool Hot, Pressed;
    quint32 Back, Stroke;
  } cases[] = {{cgMaximize, false, false, Sentinel, ColorText},
               {cgMaximize, true, false, ColorControl, ColorText},
               {cgMaximize, true, true, ColorControlHi, ColorText},
               {cgMaximize, false, true, ColorControlHi, ColorText},
               {cgClose, false, false, Sentinel, ColorText},
               {cgClose, true, false, ColorCloseHot, 0xFFFFFFFF},
               {cgClose, true, true, ColorClosePressed, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    TCaptionButton button(c.Glyph);
    EXPECT_EQ(button.size(), QSize(46, 40));
    button.SetForcedHot(c.Hot);
    button.SetForcedPressed(c.Pressed);
    const QImage image = RenderWidget(&button);
    EXPECT_ARGB(image, 2, 2, c.Back) << c.Glyph << c.Hot << c.Pressed;
    // The maximize square's top side and the close cross's middle.
    if (c.Glyph == cgMaximize) {
      EXPECT_ARGB(image, 23, 15, c.Stroke) << c.Hot << c.Pressed;
      EXPECT_ARGB(image, 23, 16, c.Back) << c.Hot << c.Pressed;
      EXPECT_ARGB(image, 23, 14, c.Back) << c.Hot << c.Pressed;
    } else {
      // The diagonals are smoothed: the crossing is nearer the glyph's colour than the back's.
      EXPECT_LT(Distance(image.pixel(23, 20), c.Stroke), Distance(image.pixel(23, 20), c.Back))
          << c.Hot << c.Pressed;
    }
  }
  // The pointer over a button makes it hot as ForcedHot does.
  TCaptionButton hovered(cgMinimize);
  Enter(&hovered, {23, 20});
  EXPECT_ARGB(RenderWidget(&hovered), 2, 2, ColorControl);
  Leave(&hovered);
  EXPECT_ARGB(RenderWidget(&hovered), 2, 2, Sentinel);
  // At 150 % the middle row is device row 30: Snap(20) = 30.5 / 1.5.
  EXPECT_DOUBLE_EQ(TCaptionButton::Snap(20, 1.5), 30.5 / 1.5);
  EXPECT_DOUBLE_EQ(TCaptionButton::Snap(23, 1), 23.5);
  TCaptionButton minimize(cgMinimize);
  const QImage scaled = RenderWidget(&minimize, 1.5);
  EXPECT_EQ(scaled.pixel(34, 30), ColorText);
  EXPECT_EQ(scaled.pixel(34, 33), Sentinel);
}
