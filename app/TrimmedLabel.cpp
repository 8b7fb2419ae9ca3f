/*
 * Replaces QLabel's painting: the full text stays stored, and each paint shortens it afresh to the
 * current contents width.
 */
#include "app/TrimmedLabel.h"

#include <QPainter>

TTrimmedLabel::TTrimmedLabel(QWidget* parent) : QLabel(parent) {
  setWordWrap(false);
}

void TTrimmedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(foregroundRole()));
  const QRect area = contentsRect();
  painter.drawText(area, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}
