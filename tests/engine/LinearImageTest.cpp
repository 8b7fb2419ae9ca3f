/*
 * Tests two layers of 16-bit, three-channel images: creating and halving a single image, and
 * choosing among repeatedly halved levels. MakeImage builds sources from a formula, ShrinkByTwo
 * halves them, and At reads samples back for comparison with hand-worked numbers or with
 * ReferenceHalf. The pyramid tests mostly compare shared pointers instead of pixels, because a
 * level must be made once and then handed out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "engine/LinearImage.h"
#include "engine/LinearPyramid.h"

namespace {

// An image whose samples come from a function of (x, y, channel).
template <typename F>
std::shared_ptr<TLinearImage> MakeImage(int width, int height, F sample, int nativeWidth = 0,
                                        int nativeHeight = 0) {
  // Native sizes left at 0 give an image with Scale 1, so tests that do not care about scale can
  // omit them.
  auto image = TLinearImage::Create(width, height, nativeWidth, nativeHeight);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        image->Pixels()[(size_t(y) * width + x) * 3 + c] = sample(x, y, c);
  return image;
}

// Samples lie row by row without padding, three to a pixel. In an image 3 wide, channel 2 of pixel
// (1, 1) is sample (3 + 1) * 3 + 2 = 14. The size_t cast keeps the product from overflowing int.
quint16 At(const ILinearImage& image, int x, int y, int c) {
  return image->Pixels()[(size_t(y) * image->Width() + x) * 3 + c];
}

// The halving written out for one pixel at a time, as the reference for the row-parallel one.
quint16 ReferenceHalf(const ILinearImage& s, int x, int y, int c) {
  // An odd last column or row has no neighbour, so the clamp reads it twice: at width 3, x = 1
  // takes columns 2 and min(3, 2) = 2.
  const int x1 = std::min(2 * x + 1, s->Width() - 1), y1 = std::min(2 * y + 1, s->Height() - 1);
  // The samples are promoted to int, so four of 65535 add up without wrapping; the + 2 rounds
  // halves up before the shift.
  return quint16(
      (At(s, 2 * x, 2 * y, c) + At(s, x1, 2 * y, c) + At(s, 2 * x, y1, c) + At(s, x1, y1, c) + 2) >>
      2);
}

}  // namespace

TEST(LinearImageTest, SizesScaleAndBytes) {
  auto image = TLinearImage::Create(3, 2, 0, 0);
  // 3 x 2 pixels of 3 samples of 2 bytes each.
  EXPECT_EQ(36, image->Bytes());
  EXPECT_EQ(1.0, image->Scale());
  EXPECT_EQ(0.5, TLinearImage::Create(3, 2, 6, 4)->Scale());
  // A negative native width counts as not given, so the scale falls back to 1 instead of becoming
  // negative.
  EXPECT_EQ(1.0, TLinearImage::Create(3, 2, -5, 4)->Scale());
}

TEST(LinearImageTest, BadSizesRaiseBeforeAllocating) {
  EXPECT_THROW(TLinearImage::Create(-1, 10, 0, 0), EKelvoError);
  EXPECT_THROW(TLinearImage::Create(10, -1, 0, 0), EKelvoError);
  // Both sides are positive and so pass the sign check, but big * big * 3 is about 1.4e19, beyond
  // a signed 64-bit integer.
  const int big = std::numeric_limits<int>::max();
  EXPECT_THROW(TLinearImage::Create(big, big, 0, 0), EIntOverflow);
  // One sample is enough because the sizes must be refused before any pixel is touched; the
  // pointer is only there to be non-null.
  quint16 sample = 0;
  EXPECT_THROW(TLinearImage::CreateExternal(big, big, 0, 0, &sample, nullptr), EIntOverflow);
  EXPECT_THROW(TLinearImage::CreateExternal(-2, 2, 0, 0, &sample, nullptr), EKelvoError);
  EXPECT_THROW(TLinearImage::CreateExternal(2, 2, 0, 0, nullptr, nullptr), EKelvoError);
}

TEST(LinearImageTest, WrappedBufferLivesAsLongAsTheImageAndIsFreedByItsOwner) {
  std::vector<quint16> buffer(2 * 2 * 3, 7);
  bool ownerFreed = false;
  {
    // The owner is separate from the buffer, so its deleter records the moment of release without
    // freeing the samples.
    std::shared_ptr<void> owner(new int(0), [&](void* p) {
      ownerFreed = true;
      delete static_cast<int*>(p);
    });
    // The owner is moved in, leaving the image with the only reference. A copy kept here would
    // hold it alive past the reset below.
    ILinearImage image = TLinearImage::CreateExternal(2, 2, 4, 4, buffer.data(), std::move(owner));
    EXPECT_EQ(buffer.data(), image->Pixels());
    EXPECT_EQ(0.5, image->Scale());
    ILinearImage half = ShrinkByTwo(image);
    // The half is still alive at this point, so the check that follows also proves that it has
    // samples of its own and does not hold on to the wrapped buffer.
    image.reset();
    EXPECT_TRUE(ownerFreed);
    EXPECT_EQ(7, At(half, 0, 0, 2));
  }
  // The buffer itself was never freed by the image: it is still ours to use.
  EXPECT_EQ(7, buffer[11]);
}

TEST(LinearImageTest, ShrinkByTwoSmallCases) {
  // 1 x 1 stays itself.
  auto one = MakeImage(1, 1, [](int, int, int c) { return quint16(100 + c); });
  ILinearImage half = ShrinkByTwo(one);
  ASSERT_EQ(1, half->Width());
  ASSERT_EQ(1, half->Height());
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(100 + c, At(half, 0, 0, c));

  // A block of 1, 2, 3, 4 gives (10 + 2) >> 2 = 3; four full samples stay full.
  auto block = MakeImage(
      2, 2, [](int x, int y, int c) { return c == 0 ? quint16(1 + x + 2 * y) : quint16(65535); });
  half = ShrinkByTwo(block);
  EXPECT_EQ(3, At(half, 0, 0, 0));
  EXPECT_EQ(65535, At(half, 0, 0, 1));

  // 3 x 3 gives 2 x 2 whose right column and bottom row repeat the source's last ones.
  auto three = MakeImage(3, 3, [](int x, int y, int) { return quint16(1000 * y + 10 * x); });
  half = ShrinkByTwo(three);
  ASSERT_EQ(2, half->Width());
  ASSERT_EQ(2, half->Height());
  EXPECT_EQ((0 + 10 + 1000 + 1010 + 2) >> 2, At(half, 0, 0, 0));
  EXPECT_EQ(520, At(half, 1, 0, 0));       // column 2 twice: (2 * 20 + 2 * 1020 + 2) >> 2
  EXPECT_EQ(2000 + 5, At(half, 0, 1, 0));  // row 2 twice
  // The corner has neither a right nor a lower neighbour, so the sample 2020 is averaged with
  // itself four times.
  EXPECT_EQ(2020, At(half, 1, 1, 0));
}

TEST(LinearImageTest, ShrinkByTwoKeepsTheNativeSize) {
  auto image = TLinearImage::Create(300, 20, 600, 40);
  std::fill_n(image->Pixels(), 300 * 20 * 3, quint16(0));
  ILinearImage half = ShrinkByTwo(image);
  EXPECT_EQ(150, half->Width());
  EXPECT_EQ(600, half->NativeWidth());
  EXPECT_EQ(40, half->NativeHeight());
  // Scale is the current width over the native one, 150 / 600, which is why halving must carry the
  // native size along.
  EXPECT_EQ(0.25, half->Scale());
}

TEST(LinearImageTest, ParallelHalvingEqualsThePixelByPixelResult) {
  std::mt19937 random(42);
  // Odd by odd, even by even, and a single column, where the clamp applies to every pixel.
  for (auto [width, height] : {std::pair{641, 479}, std::pair{640, 480}, std::pair{1, 301}}) {
    auto image = MakeImage(width, height, [&](int, int, int) { return quint16(random()); });
    ILinearImage source = image;
    ILinearImage half = ShrinkByTwo(source);
    // Sizes round up: 641 x 479 becomes 321 x 240, and a width of 1 stays 1.
    ASSERT_EQ((width + 1) / 2, half->Width());
    ASSERT_EQ((height + 1) / 2, half->Height());
    // Counting gives one failure per size instead of one for each of up to several hundred
    // thousand samples.
    int mismatches = 0;
    for (int y = 0; y < half->Height(); ++y)
      for (int x = 0; x < half->Width(); ++x)
        for (int c = 0; c < 3; ++c)
          mismatches += At(half, x, y, c) != ReferenceHalf(source, x, y, c);
    EXPECT_EQ(0, mismatches) << width << " x " << height;
  }
}

TEST(LinearPyramidTest, PickLevelWorksOnTheNominalScale) {
  // The base has scale 0.5, so levels 1 and 2 have the nominal scales 0.25 and 0.125.
  auto base = TLinearImage::Create(3000, 2000, 6000, 4000);
  std::fill_n(base->Pixels(), 3000 * 2000 * 3, quint16(0));
  TLinearPyramid pyramid(base);
  // A level is used only if its scale is at least the zoom: 0.25 is too coarse for 0.3 but just
  // enough for 0.25. NaN falls back to the base.
  EXPECT_EQ(pyramid.Base(), pyramid.PickLevel(0.3));
  EXPECT_EQ(pyramid.Base(), pyramid.PickLevel(std::numeric_limits<double>::quiet_NaN()));
  ILinearImage level1 = pyramid.PickLevel(0.25);
  EXPECT_EQ(1500, level1->Width());
  EXPECT_EQ(1000, level1->Height());
  // Level 3 would be 0.0625, below 0.1, so the descent ends at level 2.
  ILinearImage level2 = pyramid.PickLevel(0.1);
  EXPECT_EQ(750, level2->Width());
  EXPECT_EQ(500, level2->Height());
  // Levels are made once and kept.
  EXPECT_EQ(level2, pyramid.PickLevel(0.1));
  EXPECT_EQ(level1, pyramid.PickLevel(0.2));
}

// The level that fits a side is the image halved while longer, and shared with the views drawn.
TEST(LinearPyramidTest, FittingIsTheImageHalvedWhileLongerAndSharesItsLevels) {
  // The largest sample is 300 * 97 + 119 * 31 + 2 = 32791, so nothing wraps in quint16.
  auto base = MakeImage(301, 120, [](int x, int y, int c) { return quint16(x * 97 + y * 31 + c); });
  TLinearPyramid pyramid(base);
  EXPECT_EQ(base, pyramid.Fitting(301));
  ILinearImage expected = base;
  // The sizes run 151 x 60, 76 x 30, 38 x 15. The expected images are halved apart from the
  // pyramid, so their samples are compared and not their pointers.
  for (int halvings = 1; halvings <= 3; ++halvings) {
    expected = ShrinkByTwo(expected);
    const ILinearImage fitting = pyramid.Fitting(std::max(expected->Width(), expected->Height()));
    ASSERT_EQ(fitting->Width(), expected->Width());
    ASSERT_EQ(fitting->Height(), expected->Height());
    EXPECT_TRUE(std::equal(fitting->Pixels(), fitting->Pixels() + 3 * qint64(fitting->Width()) *
                                                                      fitting->Height(),
                           expected->Pixels()));
  }
  // Both calls lead to level 1, and equal pointers show that they draw on the same stored levels.
  EXPECT_EQ(pyramid.Fitting(151), pyramid.PickLevel(0.5));
}

TEST(LinearPyramidTest, NeverDescendsPastASmallLevel) {
  auto base = MakeImage(40, 30, [](int, int, int) { return quint16(5); });
  TLinearPyramid pyramid(base);
  // The zoom alone would ask for many more halvings, but the descent stops at 20 x 15, and a still
  // smaller zoom returns that same level.
  ILinearImage level = pyramid.PickLevel(0.01);
  EXPECT_EQ(20, level->Width());
  EXPECT_EQ(15, level->Height());
  EXPECT_EQ(level, pyramid.PickLevel(0.0001));

  // Odd sizes: level 1 is 51 wide (its own Scale 0.505), but its nominal scale is exactly 0.5.
  auto odd = MakeImage(
      101, 101, [](int, int, int) { return quint16(5); }, 101, 101);
  TLinearPyramid oddPyramid(odd);
  EXPECT_EQ(51, oddPyramid.PickLevel(0.5)->Width());
  EXPECT_EQ(26, oddPyramid.PickLevel(0.25)->Width());
  // Half of level 1's own Scale would be 0.2525 and admit this zoom; the nominal 0.25 does not.
  EXPECT_EQ(51, oddPyramid.PickLevel(0.2512)->Width());
}
