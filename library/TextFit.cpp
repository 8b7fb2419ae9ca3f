#include "library/TextFit.h"

#include <algorithm>

#include "core/TextMeasure.h"

namespace {

const QString Ellipsis = QStringLiteral("…");

// A cut never splits a surrogate pair: it keeps a lone first character whole.
qsizetype WholeCharacters(const QString& text, qsizetype length) {
  if (length < text.size() && text.at(length - 1).isHighSurrogate()) length += length == 1 ? 1 : -1;
  return length;
}

}  // namespace

QString FitTextLine(const QString& text, float width, float fontSize) {
  if (width <= 0 || LayoutTextWidth(text, fontSize) <= width) return text;
  // Widths grow with the length of a beginning, so the longest fitting one is found by halving
  // instead of measuring every length from the whole text down.
  qsizetype low = 1, high = text.size() - 1;
  while (low < high) {
    const qsizetype middle = (low + high + 1) / 2;
    if (LayoutTextWidth(text.left(middle) + Ellipsis, fontSize) <= width)
      low = middle;
    else
      high = middle - 1;
  }
  return text.left(WholeCharacters(text, std::max<qsizetype>(low, 1))) + Ellipsis;
}
