/*
 * Opens a popup list of keyed rows and paints it. Open stores the rows and the callback, derives
 * the size from the texts and shows the popup at the anchor. Painting then walks the same rows,
 * which therefore stay unchanged while the popup is up.
 */
#include "controls/ListPicker.h"

#include <QPainter>
#include <algorithm>

#include "controls/DevelopIcons.h"
#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "photodata/MarkTypes.h"

namespace {

constexpr float TextPad = 56;

}  // namespace

TListPicker::TListPicker() = default;

void TListPicker::Open(QWidget* parent, std::vector<TListPickerItem> items,
                       const QString& currentKey, const QRectF& anchor, TPick onPick) {
  // The earlier opening has to end before its rows and callback are replaced.
  Close();
  fItems = std::move(items);
  fCurrentKey = currentKey;
  fOnPick = std::move(onPick);
  SetHover(-1);
  // The widest need wins: an anchor of 120 and a longest text of 90 give 90 + 56 = 146.
  float width = float(anchor.width());
  for (const TListPickerItem& item : fItems)
    width = std::max(width, MeasureTextWidth(item.Text, PopupFontSize) + TextPad);
  const QSizeF size(width, RowCount() * RowHeight + 2 * Margin);
  const QSizeF parentSize = Attach(parent);
  ShowAt(QRectF(PlaceAtAnchor(anchor, size, parentSize), size));
}

void TListPicker::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  PaintBackground(painter);
  for (int row = 0; row < RowCount(); ++row) {
    const TListPickerItem& item = fItems[size_t(row)];
    const QRectF rect = ListRow(row);
    // Keys are compared, not row numbers, so rows sharing the current key are all marked.
    PaintListRowMarks(painter, rect, row == Hover(), item.Key == fCurrentKey);
    const QRectF icon = IconBox(rect);
    if (item.IsMask)
      DrawDevelopTabIcon(painter, icon, dtMasks, MarkColorValues[mcAzure], 1);
    else
      DrawPhotoTargetIcon(painter, icon);
    DrawTextLine(painter, TextBox(rect), item.Text, PopupFontSize, ColorText);
  }
  PaintBorder(painter);
}
