/*
 * Tests a hue and saturation wheel through its setters, mouse handling and painting. Hue is the
 * angle around the centre and saturation the distance from it, in percent of the radius; At turns
 * such a pair into a point for presses and pixel probes. TLogged holds a wheel on a form and logs
 * its callbacks in order, so a mouse test compares both the final values and the whole event
 * sequence. The painting tests compare rendered pixels with a disc made separately by MakeDisc.
 */
#include "controls/ColorWheel.h"

#include <cmath>

#include "core/ThemeTokens.h"
#include "engine/ColorGrade.h"
#include "tests/support/WidgetKit.h"

namespace {

class ColorWheel : public TWidgetTest {};

// At the default size: centre (138, 98), radius 90, the disc 180 pixels from (48, 8).
constexpr QPointF Centre(138, 98);
constexpr double Radius = 90;

// Hue runs anticlockwise from the right, and the sine is negated because y grows downwards: At(90,
// 100) is (138, 8), the top of the rim. Saturations above 100 are allowed and give points outside
// the disc.
QPointF At(double hue, double sat) {
  const double a = hue * M_PI / 180;
  return Centre + QPointF(std::cos(a), -std::sin(a)) * sat / 100 * Radius;
}

// Expects channels from 0 to 1; a larger value would spill into the neighbouring channel's bits.
// 0.9 becomes 230.
quint32 Rgb(double r, double g, double b) {
  const auto channel = [](double v) { return quint32(std::nearbyint(v * 255)); };
  return 0xFF000000 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

// The form is declared first because the wheel takes it as its parent, and as the parent it also
// deletes the wheel. The callbacks hold this object's address, so it must stay where it was made.
// A change is logged with the values read inside the callback, which shows that the wheel is
// already updated when OnChange fires.
struct TLogged {
  TTestForm form;
  TColorWheel* wheel = new TColorWheel(&form);
  QStringList events;

  TLogged() {
    wheel->show();
    wheel->OnBeginDrag = [this] { events.append("begin"); };
    wheel->OnChange = [this] {
      events.append(QStringLiteral("change %1 %2").arg(wheel->Hue()).arg(wheel->Sat()));
    };
    wheel->OnEndDrag = [this] { events.append("end"); };
    wheel->OnReset = [this] { events.append("reset"); };
  }
};

}  // namespace

// Hue wraps, so -30 becomes 330 and 720 becomes 0, while saturation stops at 0 and 100. Setters
// keep fractions such as 359.5, unlike the mouse, which gives whole numbers.
TEST_F(ColorWheel, SettersWrapTheHueAndClampTheSaturationSilently) {
  struct TCase {
    double hue, sat, wantHue, wantSat;
  };
  const TCase cases[] = {
      {-30, 150, 330, 100}, {720, -5, 0, 0}, {359.5, 99.5, 359.5, 99.5}, {-360, 0, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.hue);
    TLogged t;
    t.wheel->SetHue(c.hue);
    t.wheel->SetSat(c.sat);
    EXPECT_EQ(t.wheel->Hue(), c.wantHue);
    EXPECT_EQ(t.wheel->Sat(), c.wantSat);
    EXPECT_TRUE(t.events.isEmpty());
  }
}

// The positions depend on the arguments, not on the wheel's current values. At saturation 0 the
// hue makes no difference. The tolerance is needed because the cosine of 90 degrees is not exactly
// 0 in floating point.
TEST_F(ColorWheel, PuckPositions) {
  TColorWheel wheel;
  EXPECT_EQ(wheel.size(), QSize(276, 196));
  EXPECT_EQ(wheel.Centre(), Centre);
  EXPECT_EQ(wheel.Radius(), Radius);
  struct TCase {
    double hue, sat;
    QPointF at;
  };
  const TCase cases[] = {{0, 100, {228, 98}},
                         {90, 100, {138, 8}},
                         {180, 50, {93, 98}},
                         {270, 100, {138, 188}},
                         {45, 0, {138, 98}}};
  for (const TCase& c : cases) {
    const QPointF p = wheel.PuckPosition(c.hue, c.sat);
    EXPECT_NEAR(p.x(), c.at.x(), 1e-9) << c.hue;
    EXPECT_NEAR(p.y(), c.at.y(), 1e-9) << c.hue;
  }
  // The radius is half the shorter side less 8, so 196 gives 90. A height of 10 would make it
  // negative, which is where the lower limit takes over.
  wheel.resize(20, 10);
  EXPECT_EQ(wheel.Radius(), 4) << "at least 4";
}

// A press and each move set hue and saturation from the pointer, rounded, and fire a change only
// if a value differs. Shift holds the hue and Ctrl the saturation at what they were before the
// press. Held values are rounded too, so with both keys the press still fires one change, from
// 30.4 and 60.6 to 30 and 61. The centre has no angle, so it keeps the hue. 359.6 rounds to 360,
// which wraps to 0. A double click only reports the reset; the wheel does not change its values
// for it.
TEST_F(ColorWheel, PressesAndDragsFollowInWholeNumbers) {
  struct TCase {
    const char* name;
    std::function<void(TColorWheel*)> act;
    double hue, sat;
    QStringList events;
  };
  // From hue 30.4, saturation 60.6.
  const TCase cases[] = {
      {"a press at the centre keeps the hue, rounded",
       [](TColorWheel* w) { Click(w, Centre); },
       30,
       0,
       {"begin", "change 30 0", "end"}},
      {"a press on the rim",
       [](TColorWheel* w) { Click(w, At(120, 100)); },
       120,
       100,
       {"begin", "change 120 100", "end"}},
      {"a drag far outside keeps 100",
       [](TColorWheel* w) { Drag(w, At(90, 50), At(90, 400), Qt::LeftButton, 2); },
       90,
       100,
       {"begin", "change 90 50", "change 90 100", "end"}},
      {"shift and ctrl from the press keep the press's values, rounded",
       [](TColorWheel* w) {
         Drag(w, At(200, 20), At(300, 90), Qt::LeftButton, 3,
              Qt::ShiftModifier | Qt::ControlModifier);
       },
       30,
       61,
       {"begin", "change 30 61", "end"}},
      {"shift: only the saturation follows",
       [](TColorWheel* w) {
         Press(w, At(200, 20), Qt::LeftButton, Qt::ShiftModifier);
         Move(w, At(300, 80), Qt::LeftButton, Qt::ShiftModifier);
         Release(w, At(300, 80));
       },
       30,
       80,
       {"begin", "change 30 20", "change 30 80", "end"}},
      {"ctrl: only the hue follows",
       [](TColorWheel* w) {
         Press(w, At(200, 20), Qt::LeftButton, Qt::ControlModifier);
         Move(w, At(300, 80), Qt::LeftButton, Qt::ControlModifier);
         Release(w, At(300, 80));
       },
       300,
       61,
       {"begin", "change 200 61", "change 300 61", "end"}},
      {"an unchanged position fires no change",
       [](TColorWheel* w) { Drag(w, At(10, 40), At(10, 40), Qt::LeftButton, 3); },
       10,
       40,
       {"begin", "change 10 40", "end"}},
      {"hue 359.6 rounds to 0",
       [](TColorWheel* w) { Click(w, At(359.6, 100)); },
       0,
       100,
       {"begin", "change 0 100", "end"}},
      {"any button's release ends the drag",
       [](TColorWheel* w) {
         Press(w, At(10, 40));
         Release(w, At(10, 40), Qt::RightButton);
         Move(w, At(100, 40));
       },
       10,
       40,
       {"begin", "change 10 40", "end"}},
      {"other buttons do nothing",
       [](TColorWheel* w) { Click(w, At(10, 40), Qt::RightButton); },
       30.4,
       60.6,
       {}},
      {"a double click resets after the first click",
       [](TColorWheel* w) { DoubleClick(w, At(10, 40)); },
       10,
       40,
       {"begin", "change 10 40", "end", "reset"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLogged t;
    // Fractional starting values tell a value that was rounded from one that was never touched, as
    // in the right-button row.
    t.wheel->SetHue(30.4);
    t.wheel->SetSat(60.6);
    c.act(t.wheel);
    EXPECT_DOUBLE_EQ(t.wheel->Hue(), c.hue);
    EXPECT_DOUBLE_EQ(t.wheel->Sat(), c.sat);
    EXPECT_EQ(t.events, c.events);
    EXPECT_FALSE(t.wheel->Dragging());
  }
}

TEST_F(ColorWheel, AReleaseOutsideEndsTheDragAndADisabledWheelIgnoresTheMouse) {
  TLogged t;
  t.wheel->move(50, 50);
  RoutedPress(t.wheel, At(0, 50).toPoint());
  // This point is far beyond the wheel's width of 276 but level with its centre, so the hue stays
  // 0 and the saturation stops at 100.
  RoutedMove(t.wheel, QPoint(700, 98));
  RoutedRelease(t.wheel, QPoint(700, 98));
  EXPECT_EQ(t.events, QStringList({"begin", "change 0 50", "change 0 100", "end"}));

  t.events.clear();
  t.wheel->setEnabled(false);
  RoutedDoubleClick(t.wheel, At(90, 50).toPoint());
  Press(t.wheel, At(90, 50));
  Release(t.wheel, At(90, 50));
  EXPECT_TRUE(t.events.isEmpty()) << t.events.join(", ").toStdString();
  EXPECT_FALSE(t.wheel->Dragging());
}

// The disc is painted at a brightness of 0.9, so its middle is the grey 0.9 * 255 = 230, or E6.
// The probes at the right and the top are 88.5 pixels from the centre, still inside the softened
// edge.
TEST_F(ColorWheel, DiscIsGreyInTheMiddleAndFullySaturatedAtTheRim) {
  const QImage disc = TColorWheel::MakeDisc(180);
  ASSERT_EQ(disc.format(), QImage::Format_ARGB32);
  EXPECT_ARGB_TOL(disc, 90, 90, 0xFFE6E6E6, 3);
  double r, g, b;
  HsvToRgb(0, 1, 0.9, r, g, b);
  EXPECT_ARGB_TOL(disc, 178, 90, Rgb(r, g, b), 3);
  HsvToRgb(90, 1, 0.9, r, g, b);
  EXPECT_ARGB_TOL(disc, 90, 1, Rgb(r, g, b), 3);
  EXPECT_EQ(disc.pixel(0, 0), 0u) << "transparent outside";
  // The rim is softened over one pixel (here 0.7 covered at a distance of 89.8), the colour not
  // premultiplied.
  const QRgb edge = disc.pixel(90 + 63, 90 + 63);
  // 0.7 * 255 is about 178. The pixel lies down and to the right, at hue 315, where red is 230 and
  // blue 0.675 * 255 = 172. Premultiplied, red would be only about 161.
  EXPECT_NEAR(qAlpha(edge), 178, 2);
  EXPECT_NEAR(qRed(edge), 230, 2);
  EXPECT_NEAR(qBlue(edge), 172, 2);
}

// The disc is made at the first paint and kept until its diameter in device pixels changes: 180 at
// scale 1, 360 at scale 2, and 84 for a 100 by 100 wheel with radius 42. The hue plays no part in
// it. An equal cache key shows that the image was not made again.
TEST_F(ColorWheel, DiscIsMadeOncePerDevicePixelSize) {
  TColorWheel wheel;
  EXPECT_TRUE(wheel.Disc().isNull());
  RenderWidget(&wheel);
  EXPECT_EQ(wheel.DiscPixels(), 180);
  const qint64 first = wheel.Disc().cacheKey();
  wheel.SetHue(200);
  wheel.resize(300, 196);  // the same radius
  RenderWidget(&wheel);
  EXPECT_EQ(wheel.Disc().cacheKey(), first);
  RenderWidget(&wheel, 2);
  EXPECT_EQ(wheel.DiscPixels(), 360);
  EXPECT_EQ(wheel.Disc().size(), QSize(360, 360));
  const qint64 sharp = wheel.Disc().cacheKey();
  RenderWidget(&wheel, 2);
  EXPECT_EQ(wheel.Disc().cacheKey(), sharp);
  wheel.resize(100, 100);
  RenderWidget(&wheel);
  EXPECT_EQ(wheel.DiscPixels(), 84);
}

TEST_F(ColorWheel, PaintsTheDiscThePuckAndHalfOpacityWhenDisabled) {
  TColorWheel wheel;
  wheel.SetHue(120);
  wheel.SetSat(100);
  const QImage disc = TColorWheel::MakeDisc(180);
  QImage image = RenderWidget(&wheel);
  // The disc lies 1:1 at scale 1; the line to the puck runs up left, away from these probes.
  for (QPoint p : {QPoint(100, 98), QPoint(138, 150), QPoint(200, 60)})
    EXPECT_ARGB(image, p.x(), p.y(), disc.pixel(p.x() - 48, p.y() - 8));
  const QPointF puck = At(120, 100);
  // The puck shows its colour at full brightness, pure green here, so it stands out from the
  // disc's 0.9.
  EXPECT_ARGB(image, puck.x(), puck.y(), 0xFF00FF00);
  // Just outside the disc, where no line runs under the puck.
  const QPointF beyond = At(120, 103.5);
  EXPECT_ARGB(image, beyond.x(), beyond.y(), 0xFF00FF00);
  EXPECT_TRUE(ColorNear(image, puck + QPointF(7, 0), 1.5, 0xFFFFFFFF, 40)) << "white outline";
  EXPECT_ARGB(image, 5, 5, Sentinel);
  EXPECT_TRUE(ColorNear(image, At(120, 50), 1, 0xFFFFFFFF, 90)) << "the line to the puck";

  wheel.SetSat(0.5);
  image = RenderWidget(&wheel);
  EXPECT_FALSE(ColorNear(image, At(120, 50), 1, 0xFFFFFFFF, 90)) << "no line at 0.5";

  wheel.SetSat(100);
  wheel.setEnabled(false);
  image = RenderWidget(&wheel);
  // Both probes have a single opaque layer over the background, so one blend at half opacity gives
  // the expected colour. That is why the puck is probed beyond the rim, where no disc lies beneath
  // it.
  EXPECT_ARGB(image, 100, 98, Over(Faded(disc.pixel(100 - 48, 98 - 8), 0.5), Sentinel));
  EXPECT_ARGB(image, beyond.x(), beyond.y(), Over(Faded(0xFF00FF00, 0.5), Sentinel));
}
