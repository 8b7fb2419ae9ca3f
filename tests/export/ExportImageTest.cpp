/*
 * Checks that a new export bitmap is zero-filled with three channels of one or two bytes, and that
 * sizes which can't be held are refused.
 */
#include "export/ExportImage.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/LinearImage.h"

namespace {

TEST(ExportImage, NewBitmapIsBlackAndSizedByDepth) {
  const struct {
    int width, height, bits;
    qsizetype bytes;
  } cases[] = {{3, 2, 8, 18}, {3, 2, 16, 36}, {0, 5, 8, 0}, {5, 0, 16, 0}};
  for (const auto& c : cases) {
    const TExportBitmap b = NewExportBitmap(c.width, c.height, c.bits);
    EXPECT_EQ(b.Width, c.width);
    EXPECT_EQ(b.Height, c.height);
    EXPECT_EQ(b.Bits, c.bits);
    EXPECT_EQ(b.Pixels.size(), c.bytes);
    EXPECT_EQ(b.Pixels.count('\0'), c.bytes);
  }
}

TEST(ExportImage, SizesThatDoNotFitAreRefused) {
  // Even at one byte per channel, big * big * 3 is about 1.4e19, beyond a signed 64-bit size.
  constexpr int big = std::numeric_limits<int>::max();
  EXPECT_THROW(NewExportBitmap(big, big, 8), EIntOverflow);
  EXPECT_THROW(NewExportBitmap(big, big, 16), EIntOverflow);
  EXPECT_THROW(NewExportBitmap(-1, 2, 8), EArgumentError);
  // The product of two negative sides is positive, so the sides themselves must be checked.
  EXPECT_THROW(NewExportBitmap(-2, -2, 8), EArgumentError);
  EXPECT_THROW(NewExportBitmap(2, 2, 12), EArgumentError);
}

}  // namespace
