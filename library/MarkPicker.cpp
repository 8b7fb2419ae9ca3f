/*
 * Lists either the mark colours or the review statuses in a popup, with fKind choosing the row
 * count, texts, icons and the meaning of a row. Open measures the texts, then sizes and places the
 * popup; a chosen row reaches the callback as an ordinal rather than a row number.
 */
#include "library/MarkPicker.h"

#include <QPainter>
#include <algorithm>

#include "core/ControlOpacity.h"
#include "core/Localizer.h"
#include "core/TextDraw.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "library/MarkDots.h"
#include "library/StatusIcons.h"

namespace {

constexpr float TextPad = 56;
constexpr float RowDotRadius = 7;

}  // namespace

TMarkPicker::TMarkPicker() = default;

int TMarkPicker::RowCount() const {
  return fKind == pkColor ? MarkColorPositions : ReviewStatusCount;
}

int TMarkPicker::RowValue(int row) const {
  // Colour row 0 is ordinal 1 and row 7 is mcNone; status rows equal their ordinals.
  return fKind == pkColor ? int(MarkColorAtPosition(row)) : row;
}

QString TMarkPicker::RowText(int row) const {
  if (fKind == pkColor)
    return Tr(QStringLiteral("marks.color.") +
              QLatin1String(MarkColorKeys[MarkColorAtPosition(row)]));
  return Tr(QStringLiteral("marks.status.") + QLatin1String(ReviewStatusKeys[row]));
}

void TMarkPicker::Open(QWidget* parent, TPickerKind kind, const QRectF& anchor, int current,
                       TPick onPick) {
  // Ends the earlier opening while its own callback is still stored; done later, it could drop the
  // new one.
  Close();
  fKind = kind;
  fCurrent = current;
  fOnPick = std::move(onPick);
  SetHover(-1);
  // The exact layout widths, not rounded up as the other popups measure.
  float widest = 0;
  for (int row = 0; row < RowCount(); ++row)
    widest = std::max(widest, LayoutTextWidth(RowText(row), PopupFontSize));
  const QSizeF size(widest + TextPad, RowCount() * RowHeight + 2 * Margin);
  const QSizeF parentSize = Attach(parent);
  ShowAt(QRectF(PlaceAtAnchor(anchor, size, parentSize), size));
}

void TMarkPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  PaintBackground(painter);
  for (int row = 0; row < RowCount(); ++row) {
    const QRectF rect = ListRow(row);
    // fCurrent is an ordinal, so the row is converted before comparing: 1 marks colour row 0 but
    // status row 1.
    PaintListRowMarks(painter, rect, row == Hover(), RowValue(row) == fCurrent);
    const QRectF icon = IconBox(rect);
    if (fKind == pkStatus)
      DrawStatusIcon(painter, icon, TReviewStatus(row), 1);
    else
      DrawMarkDot(painter, icon.center(), RowDotRadius, MarkColorAtPosition(row), 1);
    DrawTextLine(painter, TextBox(rect), RowText(row), PopupFontSize, ColorText);
  }
  PaintBorder(painter);
}
