/*
 * Paints a logo into the largest centred square of a rectangle. Shapes go on from back to front,
 * tile, body, opening, glow discs, rings, highlight and sparkle, so a later one covers what lies
 * under it and the order must stay. Sizes and positions are fractions of the square's side, which
 * lets one set of numbers serve any size. The helpers change the pen, brush and opacity of the
 * shared painter, and an outer save and restore gives the caller its state back.
 */
#include "app/BrandMark.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr quint32 TileTop = 0xFF2E2E2E;
constexpr quint32 TileBottom = 0xFF141414;
constexpr quint32 TileOutline = 0xFF444444;
constexpr quint32 BodyTop = 0xFF5A5A5A;
constexpr quint32 BodyBottom = 0xFF1A1A1A;
constexpr quint32 BodyOutline = 0xFF8A8A8A;
constexpr quint32 Opening = 0xFF0A0A0A;
constexpr quint32 GlowDark = 0xFF2A1406;
constexpr quint32 GlowMid = 0xFFC06412;
constexpr quint32 GlowLight = 0xFFFFD592;
constexpr quint32 Sparkle = 0x70FFFFFF;
// Must stay at 2 or more, because the glow loop divides by GlowSteps - 1.
constexpr int GlowSteps = 14;

QColor Argb(quint32 argb) {
  return QColor::fromRgba(argb);
}

// A top-to-bottom gradient over the rectangle.
QBrush VerticalGradient(const QRectF& rect, quint32 top, quint32 bottom) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
  gradient.setColorAt(0, Argb(top));
  gradient.setColorAt(1, Argb(bottom));
  return gradient;
}

void FillDisc(QPainter& painter, QPointF centre, qreal radius, quint32 argb) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Argb(argb));
  painter.drawEllipse(centre, radius, radius);
}

// Only sets the painter up; the caller draws the shape next. The opacity stays in force
// afterwards, so it has to go back to 1 before the next solid fill.
void Outline(QPainter& painter, quint32 argb, qreal width, qreal opacity) {
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Argb(argb), width));
  painter.setOpacity(opacity);
}

}  // namespace

quint32 Mix(quint32 from, quint32 to, double t) {
  quint32 mixed = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    // The clamp keeps a t outside 0 to 1 from spilling into the neighbouring channel. For example,
    // red from 0x2A (42) to 0xC0 (192) at t = 0.5 gives 117.
    const double channel = std::clamp(std::nearbyint(a + (b - a) * t), 0.0, 255.0);
    mixed |= quint32(channel) << shift;
  }
  return mixed;
}

void PaintBrandMark(QPainter& painter, const QRectF& rect) {
  const qreal s = std::min(rect.width(), rect.height());
  if (s <= 0) return;
  // Half of the spare length goes on each side: a 200 x 100 rectangle gives s = 100 and x0 = left
  // + 50.
  const qreal x0 = rect.left() + (rect.width() - s) / 2;
  const qreal y0 = rect.top() + (rect.height() - s) / 2;
  const auto at = [&](qreal a, qreal b) { return QPointF(x0 + a * s, y0 + b * s); };
  const QPointF centre = at(0.5, 0.5);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF tile(at(0.007, 0.007), at(0.993, 0.993));
  const qreal corner = 0.21 * s;
  painter.setPen(Qt::NoPen);
  painter.setBrush(VerticalGradient(tile, TileTop, TileBottom));
  painter.drawRoundedRect(tile, corner, corner);
  // Below a side of about 71 the fraction 0.014 * s would drop under 1, so the width is held at 1
  // to keep the outline visible in small sizes.
  Outline(painter, TileOutline, std::max<qreal>(1, 0.014 * s), 1);
  painter.drawRoundedRect(tile, corner, corner);

  const qreal bodyRadius = 0.385 * s;
  const QRectF body(centre.x() - bodyRadius, centre.y() - bodyRadius, 2 * bodyRadius,
                    2 * bodyRadius);
  painter.setPen(Qt::NoPen);
  painter.setBrush(VerticalGradient(body, BodyTop, BodyBottom));
  painter.drawEllipse(body);
  Outline(painter, BodyOutline, std::max<qreal>(1, 0.01 * s), 0.35);
  painter.drawEllipse(body);
  painter.setOpacity(1);

  FillDisc(painter, centre, 0.315 * s, Opening);

  // Each disc smaller, lighter and further towards the top left than the one below it.
  for (int i = 0; i < GlowSteps; ++i) {
    // t runs from 0 to exactly 1, and each half of it is stretched to a full blend. Step 6 (t =
    // 0.46) is 92% of the way to GlowMid, and step 7 (t = 0.54) is 8% past it. The radius shrinks
    // from 0.255 * s to about 0.046 * s.
    const double t = double(i) / (GlowSteps - 1);
    const quint32 color =
        t < 0.5 ? Mix(GlowDark, GlowMid, 2 * t) : Mix(GlowMid, GlowLight, 2 * (t - 0.5));
    const QPointF glowCentre(centre.x() - 0.085 * t * s, centre.y() - 0.085 * t * s);
    FillDisc(painter, glowCentre, 0.255 * (1 - 0.82 * t) * s, color);
  }

  Outline(painter, 0xFF000000, std::max<qreal>(1, 0.007 * s), 0.3);
  for (const qreal radius : {0.175, 0.105})
    painter.drawEllipse(centre, radius * s, radius * s);

  const QPointF highlight = at(0.4, 0.375);
  // The inner save confines the move and the turn to this one ellipse, which is drawn around the
  // origin so that it tilts about its own centre.
  painter.save();
  painter.translate(highlight);
  painter.rotate(-35);
  painter.setOpacity(0.7);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(0, 0), 0.075 * s, 0.04 * s);
  painter.restore();

  // The restore brought back the opacity of 0.3 set for the rings, so it is reset here and the
  // sparkle's own alpha alone decides how strongly it shows.
  painter.setOpacity(1);
  FillDisc(painter, at(0.585, 0.6), 0.02 * s, Sparkle);
  painter.restore();
}
