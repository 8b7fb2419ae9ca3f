/*
 * Lays out, flags and paints chips that wrap into rows. SetItems computes the rectangles once;
 * painting, hit testing and the bar's height then all read them. Items, flags and rectangles are
 * parallel lists, so they must keep the same length and order. The selection changes only through
 * the two setters, each of which asks for a repaint.
 */
#include "controls/ChipBar.h"

#include <QPainter>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"

namespace {

constexpr float LayoutWidth = 276;
constexpr float ChipHeight = 26;
constexpr float ChipGap = 4;
constexpr float GlyphChipWidth = 36;
constexpr float TextPad = 24;
constexpr float FontSize = 11;
constexpr float Radius = 3;
constexpr float GlyphInsetX = 8;
constexpr float GlyphInsetY = 3;

}  // namespace

TChipBar::TChipBar(QWidget* parent) : TPickControl(parent) {
  resize(int(LayoutWidth), int(ChipHeight));
  setFixedHeight(int(ChipHeight));
}

std::vector<QRectF> TChipBar::LayoutChips(const std::vector<TChipItem>& items) {
  std::vector<QRectF> rects;
  float x = 0, y = 0;
  for (const TChipItem& item : items) {
    const float width =
        item.Text.isEmpty() ? GlyphChipWidth : MeasureTextWidth(item.Text, FontSize) + TextPad;
    // The test on x keeps a chip wider than the row from leaving an empty row above it. Glyph
    // chips step by 36 + 4 = 40, so the seventh ends at 240 + 36 = 276 and still fits, while the
    // eighth starts a row at y = 30.
    if (x > 0 && x + width > LayoutWidth) {
      x = 0;
      y += ChipHeight + ChipGap;
    }
    rects.emplace_back(x, y, width, ChipHeight);
    x += width + ChipGap;
  }
  return rects;
}

void TChipBar::SetItems(std::vector<TChipItem> items) {
  fItems = std::move(items);
  // Flags belong to positions, not to chips: after a reorder the flag stays at its index.
  fSelected.resize(fItems.size(), false);
  fRects = LayoutChips(fItems);
  // A shorter list may have left the hovered index past its end.
  ForgetHoverBeyond(int(fItems.size()));
  // An empty bar keeps the height of one row; two rows give 30 + 26 = 56.
  setFixedHeight(int(fRects.empty() ? ChipHeight : fRects.back().bottom()));
  update();
}

void TChipBar::SetSelected(int index, bool selected) {
  if (index < 0 || index >= int(fSelected.size()) || fSelected[size_t(index)] == selected) return;
  fSelected[size_t(index)] = selected;
  update();
}

void TChipBar::SelectOnly(int index) {
  for (size_t i = 0; i < fSelected.size(); ++i)
    fSelected[i] = int(i) == index;
  update();
}

bool TChipBar::IsSelected(int index) const {
  return index >= 0 && index < int(fSelected.size()) && fSelected[size_t(index)];
}

int TChipBar::ItemAt(QPointF point) const {
  for (size_t i = 0; i < fRects.size(); ++i)
    if (Holds(fRects[i], point)) return int(i);
  return -1;
}

QString TChipBar::HintOf(int index) const {
  return fItems[size_t(index)].Hint;
}

void TChipBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  for (size_t i = 0; i < fItems.size(); ++i) {
    const bool selected = fSelected[i];
    // Selection wins over hover, so a selected chip looks the same under the pointer.
    const quint32 fill = selected            ? ColorAccentDim
                         : int(i) == Hover() ? ColorControlHi
                                             : ColorControl;
    const QRectF& rect = fRects[i];
    painter.setBrush(QColor::fromRgba(fill));
    painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
    // The half-unit inset centres the 1-wide border on pixel centres and keeps it inside the chip:
    // a height of 26 is stroked at 0.5 and 25.5.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), Radius, Radius);
    const quint32 content = selected ? ColorBrand : ColorText;
    const TChipItem& item = fItems[i];
    // For a glyph chip the insets of 8 and 3 on each side cut 36 x 26 down to a square of 20 x 20.
    if (!item.Text.isEmpty())
      DrawTextLine(painter, rect, item.Text, FontSize, content, Qt::AlignCenter);
    else
      DrawGeometryGlyph(painter,
                        rect.adjusted(GlyphInsetX, GlyphInsetY, -GlyphInsetX, -GlyphInsetY),
                        item.Glyph, content, 1);
  }
}
