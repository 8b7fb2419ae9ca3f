/*
 * Paints a single line of text by hand: SetText stores the string and asks for a repaint, and
 * paintEvent cuts it to the width of the moment, so Text still returns it whole.
 */
#include "library/LineLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/ControlOpacity.h"
#include "core/TextMeasure.h"

TLineLabel::TLineLabel(float fontSize, quint32 color, QWidget* parent)
    : QWidget(parent), fColor(color) {
  if (fontSize > 0) setFont(DefaultFont(fontSize));
  setFocusPolicy(Qt::NoFocus);
}

void TLineLabel::SetText(const QString& text) {
  if (text == fText) return;
  fText = text;
  update();
}

void TLineLabel::paintEvent(QPaintEvent*) {
  if (fText.isEmpty()) return;
  QPainter painter(this);
  painter.setOpacity(AbsoluteOpacity(this));
  painter.setFont(font());
  painter.setPen(QColor::fromRgba(fColor));
  // Measured with the font the painter uses, or the cut would miss the edge.
  const QString shown = QFontMetricsF(font(), this).elidedText(fText, Qt::ElideRight, width());
  painter.drawText(rect(), int(Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}
