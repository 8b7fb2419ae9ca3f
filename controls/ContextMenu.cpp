#include "controls/ContextMenu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"

namespace {

constexpr float TextPad = 32;
constexpr float EdgeGap = 2;
constexpr float HoverRadius = 3;

}  // namespace

TContextMenu::TContextMenu() = default;

void TContextMenu::Open(QWidget* parent, std::vector<TContextMenuItem> items, QPointF point,
                        TPick onPick) {
  Close();
  fItems = std::move(items);
  fOnPick = std::move(onPick);
  fHover = -1;
  float height = 2 * Margin, width = MinWidth;
  for (const TContextMenuItem& item : fItems) {
    height += RowHeightOf(item);
    if (!item.Separator)
      width = std::max(width, MeasureTextWidth(item.Text, PopupFontSize) + TextPad);
  }
  const QSizeF parentSize = Attach(parent);
  qreal x = point.x(), y = point.y();
  if (x + width > parentSize.width()) x = parentSize.width() - width - EdgeGap;
  if (y + height > parentSize.height()) y = point.y() - height;
  ShowAt(QRectF(std::max<qreal>(0, x), std::max<qreal>(0, y), width, height));
}

int TContextMenu::RowAt(float y) const {
  float top = Margin;
  for (size_t i = 0; i < fItems.size(); ++i) {
    const float bottom = top + RowHeightOf(fItems[i]);
    if (y >= top && y < bottom) return fItems[i].Separator ? -1 : int(i);
    top = bottom;
  }
  return -1;
}

void TContextMenu::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int row = RowAt(float(event->position().y()));
  if (row < 0 || !fItems[size_t(row)].Enabled) return;
  const TPick pick = fOnPick;
  const QString key = fItems[size_t(row)].Key;
  Close();
  // The callback may open this menu again or free its owner: nothing touches the menu after.
  if (pick) pick(key);
}

void TContextMenu::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TContextMenu::mouseMoveEvent(QMouseEvent* event) {
  const float x = float(event->position().x());
  const int hover = x < 0 || x > PopupWidth() ? -1 : RowAt(float(event->position().y()));
  if (hover == fHover) return;
  fHover = hover;
  update();
}

void TContextMenu::leaveEvent(QEvent*) {
  if (fHover < 0) return;
  fHover = -1;
  update();
}

void TContextMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  PaintBackground(painter);
  float top = Margin;
  for (size_t i = 0; i < fItems.size(); ++i) {
    const TContextMenuItem& item = fItems[i];
    const QRectF row(QPointF(Margin, top), QPointF(PopupWidth() - Margin, top + RowHeightOf(item)));
    top = float(row.bottom());
    if (item.Separator) {
      painter.setPen(QPen(QColor::fromRgba(ColorControlHi), 1));
      painter.drawLine(QPointF(row.left() + 4, row.top() + 4.5),
                       QPointF(row.right() - 4, row.top() + 4.5));
      continue;
    }
    if (int(i) == fHover && item.Enabled) {
      QPainterPath path;
      path.addRoundedRect(row, HoverRadius, HoverRadius);
      painter.fillPath(path, QColor::fromRgba(ColorControl));
    }
    DrawTextLine(painter,
                 QRectF(QPointF(row.left() + 12, row.top()), row.bottomRight() - QPointF(4, 0)),
                 item.Text, PopupFontSize, item.Enabled ? ColorText : ColorTextDim);
  }
  PaintBorder(painter);
}
