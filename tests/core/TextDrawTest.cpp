#include "core/TextDraw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/TextMeasure.h"

namespace {

// The columns of the image that hold any ink, as [first, last]; {-1, -1} for none.
std::pair<int, int> InkColumns(const QImage& image) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(x, y)) > 0) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

QImage Drawn(const QString& text, const QRectF& rect) {
  QImage image(300, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  DrawTextLine(painter, rect, text, 12, 0xFFE0E0E0);
  return image;
}

}  // namespace

TEST(TextDraw, TextThatDoesNotFitIsCutWithinItsRectangle) {
  const QString text = "A text far too long for the little box it is given";
  const auto [first, last] = InkColumns(Drawn(text, QRectF(20, 0, 60, 30)));
  EXPECT_GE(first, 20);
  EXPECT_LE(last, 80);
  EXPECT_GT(last, 60);  // cut at a character, the rest of the box used
}

TEST(TextDraw, FittingTextStartsAtTheLeadingEdge) {
  const auto [first, last] = InkColumns(Drawn("Rotate", QRectF(40, 0, 200, 30)));
  EXPECT_GE(first, 40);
  EXPECT_LE(first, 42);
  EXPECT_LE(last, 40 + int(MeasureTextWidth("Rotate", 12)));
}
