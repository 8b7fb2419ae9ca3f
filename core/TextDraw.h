#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <Qt>

class QPainter;

// Draws the text on one line in the default font at that size and colour (ARGB), aligned in the
// rectangle (leading and centred vertically unless told otherwise); a text that does not fit is
// cut at a character with "…". Leaves the painter's pen and font as they were.
void DrawTextLine(QPainter& painter, const QRectF& rect, const QString& text, float fontSize,
                  quint32 color, Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter);
// The same in the given font.
void DrawTextLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                  quint32 color, Qt::Alignment alignment = Qt::AlignLeading | Qt::AlignVCenter);
