/*
 * Keeps a list of texts, sizes the widget to fit them and maps a pointer's y back to a row.
 * Drawing and hit testing use the same pitch, so a row answers where it is painted. Presses and
 * hover come from the base class, and paintEvent reads the hover back through Hover().
 */
#include "controls/RowList.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int Width = 276;
constexpr float RowPitch = 26;
constexpr float RowHeight = 24;
constexpr float Radius = 3;
constexpr float TextLeft = 10;
constexpr float FontSize = 12;

QRectF TextBox(const QRectF& row) {
  return QRectF(row.left() + TextLeft, row.top(), row.width() - 2 * TextLeft, RowHeight);
}

void PaintFrame(QPainter& painter, const QRectF& rect, quint32 fill) {
  // A fill of 0 means outline only; the empty list relies on it.
  painter.setBrush(fill ? QBrush(QColor::fromRgba(fill)) : QBrush(Qt::NoBrush));
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  // The half-pixel inset centres the 1 wide pen inside the rectangle, so the border does not spill
  // over its edges.
  painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
}

}  // namespace

TRowList::TRowList(QWidget* parent) : TPickControl(parent) {
  resize(Width, int(RowPitch));
  setFixedHeight(int(RowPitch));
}

void TRowList::SetItems(const QStringList& items, int selected, const QString& emptyText) {
  fItems = items;
  fSelected = selected;
  fEmptyText = emptyText;
  // Has to follow the assignment to fItems, since the hover is checked against the new count.
  ForgetHoverBeyond(int(fItems.size()));
  // Counting at least one row leaves room for the empty text: 0 rows give 26, 4 rows give 104.
  setFixedHeight(int(std::max<qsizetype>(1, fItems.size()) * RowPitch));
  update();
}

int TRowList::ItemAt(QPointF point) const {
  // Only y counts. At y 51 the quotient is 1.96, so row 1 is hit, although its frame ends at 50.
  const int row = int(std::trunc(point.y() / RowPitch));
  return row >= 0 && row < fItems.size() ? row : -1;
}

void TRowList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  if (fItems.isEmpty()) {
    const QRectF rect(0, 0, width(), RowHeight);
    PaintFrame(painter, rect, 0);
    DrawTextLine(painter, TextBox(rect), fEmptyText, FontSize, ColorTextDim);
    return;
  }
  for (int i = 0; i < fItems.size(); ++i) {
    const QRectF rect(0, RowPitch * i, width(), RowHeight);
    const bool selected = i == fSelected;
    // The selected fill wins over the hover fill, so hovering the selected row does not change its
    // look.
    PaintFrame(painter, rect,
               selected       ? ColorAccentDim
               : i == Hover() ? ColorControlHi
                              : ColorControl);
    DrawTextLine(painter, TextBox(rect), fItems[i], FontSize, selected ? ColorBrand : ColorText);
  }
}
