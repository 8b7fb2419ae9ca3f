/*
 * Draws one line of text, shortened to the rectangle's width, with the size overload building the
 * default font and passing on to the font overload.
 */
#include "core/TextDraw.h"

#include <QFontMetricsF>
#include <QPainter>

#include "core/TextMeasure.h"

void DrawTextLine(QPainter& painter, const QRectF& rect, const QString& text, float fontSize,
                  quint32 color, Qt::Alignment alignment) {
  DrawTextLine(painter, rect, text, DefaultFont(fontSize), color, alignment);
}

void DrawTextLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                  quint32 color, Qt::Alignment alignment) {
  if (text.isEmpty() || rect.width() <= 0) return;
  painter.save();
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(color));
  // Measured for the painter's own device, so the cut fits the resolution the text is drawn at.
  const QString shown =
      QFontMetricsF(font, painter.device()).elidedText(text, Qt::ElideRight, rect.width());
  painter.drawText(rect, int(alignment | Qt::TextSingleLine), shown);
  painter.restore();
}
