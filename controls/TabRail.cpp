/*
 * Draws a strip of equal icon cells and translates pointer positions into tabs. A press only
 * reports the tab through OnSelect; the highlight moves when SetTab is called in answer. TabAt and
 * CellRect are two directions of the same division of the width, so hit testing and painting
 * agree. The hover is kept apart from the active tab and affects just the icon colour and the tool
 * tip.
 */
#include "controls/TabRail.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "controls/DevelopIcons.h"
#include "core/ControlOpacity.h"
#include "core/Localizer.h"
#include "core/ThemeTokens.h"

namespace {

constexpr float IconHalf = 10;
constexpr float IconLift = 1;  // the icon sits one pixel above the middle
constexpr float UnderlineHeight = 2;

}  // namespace

TTabRail::TTabRail(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  resize(width(), DefaultHeight);
}

void TTabRail::SetTab(TDevelopTab tab) {
  if (tab == fTab) return;
  fTab = tab;
  update();
}

TDevelopTab TTabRail::TabAt(float x) const {
  // A width of at least 1 keeps the division below defined for a rail without width. At width 280,
  // x 79 gives 1.975 and so tab 1, while x 280 gives 7 and is clamped to 6.
  const float w = std::max(1, width());
  return TDevelopTab(
      int(std::clamp(std::trunc(x / w * DevelopTabCount), 0.0f, float(DevelopTabCount - 1))));
}

QRectF TTabRail::CellRect(int tab) const {
  const qreal w = width();
  const qreal left = w * tab / DevelopTabCount;
  // The width is the next cell's left minus this one's, so neighbours share an edge even when the
  // width does not divide evenly.
  return QRectF(left, 0, w * (tab + 1) / DevelopTabCount - left, height());
}

void TTabRail::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (OnSelect) OnSelect(this, TabAt(float(event->position().x())));
}

void TTabRail::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TTabRail::mouseMoveEvent(QMouseEvent* event) {
  const int tab = TabAt(float(event->position().x()));
  // Moves within one tab end here, without a new text lookup or repaint.
  if (tab == fHover) return;
  fHover = tab;
  setToolTip(Tr(QLatin1String(DevelopTabKeys[tab])));
  update();
}

void TTabRail::leaveEvent(QEvent*) {
  // The hint stays: it is the last tab's until the pointer reaches another one.
  fHover = -1;
  update();
}

void TTabRail::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  const qreal w = width(), h = height();
  painter.fillRect(rect(), QColor::fromRgba(RailBackground));
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  // The half-pixel offset lets a 1 wide line fill exactly one pixel row at the top, and likewise
  // at the bottom.
  painter.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
  painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
  for (int tab = 0; tab < DevelopTabCount; ++tab) {
    // The active colour is tested first, so hovering the active tab does not change its icon.
    const quint32 color = tab == fTab ? ColorBrand : tab == fHover ? RailHoverIcon : ColorTextDim;
    const qreal cx = CellRect(tab).center().x();
    // At height 38 the box runs from y 8 to 28, its middle one pixel above the rail's.
    const QRectF box(cx - IconHalf, h / 2 - IconHalf - IconLift, 2 * IconHalf, 2 * IconHalf);
    DrawDevelopTabIcon(painter, box, TDevelopTab(tab), color, 1);
  }
  const QRectF cell = CellRect(fTab);
  // At height 38 the underline covers y 35.5 to 37.5, painted last and so partly over the bottom
  // border line.
  painter.fillRect(QRectF(cell.left(), h - UnderlineHeight - 0.5, cell.width(), UnderlineHeight),
                   QColor::fromRgba(ColorAccent));
}
