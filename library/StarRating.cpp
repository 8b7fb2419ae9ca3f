/*
 * Draws five-pointed stars and runs a row of five as a rating control. Mouse positions become star
 * numbers through StarAt; moves change only the hover state and the hint, while presses change the
 * value and report it. Painting lets the hovered star stand in for the value, so a preview never
 * alters the stored rating.
 */
#include "library/StarRating.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ControlOpacity.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int Width = 110;
constexpr int Height = 22;
constexpr int StarCount = 5;
constexpr float Pitch = 22;
constexpr float OuterRadius = 9;
constexpr float OutlineWidth = 1.2f;

}  // namespace

void DrawStar(QPainter& painter, QPointF centre, float outerRadius, bool filled,
              quint32 filledColor, quint32 outlineColor, float opacity) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, starting at -90 degrees, which is the top; even ones lie on
    // the outer radius, odd ones on the inner, so an outer radius of 9 gives an inner one of 4.
    const double angle = i * std::numbers::pi / 5 - std::numbers::pi / 2;
    const double radius = i % 2 == 0 ? outerRadius : 4.0 * outerRadius / 9;
    const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    if (i == 0)
      path.moveTo(point);
    else
      path.lineTo(point);
  }
  path.closeSubpath();
  const qreal saved = painter.opacity();
  // Multiplied with the painter's opacity, so a faded control fades its stars too. Only the
  // opacity is put back at the end; the brush or pen stays changed.
  painter.setOpacity(saved * opacity);
  if (filled) {
    painter.setBrush(QColor::fromRgba(filledColor));
    painter.fillPath(path, painter.brush());
  } else {
    painter.setPen(QPen(QColor::fromRgba(outlineColor), OutlineWidth, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.strokePath(path, painter.pen());
  }
  painter.setOpacity(saved);
}

TStarRating::TStarRating(QWidget* parent) : QWidget(parent) {
  resize(Width, Height);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

void TStarRating::SetValue(int value) {
  value = std::clamp(value, 0, StarCount);
  if (value == fValue) return;
  fValue = value;
  update();
}

int TStarRating::StarAt(float x) {
  if (x < 0 || x >= Width) return 0;
  // An x of 30 gives trunc(30 / 22) + 1 = star 2.
  return std::clamp(int(std::trunc(x / Pitch)) + 1, 1, StarCount);
}

QPointF TStarRating::StarCentre(int star, float height) {
  return QPointF(Pitch * (star - 1) + Pitch / 2, height / 2);
}

void TStarRating::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int star = StarAt(float(event->position().x()));
  if (star == 0) return;
  fValue = star == fValue ? 0 : star;
  update();
  // Called after the value is stored, so the handler reads the new rating.
  if (OnChange) OnChange();
}

void TStarRating::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends the second press of a double click here. It counts as its own click, so a double
  // click on star 3 of an unrated control sets 3 and then 0.
  mousePressEvent(event);
}

void TStarRating::mouseMoveEvent(QMouseEvent* event) {
  const int star = StarAt(float(event->position().x()));
  if (star == fHover) return;
  fHover = star;
  fHint = star > 0 ? QStringLiteral("%1/%2").arg(star).arg(StarCount) : QString();
  update();
}

void TStarRating::leaveEvent(QEvent*) {
  fHover = 0;
  update();
}

void TStarRating::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  const int shown = fHover > 0 ? fHover : fValue;
  const quint32 fill = fHover > 0 && fHover != fValue ? ColorAccentHover : ColorAccent;
  for (int star = 1; star <= StarCount; ++star)
    DrawStar(painter, StarCentre(star, float(height())), OuterRadius, star <= shown, fill,
             ColorControlHi, 1);
}
