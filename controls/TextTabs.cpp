/*
 * Divides the strip evenly among its texts, draws them and underlines the active one. Tab gives
 * the rectangle of an index and ItemAt the index for an x, both from the same division. A press
 * only reaches OnPick in the base class; the underline moves when SetIndex is called.
 */
#include "controls/TextTabs.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int Height = 38;
constexpr quint32 StripColor = 0xFF2A2A2A;
constexpr quint32 HoverText = 0xFFC8C8C8;
constexpr float FontSize = 13;
constexpr double TextRaise = 1;
constexpr double UnderlineTop = 2.5;
constexpr double UnderlineBottom = 0.5;

}  // namespace

TTextTabs::TTextTabs(QWidget* parent) : TPickControl(parent) {
  resize(width(), Height);
  setFixedHeight(Height);
}

void TTextTabs::SetTexts(const QStringList& texts) {
  fTexts = texts;
  ForgetHoverBeyond(int(fTexts.size()));
  update();
}

void TTextTabs::SetIndex(int index) {
  if (index == fIndex) return;
  fIndex = index;
  update();
}

// Needs at least one text, because the count is the divisor; paintEvent calls it only for existing
// tabs.
QRectF TTextTabs::Tab(int index) const {
  const double n = double(fTexts.size());
  const double left = width() * index / n, right = width() * (index + 1) / n;
  return QRectF(left, 0, right - left, height());
}

int TTextTabs::ItemAt(QPointF point) const {
  const int n = int(fTexts.size());
  // Without texts the clamp below would have an upper bound under its lower one.
  if (n == 0) return -1;
  // With 3 tabs at width 300, x 199 gives 1.99 and so tab 1, while x 300 gives 3 and is clamped to
  // 2.
  return std::clamp(int(std::trunc(point.x() / width() * n)), 0, n - 1);
}

void TTextTabs::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  painter.fillRect(rect(), QColor::fromRgba(StripColor));
  painter.setPen(QPen(QColor::fromRgba(ColorBorder), 1));
  painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
  painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  for (int i = 0; i < int(fTexts.size()); ++i) {
    const quint32 color = i == fIndex ? ColorBrand : i == Hover() ? HoverText : ColorTextDim;
    // The whole text box moves up by one pixel, so the centred text sits slightly above the
    // middle.
    DrawTextLine(painter, Tab(i).translated(0, -TextRaise), fTexts[i], FontSize, color,
                 Qt::AlignCenter);
  }
  // Neither SetIndex nor SetTexts checks the index, so it may lie outside the texts; then no tab
  // is underlined.
  if (fIndex >= 0 && fIndex < int(fTexts.size())) {
    const QRectF tab = Tab(fIndex);
    // At height 38 the underline covers y 35.5 to 37.5.
    painter.fillRect(
        QRectF(tab.left(), height() - UnderlineTop, tab.width(), UnderlineTop - UnderlineBottom),
        QColor::fromRgba(ColorAccent));
  }
}
