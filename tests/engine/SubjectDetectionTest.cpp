/*
 * Tests subject detection on painted scenes, then the steps it is built from on small inputs
 * worked out by hand. Scene paints an image from a function of position and adds repeatable noise,
 * and CoverageAt reads the resulting grid by fractions of the picture, so the checks don't depend
 * on the grid's size. The scenes cover one object, several objects, a hole, and pictures that must
 * be refused.
 */
#include "engine/SubjectDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "engine/SubjectSteps.h"

namespace {

struct TRgb {
  quint16 r, g, b;
};

// A linear image painted by a function of the pixel position, with a little sensor-like noise.
ILinearImage Scene(int w, int h, const std::function<TRgb(int, int)>& paint) {
  auto image = TLinearImage::Create(w, h, w, h);
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> noise(-300, 300);
  quint16* p = image->Pixels();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += 3) {
      const TRgb c = paint(x, y);
      // The sum is an int and is clamped before narrowing, since a value past either end would
      // otherwise wrap round to the opposite extreme.
      p[0] = quint16(std::clamp(c.r + noise(rng), 0, 65535));
      p[1] = quint16(std::clamp(c.g + noise(rng), 0, 65535));
      p[2] = quint16(std::clamp(c.b + noise(rng), 0, 65535));
    }
  return image;
}

constexpr TRgb Ground{9000, 12000, 9000};  // dull green
constexpr TRgb Object{40000, 8000, 6000};  // bright red

// Compares squares in integers, so pixels exactly on the radius count as inside.
bool InDisc(int x, int y, int cx, int cy, int r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Fractions must stay below 1: an fx of 1 would land on the first cell of the next row. On a 320 x
// 240 grid, 0.5 and 0.5 give row 120, column 160.
uchar CoverageAt(const TSubjectResult& r, double fx, double fy) {
  return uchar(r.Coverage[qsizetype(int(fy * r.H) * r.W + int(fx * r.W))]);
}

TEST(FindSubject, ABrightObjectOnAPlainGround) {
  const ILinearImage image =
      Scene(400, 300, [](int x, int y) { return InDisc(x, y, 200, 150, 60) ? Object : Ground; });
  TSubjectResult result;
  ASSERT_TRUE(FindSubject(image, result));
  EXPECT_EQ(result.W, 320);
  EXPECT_EQ(result.H, 240);
  ASSERT_EQ(result.Coverage.size(), 320 * 240);
  // The disc covers 11310 of 120000 pixels, about 0.094 of the picture.
  EXPECT_NEAR(result.Area, M_PI * 60 * 60 / (400 * 300), 0.01);
  EXPECT_EQ(CoverageAt(result, 0.5, 0.5), 255);
  EXPECT_EQ(CoverageAt(result, 0.05, 0.05), 0);
  EXPECT_EQ(CoverageAt(result, 0.5, 0.85), 0);
  // Soft values only in a band of two cells on each side of the border.
  for (int y = 0; y < result.H; ++y)
    for (int x = 0; x < result.W; ++x) {
      // Maps the cell's centre back to image pixels through the scale 320 / 400 = 0.8 and takes
      // the signed distance to the disc's border, negative inside. Cell (160, 120) maps to (200.6,
      // 150.6), so d is about -59.1.
      const double d = std::hypot((x + 0.5) / 0.8 - 200, (y + 0.5) / 0.8 - 150) - 60;
      const uchar c = uchar(result.Coverage[y * result.W + x]);
      if (d < -6) {
        EXPECT_EQ(c, 255) << x << "," << y;
      } else if (d > 6) {
        EXPECT_EQ(c, 0) << x << "," << y;
      }
    }
}

TEST(FindSubject, KeepsTwoLargeObjectsAndDropsASpeck) {
  const ILinearImage image = Scene(400, 300, [](int x, int y) {
    return InDisc(x, y, 130, 150, 45) || InDisc(x, y, 270, 150, 45) || InDisc(x, y, 350, 40, 6)
               ? Object
               : Ground;
  });
  // On the grid the speck has about 72 cells, against a limit of 320 * 240 / 150 = 512, while each
  // large disc has about 4070.
  TSubjectResult result;
  ASSERT_TRUE(FindSubject(image, result));
  EXPECT_EQ(CoverageAt(result, 130 / 400.0, 0.5), 255);
  EXPECT_EQ(CoverageAt(result, 270 / 400.0, 0.5), 255);
  EXPECT_EQ(CoverageAt(result, 350 / 400.0, 40 / 300.0), 0);  // below N / 150 cells
}

TEST(FindSubject, FillsAnEnclosedHole) {
  // The hole has the ground's colour, so only its being enclosed can make it part of the subject.
  const ILinearImage image = Scene(400, 300, [](int x, int y) {
    return InDisc(x, y, 200, 150, 80) && !InDisc(x, y, 200, 150, 25) ? Object : Ground;
  });
  TSubjectResult result;
  ASSERT_TRUE(FindSubject(image, result));
  EXPECT_EQ(CoverageAt(result, 0.5, 0.5), 255);
}

TEST(FindSubject, RefusesPicturesWithoutASubject) {
  TSubjectResult result;
  const auto refused = [&](const ILinearImage& image) {
    // A leftover value, so that a refusal passes only if the call also resets the result.
    result.W = 7;
    return !FindSubject(image, result) && result.W == 0 && result.H == 0 &&
           result.Coverage.isEmpty() && result.Area == 0;
  };
  EXPECT_TRUE(refused(nullptr));
  EXPECT_TRUE(refused(Scene(15, 400, [](int, int) { return Object; })));
  EXPECT_TRUE(refused(Scene(16, 16, [](int, int) { return Ground; })));
  EXPECT_TRUE(refused(Scene(300, 200, [](int, int) { return Ground; })));
  // Covering nearly the whole frame is no subject either.
  EXPECT_TRUE(refused(Scene(300, 200, [](int x, int y) {
    // The object spans 290 x 190 of 300 x 200 pixels, about 92 percent of the frame.
    return x > 4 && y > 4 && x < 295 && y < 195 ? Object : Ground;
  })));
}

TEST(SubjectSteps, GridFrameAndHistogram) {
  EXPECT_FLOAT_EQ(OtsuThreshold(TCells(50, 0.3f)), 33.0f / 64);
  TCells split(100, 0.1f);
  std::fill(split.begin() + 60, split.end(), 0.9f);
  const float t = OtsuThreshold(split);
  // The threshold may equal the upper level but not the lower one.
  EXPECT_GT(t, 0.1f);
  EXPECT_LE(t, 0.9f);

  TCells plane{1, 2, 3, 4, 5, 6};
  BoxBlur(plane, 3, 2, 0);
  EXPECT_EQ(plane, (TCells{1, 2, 3, 4, 5, 6}));
  BoxBlur(plane, 3, 2, 1);
  // The 3 x 3 window repeats the edge cells, so the corner's sum is 21 and its mean about 2.33.
  EXPECT_NEAR(plane[0], (1 + 1 + 2 + 4 + 4 + 5 + 1 + 1 + 2) / 9.0, 1e-5);

  const TClusters clusters{{0, 0, 0, 4, std::log(0.01f), 0, 0},
                           {0, 0, 0, 4, std::log(0.02f), 0, 0}};
  // Both shares, 0.01 and 0.02, are below 0.5, yet the clusters are kept rather than leaving none.
  // A limit of 0.015 drops only the first.
  EXPECT_EQ(DropSmall(clusters, 0.5).size(), 2u);
  EXPECT_EQ(DropSmall(clusters, 0.015).size(), 1u);
}

TEST(SubjectSteps, GatherAndClusters) {
  TLabPlanes lab{TCells(100), TCells(100), TCells(100)};
  for (int i = 0; i < 100; ++i)
    lab.L[size_t(i)] = float(i < 50 ? 20 : 80);
  TSelection all(100, true);
  // Each sample takes three floats, one from each plane.
  EXPECT_EQ(Gather(all, lab, 1000).size(), 300u);
  EXPECT_EQ(Gather(all, lab, 30).size(), 3u * 34);  // stride 3: between cap and 2 cap - 1 samples
  const TClusters two = MakeClusters(Gather(all, lab, 1000), 5);
  ASSERT_EQ(two.size(), 2u);  // identical samples leave the other centres empty
  // Identical samples have no spread, so sigma rests at its lower bound.
  EXPECT_FLOAT_EQ(two[0].Sigma, MinSigma);
  EXPECT_NEAR(std::exp(two[0].LogW), 0.5, 1e-6);
  EXPECT_LT(MinZ(two, 20, 0, 0), 1e-6f);
  EXPECT_EQ(MinZ({}, 0, 0, 0), std::numeric_limits<float>::max());
  EXPECT_GT(BestLogLik(two, 20, 0, 0), BestLogLik(two, 50, 0, 0));

  // The first seed is nearest to the mean in double precision: here the mean's lightness rounded
  // to single would make the second sample the nearer one, and the seeding order is the order of
  // the clusters.
  const std::vector<float> nearTie{25.169347763061523f, 0,    0, 82.4509048461914f, 0, 0,
                                   53.810123443603516f, 1000, 0};
  // The mean lightness, about 53.8101254, lies just below 53.8101263, the midpoint of the first
  // two samples, so the first is nearer. The distant third sample takes the middle place.
  const TClusters three = MakeClusters(nearTie, 3);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].L, nearTie[0]);
  EXPECT_EQ(three[2].L, nearTie[3]);
}

}  // namespace
