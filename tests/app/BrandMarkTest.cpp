#include "app/BrandMark.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/support/WidgetKit.h"

namespace {

QImage Paint(int width, int height, const QRectF& rect) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor::fromRgba(Sentinel));
  QPainter painter(&image);
  PaintBrandMark(painter, rect);
  return image;
}

}  // namespace

TEST(BrandMark, MixMovesEachChannelAndRoundsToTheNearest) {
  EXPECT_EQ(Mix(0xFF2A1406, 0xFFC06412, 0), 0xFF2A1406u);
  EXPECT_EQ(Mix(0xFF2A1406, 0xFFC06412, 1), 0xFFC06412u);
  // 0x2A + 0.5 * (0xC0 - 0x2A) = 117, 0x14 + 40 = 60, 6 + 6 = 12.
  EXPECT_EQ(Mix(0xFF2A1406, 0xFFC06412, 0.5), 0xFF753C0Cu);
  EXPECT_EQ(Mix(0x00000000, 0xFFFFFFFF, 0.25), 0x40404040u);  // 63.75 rounds up
  EXPECT_EQ(Mix(0x00000000, 0x03030303, 0.5), 0x02020202u);   // 1.5 goes to the even 2
}

// Drawn into 200 x 100, the mark is the square of 100 from x 50: points of the mark in units of
// its side.
TEST(BrandMark, StaysSquareAndCentredAndShowsItsLayers) {
  const QImage image = Paint(200, 100, QRectF(0, 0, 200, 100));
  EXPECT_EQ(InkBounds(image), QRect(50, 0, 100, 100));
  const auto at = [](double a, double b) { return QPointF(50 + a * 100, b * 100); };
  EXPECT_ARGB(image, at(0.01, 0.01).x(), at(0.01, 0.01).y(), Sentinel);  // the rounded corner
  EXPECT_ARGB_TOL(image, at(0.06, 0.5).x(), at(0.06, 0.5).y(), 0xFF212121, 3);    // tile, halfway
  EXPECT_ARGB_TOL(image, at(0.5, 0.14).x(), at(0.5, 0.14).y(), 0xFF545454, 8);    // lens body top
  EXPECT_ARGB_TOL(image, at(0.8, 0.5).x(), at(0.8, 0.5).y(), 0xFF0A0A0A, 2);      // the opening
  EXPECT_ARGB_TOL(image, at(0.745, 0.5).x(), at(0.745, 0.5).y(), 0xFF2A1406, 3);  // outer glow
  EXPECT_ARGB_TOL(image, at(0.425, 0.45).x(), at(0.425, 0.45).y(), 0xFFFFD592, 24);  // glow tip
  EXPECT_TRUE(ColorNear(image, at(0.585, 0.6), 1, Over(0x70FFFFFF, 0xFFE0A050), 80));
}

TEST(BrandMark, DrawsNothingWithoutArea) {
  for (const QRectF& rect : {QRectF(10, 10, 0, 50), QRectF(10, 10, 50, 0), QRectF(10, 10, -5, 40)})
    EXPECT_TRUE(InkBounds(Paint(80, 80, rect)).isEmpty()) << rect.width() << " x " << rect.height();
}

TEST(BrandMark, FollowsTheRectanglesOrigin) {
  const QImage image = Paint(160, 200, QRectF(20, 30, 100, 140));
  EXPECT_EQ(InkBounds(image), QRect(20, 50, 100, 100));
}
