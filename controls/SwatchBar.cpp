/*
 * Lays colour discs out in equal cells and draws each with its ring, outline, mark dot and
 * caption. Cell is the base of the geometry: DiscCentre takes its x from it and ItemAt tests
 * points against it, so a press anywhere in a cell counts, not just on the disc. Whether captions
 * show decides the height and the radius, and through the radius the disc's centre.
 */
#include "controls/SwatchBar.h"

#include <QPainter>
#include <algorithm>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int Width = 276;
constexpr int HeightWithCaptions = 54;
constexpr int HeightWithout = 34;
constexpr double RadiusWithCaptions = 13;
constexpr double RadiusWithout = 11;
constexpr double DiscTop = 5;
constexpr double RingGap = 3;
constexpr double SelectedRing = 2.4;
constexpr double HoverRing = 1.6;
constexpr quint32 DiscOutline = 0x80000000;
constexpr double MarkDiameter = 6;
constexpr double MarkRaise = 2;
constexpr double CaptionGap = 6;
constexpr double CaptionHeight = 16;
constexpr float CaptionFontSize = 11;

}  // namespace

TSwatchBar::TSwatchBar(QWidget* parent) : TPickControl(parent) {
  resize(Width, HeightWithCaptions);
  setFixedHeight(HeightWithCaptions);
}

void TSwatchBar::SetItems(std::vector<TSwatchItem> items, int selected) {
  fItems = std::move(items);
  fSelected = selected;
  ForgetHoverBeyond(int(fItems.size()));
  update();
}

void TSwatchBar::SetSelected(int selected) {
  fSelected = selected;
  update();
}

void TSwatchBar::SetShowCaptions(bool show) {
  fShowCaptions = show;
  setFixedHeight(show ? HeightWithCaptions : HeightWithout);
  update();
}

// Both edges come from the same formula, so one cell's right is the next one's left: at width 276
// with 5 items, cell 0 ends and cell 1 begins at 55.2. The count is raised to at least 1 to keep
// the division defined for an empty bar.
QRectF TSwatchBar::Cell(int index) const {
  const double n = std::max<double>(double(fItems.size()), 1);
  const double left = width() * index / n, right = width() * (index + 1) / n;
  return QRectF(left, 0, right - left, height());
}

double TSwatchBar::DiscRadius() const {
  return fShowCaptions ? RadiusWithCaptions : RadiusWithout;
}

QPointF TSwatchBar::DiscCentre(int index) const {
  // The disc's top stays at y 5 in both modes; the centre is at 18 with captions and at 16
  // without.
  return QPointF(Cell(index).center().x(), DiscRadius() + DiscTop);
}

int TSwatchBar::ItemAt(QPointF point) const {
  // Holds leaves out the right edge, so a point on a shared edge goes to the cell on its right.
  for (int i = 0; i < int(fItems.size()); ++i)
    if (Holds(Cell(i), point)) return i;
  return -1;
}

QString TSwatchBar::HintOf(int index) const {
  // The index is not checked here and must be an existing item; SetHover passes one that ItemAt
  // has just returned.
  return fItems[size_t(index)].Hint;
}

void TSwatchBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  const double r = DiscRadius();
  for (int i = 0; i < int(fItems.size()); ++i) {
    const TSwatchItem& item = fItems[size_t(i)];
    const QPointF centre = DiscCentre(i);
    const QRectF disc(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(item.Color));
    painter.drawEllipse(disc);
    // Without a brush the ring and the outline below are strokes only and leave the disc's colour
    // visible.
    painter.setBrush(Qt::NoBrush);
    // With radius 13 the ring has radius 16 and its top at y 2; the 2.4 wide pen reaches up to
    // 0.8, still inside the widget.
    const QRectF ring = disc.adjusted(-RingGap, -RingGap, RingGap, RingGap);
    if (i == fSelected) {
      painter.setPen(QPen(QColor::fromRgba(ColorAccent), SelectedRing));
      painter.drawEllipse(ring);
    } else if (i == Hover()) {
      painter.setPen(QPen(QColor::fromRgba(ColorTextDim), HoverRing));
      painter.drawEllipse(ring);
    }
    painter.setPen(QPen(QColor::fromRgba(DiscOutline), 1));
    painter.drawEllipse(disc);
    if (item.Marked) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgba(ColorAccent));
      // The dot sits at the upper right corner of the disc's bounding box. Its centre is at y 5 -
      // 2 = 3 with radius 3, so it just touches the widget's top.
      painter.drawEllipse(QPointF(disc.right(), disc.top() - MarkRaise), MarkDiameter / 2,
                          MarkDiameter / 2);
    }
    if (fShowCaptions && !item.Caption.isEmpty()) {
      const QRectF cell = Cell(i);
      // With captions the box runs from y 18 + 13 + 6 = 37 to 53, inside the height of 54.
      DrawTextLine(painter,
                   QRectF(cell.left(), centre.y() + r + CaptionGap, cell.width(), CaptionHeight),
                   item.Caption, CaptionFontSize, i == fSelected ? ColorText : ColorTextDim,
                   Qt::AlignCenter);
    }
  }
}
