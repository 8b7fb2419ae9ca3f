/*
 * Draws a title bar button by hand from its glyph and its hot and pressed states. The setters and
 * the enter and leave events only store a state and request a repaint; paintEvent then joins the
 * real mouse state with the forced one, picks the colours and strokes the glyph. Forced and real
 * states are kept apart, so clearing one does not cancel the other.
 */
#include "app/CaptionButton.h"

#include <QPainter>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/ThemeTokens.h"

namespace {

constexpr quint32 GlyphOnRed = 0xFFFFFFFF;

}  // namespace

TCaptionButton::TCaptionButton(TCaptionGlyph glyph, QWidget* parent)
    : QAbstractButton(parent), fGlyph(glyph) {
  setFixedSize(ButtonWidth, ButtonHeight);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  // At rest no background is filled, so the widget must not claim to paint all its pixels.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TCaptionButton::SetGlyph(TCaptionGlyph glyph) {
  if (glyph == fGlyph) return;
  fGlyph = glyph;
  update();
}

void TCaptionButton::SetForcedHot(bool hot) {
  if (hot == fForcedHot) return;
  fForcedHot = hot;
  update();
}

void TCaptionButton::SetForcedPressed(bool pressed) {
  if (pressed == fForcedPressed) return;
  fForcedPressed = pressed;
  update();
}

// A thin line centred on a pixel's middle stays sharp, while one on a pixel border smears over
// two. At scale 1 the middle of the 40 high button, 20, becomes 20.5; at scale 1.5, 23 maps to
// device position 34.5 and comes back as 23.
double TCaptionButton::Snap(double v, double scale) {
  return (std::floor(v * scale) + 0.5) / scale;
}

void TCaptionButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  fHover = true;
  update();
}

void TCaptionButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  fHover = false;
  update();
}

void TCaptionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(AbsoluteOpacity(this));
  const double s = painter.device()->devicePixelRatioF();
  const bool hot = fHover || fForcedHot;
  const bool down = isDown() || fForcedPressed;
  const bool shown = hot || down;

  quint32 glyph = ColorText;
  quint32 back = ColorControl;
  // The close button has its background chosen even at rest, but its glyph turns white only when
  // that background is really painted.
  if (fGlyph == cgClose) {
    back = down ? ColorClosePressed : ColorCloseHot;
    if (shown) glyph = GlyphOnRed;
  } else if (down) {
    back = ColorControlHi;
  }
  if (shown) painter.fillRect(rect(), QColor::fromRgba(back));

  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgba(glyph), 1);
  pen.setCapStyle(Qt::SquareCap);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const double h = GlyphHalf;
  const double cx = Snap(width() / 2.0, s);
  const double cy = Snap(height() / 2.0, s);
  const auto line = [&painter](double x1, double y1, double x2, double y2) {
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  };
  switch (fGlyph) {
    case cgMinimize:
      line(cx - h, cy, cx + h, cy);
      break;
    case cgMaximize:
      painter.drawRect(QRectF(QPointF(cx - h, cy - h), QPointF(cx + h, cy + h)));
      break;
    // The front square is 2 shorter than the full glyph and sits at the lower left. Of the square
    // behind it only the parts that stick out at the top and right are stroked, so no line crosses
    // the front one.
    case cgRestore:
      painter.drawRect(QRectF(QPointF(cx - h, cy - h + 2), QPointF(cx + h - 2, cy + h)));
      line(cx - h + 2, cy - h + 2, cx - h + 2, cy - h);
      line(cx - h + 2, cy - h, cx + h, cy - h);
      line(cx + h, cy - h, cx + h, cy + h - 2);
      line(cx + h, cy + h - 2, cx + h - 2, cy + h - 2);
      break;
    case cgClose:
      line(cx - h, cy - h, cx + h, cy + h);
      line(cx - h, cy + h, cx + h, cy - h);
      break;
  }
}
