/*
 * Draws the row of mark colours and turns a left press on another dot into a new value. DotAt
 * finds the dot from the x position and MarkColorAtPosition turns it into a colour; painting uses
 * the same mapping, so drawing and clicking agree. SetValue is the silent way in for the owner,
 * whereas a press stores the colour before firing OnChange, so the handler can already read it
 * from Value.
 */
#include "library/MarkDots.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int Width = 208;
constexpr int Height = 26;
constexpr float Pitch = 26;
constexpr float DotRadius = 9;
constexpr float SelectionGrow = 3.5f;
constexpr float SelectionWidth = 2;
constexpr float HoverGrow = 3;
constexpr float HoverWidth = 1.5f;
constexpr float NoneWidth = 1.5f;
constexpr float SlashReach = 0.55f;

void Ring(QPainter& painter, QPointF centre, float radius, quint32 color, float width) {
  painter.setPen(QPen(QColor::fromRgba(color), width));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, radius, radius);
}

}  // namespace

TMarkColor MarkColorAtPosition(int position) {
  // Positions 0 to 6 give ordinals 1 to 7; position 7 and anything out of range give mcNone.
  return position >= 0 && position < MarkColorPositions - 1 ? TMarkColor(position + 1) : mcNone;
}

void DrawMarkDot(QPainter& painter, QPointF centre, float radius, TMarkColor color, float opacity) {
  const qreal saved = painter.opacity();
  // Multiplied, so a dot in a half-faded control fades with it; the caller's opacity is put back
  // at the end.
  painter.setOpacity(saved * opacity);
  if (color != mcNone) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(MarkColorValues[color]));
    painter.drawEllipse(centre, radius, radius);
  } else {
    painter.setPen(QPen(QColor::fromRgba(ColorTextDim), NoneWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path: at radius 9 the ring runs at 8 and its outer edge reaches
    // 8.75, within the size of a coloured disc.
    painter.drawEllipse(centre, radius - 1, radius - 1);
    const qreal reach = SlashReach * radius;
    painter.drawLine(centre + QPointF(-reach, reach), centre + QPointF(reach, -reach));
  }
  painter.setOpacity(saved);
}

TMarkDots::TMarkDots(QWidget* parent) : QWidget(parent) {
  resize(Width, Height);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

void TMarkDots::SetValue(TMarkColor value) {
  if (value == fValue) return;
  fValue = value;
  update();
}

void TMarkDots::SetColorName(TMarkColor color, const QString& name) {
  if (color < MarkColorCount) fNames[color] = name;
}

int TMarkDots::DotAt(float x) {
  // Tested before dividing, because -5 / 26 truncates to 0 and would count as the first dot.
  // Inside the row, 207 / 26 gives 7, the last.
  if (x < 0 || x >= Width) return -1;
  return int(std::trunc(x / Pitch));
}

QPointF TMarkDots::DotCentre(int dot, float height) {
  return QPointF(Pitch * dot + Pitch / 2, height / 2);
}

void TMarkDots::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int dot = DotAt(float(event->position().x()));
  if (dot < 0) return;
  const TMarkColor color = MarkColorAtPosition(dot);
  if (color == fValue) return;
  fValue = color;
  update();
  if (OnChange) OnChange();
}

void TMarkDots::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a quick pair as a double click instead of a press, so without
  // this it would be lost.
  mousePressEvent(event);
}

void TMarkDots::mouseMoveEvent(QMouseEvent* event) {
  SetHover(DotAt(float(event->position().x())));
}

void TMarkDots::leaveEvent(QEvent*) {
  fHover = -1;
  setToolTip(QString());
  update();
}

void TMarkDots::SetHover(int dot) {
  if (dot == fHover) return;
  fHover = dot;
  setToolTip(dot >= 0 ? fNames[MarkColorAtPosition(dot)] : QString());
  update();
}

void TMarkDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  for (int dot = 0; dot < MarkColorPositions; ++dot) {
    const QPointF centre = DotCentre(dot, float(height()));
    const TMarkColor color = MarkColorAtPosition(dot);
    DrawMarkDot(painter, centre, DotRadius, color, 1);
    if (color == fValue)
      Ring(painter, centre, DotRadius + SelectionGrow, ColorText, SelectionWidth);
    else if (dot == fHover)
      Ring(painter, centre, DotRadius + HoverGrow, ColorTextDim, HoverWidth);
  }
}
