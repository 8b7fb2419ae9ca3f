/*
 * Shows a hue and saturation as a puck on a colour disc and turns pointer drags into new values.
 * The press stores the values that the modifier keys can hold, then press and moves alike go
 * through Follow, and a release closes the drag if one is open. Follow inverts the mapping of
 * PuckPosition, so the two must change together. Painting draws a cached disc image and puts the
 * line and puck over it.
 */
#include "controls/ColorWheel.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ControlOpacity.h"
#include "core/ThemeTokens.h"
#include "engine/ColorGrade.h"

namespace {

constexpr int Width = 276;
constexpr int Height = 196;
constexpr double Margin = 8;
constexpr double MinRadius = 4;
constexpr double PuckRadius = 7;
constexpr double DiscValue = 0.9;
constexpr int MinDiscPixels = 8;
constexpr double SameValue = 1e-9;
constexpr double DisabledOpacity = 0.5;
constexpr double MinSatForLine = 0.5;
constexpr quint32 Shadow = 0x90000000;
constexpr double LineShadowWidth = 2.6;
constexpr quint32 LineColor = 0xC0FFFFFF;
constexpr double LineWidth = 1;
constexpr double PuckShadowWidth = 3.4;
constexpr quint32 PuckOutline = 0xFFFFFFFF;
constexpr double PuckOutlineWidth = 1.8;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;

int Channel(double value) {
  return int(std::nearbyint(value * 255));
}

double WrapHue(double hue) {
  // Taking the floor also brings negative hues into range: -30 becomes 330, and 360 becomes 0.
  return hue - std::floor(hue / 360) * 360;
}

}  // namespace

TColorWheel::TColorWheel(QWidget* parent) : QWidget(parent) {
  resize(Width, Height);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::CrossCursor);
}

void TColorWheel::SetHue(double hue) {
  hue = WrapHue(hue);
  // A difference this small keeps the old value and saves a repaint.
  if (std::abs(hue - fHue) <= SameValue) return;
  fHue = hue;
  update();
}

void TColorWheel::SetSat(double sat) {
  if (sat < 0) sat = 0;
  if (sat > 100) sat = 100;
  if (std::abs(sat - fSat) <= SameValue) return;
  fSat = sat;
  update();
}

QPointF TColorWheel::Centre() const {
  return QPointF(width() / 2.0, height() / 2.0);
}

double TColorWheel::Radius() const {
  // The lower bound keeps Follow from dividing by zero or a negative radius in a tiny widget. At
  // 276 x 196 the radius is 98 - 8 = 90.
  return std::max(MinRadius, std::min(width(), height()) / 2.0 - Margin);
}

QPointF TColorWheel::PuckPosition(double hue, double sat) const {
  const double a = hue / DegreesPerRadian, reach = sat / 100 * Radius();
  const QPointF c = Centre();
  // The sine is subtracted because y grows downwards: hue 90 at saturation 50 and radius 90 lies
  // 45 above the centre.
  return QPointF(c.x() + std::cos(a) * reach, c.y() - std::sin(a) * reach);
}

QImage TColorWheel::MakeDisc(int pixels) {
  QImage disc(pixels, pixels, QImage::Format_ARGB32);
  const double r = pixels / 2.0;
  for (int y = 0; y < pixels; ++y) {
    auto* line = reinterpret_cast<QRgb*>(disc.scanLine(y));
    // Distances are measured from pixel centres, which keeps the disc symmetric: with 8 pixels
    // they run from -3.5 to 3.5.
    const double dy = y + 0.5 - r;
    for (int x = 0; x < pixels; ++x) {
      const double dx = x + 0.5 - r, d = std::sqrt(dx * dx + dy * dy);
      if (d >= r + 0.5) {
        line[x] = 0;
        continue;
      }
      double red, green, blue;
      // The angle comes as -180 to 180, so HsvToRgb is given negative hues for the lower half.
      // Saturation is full one pixel inside the rim, and the minimum holds it at 1 from there
      // outwards. The side must be more than 2 pixels for r - 1 to be positive; paintEvent asks
      // for at least 8.
      HsvToRgb(std::atan2(-dy, dx) * DegreesPerRadian, std::min(1.0, d / (r - 1)), DiscValue, red,
               green, blue);
      // Coverage falls from 1 at half a pixel inside the rim to 0 at half a pixel outside; exactly
      // on the rim it is 0.5.
      const double alpha = std::clamp(r + 0.5 - d, 0.0, 1.0);
      line[x] = qRgba(Channel(red), Channel(green), Channel(blue), Channel(alpha));
    }
  }
  return disc;
}

void TColorWheel::Follow(QPointF point, Qt::KeyboardModifiers modifiers) {
  const QPointF c = Centre();
  const double dx = point.x() - c.x(), dy = point.y() - c.y();
  const double d = std::sqrt(dx * dx + dy * dy);
  double sat = std::min(100.0, d / Radius() * 100);
  // At the centre the direction means nothing, so the hue stays instead of jumping about.
  double hue = d < 0.5 ? fHue : std::atan2(-dy, dx) * DegreesPerRadian;
  // The keys are read anew on each event, so a hold can start or stop in mid-drag, and it returns
  // to the press's value, not the latest one.
  if (modifiers & Qt::ShiftModifier) hue = fDragHue;
  if (modifiers & Qt::ControlModifier) sat = fDragSat;
  // Rounding comes after the holds, so a held hue of 12.4 also becomes 12.
  hue = std::nearbyint(hue);
  sat = std::nearbyint(sat);
  // A negative hue (also -0 from rounding) gets 360 added, and 360 becomes 0.
  if (hue <= 0) hue += 360;
  if (hue >= 360) hue -= 360;
  // Exact comparison works since both new values are whole. A fractional value from a setter
  // differs from them, so even a press on the puck can fire OnChange.
  if (hue == fHue && sat == fSat) return;
  fHue = hue;
  fSat = sat;
  update();
  if (OnChange) OnChange();
}

void TColorWheel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  fDragging = true;
  // Stored before Follow moves the puck, or the holds would keep the clicked values instead of the
  // earlier ones.
  fDragHue = fHue;
  fDragSat = fSat;
  if (OnBeginDrag) OnBeginDrag();
  Follow(event->position(), event->modifiers());
}

// Qt sends the second press here instead of to mousePressEvent, so it begins no drag and its
// release finds none to end.
void TColorWheel::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first press and release of the double click have begun and ended a drag already.
  if (event->button() == Qt::LeftButton && isEnabled() && OnReset) OnReset();
}

void TColorWheel::mouseMoveEvent(QMouseEvent* event) {
  if (fDragging) Follow(event->position(), event->modifiers());
}

void TColorWheel::mouseReleaseEvent(QMouseEvent*) {
  if (!fDragging) return;
  // Cleared before the callback, which therefore sees Dragging() as false.
  fDragging = false;
  if (OnEndDrag) OnEndDrag();
}

void TColorWheel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setOpacity(AbsoluteOpacity(this) * (isEnabled() ? 1 : DisabledOpacity));
  const double radius = Radius();
  // The scale of the device painted on (a window's backing store or an image), not the widget's.
  const qreal scale = painter.paintEngine()->paintDevice()->devicePixelRatioF();
  // One image pixel per device pixel keeps the disc sharp: radius 90 at scale 1.5 gives a side of
  // 270.
  const int pixels = std::max(MinDiscPixels, int(std::nearbyint(2 * radius * scale)));
  if (fDisc.isNull() || fDiscPixels != pixels) {
    fDisc = MakeDisc(pixels);
    fDiscPixels = pixels;
  }
  const QPointF c = Centre();
  const QRectF square(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
  painter.drawImage(square, fDisc);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  painter.drawEllipse(square);

  const QPointF puck = PuckPosition(fHue, fSat);
  // Below this the line would be under half a unit long at radius 90 and hidden by the puck.
  if (fSat > MinSatForLine) {
    painter.setPen(QPen(QColor::fromRgba(Shadow), LineShadowWidth));
    painter.drawLine(c, puck);
    painter.setPen(QPen(QColor::fromRgba(LineColor), LineWidth));
    painter.drawLine(c, puck);
  }
  double red, green, blue;
  WheelColor(fHue, fSat, red, green, blue);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(Channel(red), Channel(green), Channel(blue)));
  painter.drawEllipse(puck, PuckRadius, PuckRadius);
  painter.setBrush(Qt::NoBrush);
  // The wider shadow ring goes under the white one and shows (3.4 - 1.8) / 2 = 0.8 on either side.
  painter.setPen(QPen(QColor::fromRgba(Shadow), PuckShadowWidth));
  painter.drawEllipse(puck, PuckRadius, PuckRadius);
  painter.setPen(QPen(QColor::fromRgba(PuckOutline), PuckOutlineWidth));
  painter.drawEllipse(puck, PuckRadius, PuckRadius);
}
