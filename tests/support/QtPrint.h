/*
 * GoogleTest finds these PrintTo overloads through the argument's type, so they stand in the
 * global namespace beside the Qt types.
 */
#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

// Failure messages show texts as texts and geometry as numbers.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
// Prints {a|b} for two texts; an empty list and a list of one empty text both print {}.
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{' << list.join(QStringLiteral("|")).toStdString() << '}';
}
inline void PrintTo(const QSize& size, std::ostream* os) {
  *os << size.width() << " x " << size.height();
}
inline void PrintTo(const QRect& rect, std::ostream* os) {
  *os << '(' << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height()
      << ')';
}
inline void PrintTo(const QPointF& point, std::ostream* os) {
  *os << '(' << point.x() << ", " << point.y() << ')';
}
