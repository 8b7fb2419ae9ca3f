/*
 * Builds, places and paints a popup menu of commands and separator lines. Open replaces the
 * previous menu: it takes the items and the callback, measures them, attaches to the parent and
 * chooses a place there. RowAt and paintEvent each walk the rows from the top margin by
 * RowHeightOf, so both walks must stay alike, or a point would give another row than the one drawn
 * under it.
 */
#include "controls/ContextMenu.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "core/ControlOpacity.h"
#include "core/Localizer.h"
#include "core/TextDraw.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"

namespace {

constexpr float TextPad = 32;
constexpr float EdgeGap = 2;
constexpr float HoverRadius = 3;

}  // namespace

std::vector<TContextMenuItem> FilmstripMenuItems(bool hasEdits) {
  // The same six entries come back either way; hasEdits changes only the flag passed with revert,
  // so the rows keep their places.
  return {
      TContextMenuItem::Command(QStringLiteral("revert"), Tr("filmstrip.menu.revert"), hasEdits),
      TContextMenuItem::Line(),
      TContextMenuItem::Command(QStringLiteral("rotateLeft"), Tr("develop.geo.rotateLeft"), true),
      TContextMenuItem::Command(QStringLiteral("rotateRight"), Tr("develop.geo.rotateRight"), true),
      TContextMenuItem::Line(),
      TContextMenuItem::Command(QStringLiteral("delete"), Tr("filmstrip.menu.delete"), true)};
}

TContextMenu::TContextMenu() = default;

void TContextMenu::Open(QWidget* parent, std::vector<TContextMenuItem> items, QPointF point,
                        TPick onPick) {
  // Comes before the items and callback are replaced, so the old menu closes with its own state.
  Close();
  fItems = std::move(items);
  fOnPick = std::move(onPick);
  // A hovered index from the previous items would highlight an unrelated row.
  SetHover(-1);
  float height = 2 * Margin, width = MinWidth;
  for (const TContextMenuItem& item : fItems) {
    height += RowHeightOf(item);
    if (!item.Separator)
      width = std::max(width, MeasureTextWidth(item.Text, PopupFontSize) + TextPad);
  }
  const QSizeF parentSize = Attach(parent);
  qreal x = point.x(), y = point.y();
  // Too far right, the menu slides left: 180 wide at x = 300 in a parent of 400 it moves to 218.
  // Too low, it flips above the point instead: 120 high at y = 250 in a parent of 300 it starts at
  // 130.
  if (x + width > parentSize.width()) x = parentSize.width() - width - EdgeGap;
  if (y + height > parentSize.height()) y = point.y() - height;
  // The clamp to 0 keeps the top left corner in view when the menu is larger than the space it was
  // moved into.
  ShowAt(QRectF(std::max<qreal>(0, x), std::max<qreal>(0, y), width, height));
}

int TContextMenu::RowAt(float y) const {
  float top = Margin;
  for (size_t i = 0; i < fItems.size(); ++i) {
    const float bottom = top + RowHeightOf(fItems[i]);
    // A shared edge belongs to the lower row. Separators count as no row, but disabled commands
    // still return their index, so callers have to check Enabled.
    if (y >= top && y < bottom) return fItems[i].Separator ? -1 : int(i);
    top = bottom;
  }
  return -1;
}

void TContextMenu::leaveEvent(QEvent*) {
  SetHover(-1);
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
    // Advanced before the separator branch continues, or the rows after a separator would be drawn
    // over it.
    top = float(row.bottom());
    if (item.Separator) {
      painter.setPen(QPen(QColor::fromRgba(ColorControlHi), 1));
      painter.drawLine(QPointF(row.left() + 4, row.top() + 4.5),
                       QPointF(row.right() - 4, row.top() + 4.5));
      continue;
    }
    // Disabled rows can be hovered but get no highlight.
    if (int(i) == Hover() && item.Enabled) {
      QPainterPath path;
      path.addRoundedRect(row, HoverRadius, HoverRadius);
      painter.fillPath(path, QColor::fromRgba(ColorControl));
    }
    DrawTextLine(painter,
                 QRectF(QPointF(row.left() + 12, row.top()), row.bottomRight() - QPointF(4, 0)),
                 item.Text, PopupFontSize, item.Enabled ? ColorText : ColorTextDim);
  }
  // Drawn last so that no row's highlight covers the border.
  PaintBorder(painter);
}
