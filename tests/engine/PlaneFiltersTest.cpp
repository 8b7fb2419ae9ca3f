/*
 * Compares the blur and bilateral filters with slow versions written out pixel by pixel, and
 * checks the huge-page advice given for large blocks. The references repeat the filters' float
 * arithmetic, because most of those comparisons ask for exact equality rather than closeness.
 * ExpectBothPaths runs a filter once with the vector kernels and once with the plain loops through
 * a global switch, which it turns back on afterwards. Further tests cover properties such as
 * kernel reach, flat planes and preserved steps.
 */
#include "engine/PlaneFilters.h"

#include "engine/PlaneRows.h"
#include "engine/PlaneRowsAvx2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// The seed fixes the values, so a failure can be repeated. A scale above 255 gives differences
// larger than the bilateral range table's last level.
TPlane RandomPlane(int w, int h, unsigned seed, float scale = 255) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(0, scale);
  TPlane p(size_t(w) * h);
  for (float& v : p)
    v = value(rng);
  return p;
}

// The Gaussian written out pixel by pixel on one thread.
TPlane ReferenceBlur(const TPlane& src, int w, int h, double sigma) {
  // The kernel reaches three sigma, rounded up, and at least one pixel: sigma 0.3 gives 1, 1.0
  // gives 3 and 2.7 gives 9.
  const int r = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<float> k(size_t(2 * r + 1));
  // Summed in float from -r to r. Another order or precision could change the last bits of the
  // weights and break the exact comparisons.
  float sum = 0;
  for (int j = -r; j <= r; ++j)
    sum += k[size_t(j + r)] = float(std::exp(-double(j * j) / (2 * sigma * sigma)));
  for (float& v : k)
    v /= sum;
  // Coordinates outside the plane read the nearest edge pixel, so x = -2 reads column 0.
  const auto at = [](const TPlane& p, int w, int h, int x, int y) {
    return p[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
  };
  // The horizontal pass fills temp completely before the vertical pass reads it, since each output
  // row needs rows above and below.
  TPlane temp(src.size()), out(src.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float s = 0;
      for (int j = -r; j <= r; ++j)
        s += at(src, w, h, x + j, y) * k[size_t(j + r)];
      temp[size_t(y) * w + x] = s;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float s = 0;
      for (int j = -r; j <= r; ++j)
        s += at(temp, w, h, x, y + j) * k[size_t(j + r)];
      out[size_t(y) * w + x] = s;
    }
  return out;
}

// BlurLarge written out: block means, the plain reference blur, bilinear enlargement.
TPlane ReferenceBlurLarge(const TPlane& src, int w, int h, double sigma) {
  // The reduction factor is 2 for sigma 6 and 4 for sigma 14, which leaves sigmas of 3 and 3.5 on
  // the reduced plane. Sigma must be at least 3 here, or the factor would be 0 and the next line
  // would divide by it.
  const int f = int(std::floor(sigma / 3));
  // Rounded up so that a partial block at the edge gets its own cell: width 45 with factor 2 gives
  // 23 cells.
  const int rw = (w + f - 1) / f, rh = (h + f - 1) / f;
  TPlane reduced(size_t(rw) * rh);
  for (int ry = 0; ry < rh; ++ry)
    for (int rx = 0; rx < rw; ++rx) {
      float sum = 0;
      for (int dy = 0; dy < f; ++dy)
        for (int dx = 0; dx < f; ++dx)
          sum += src[size_t(std::min(ry * f + dy, h - 1)) * w + std::min(rx * f + dx, w - 1)];
      // Dividing by the full block area is right at the edges too, because the clamped reads above
      // repeat edge pixels to fill the block.
      reduced[size_t(ry) * rw + rx] = sum / (float(f) * float(f));
    }
  const TPlane b = ReferenceBlur(reduced, rw, rh, sigma / f);
  // Maps a pixel centre to the two reduced cells around it and returns the weight of the second.
  // With f = 4, pixel 2 lies at 2.5 / 4 - 0.5 = 0.125, between cells 0 and 1 with weight 0.125.
  // Pixel 0 lies at -0.375, where both cells clamp to 0.
  const auto tap = [f](int i, int size, int& a, int& c) {
    const float v = (float(i) + 0.5f) / float(f) - 0.5f;
    const int i0 = int(std::floor(v));
    a = std::clamp(i0, 0, size - 1), c = std::clamp(i0 + 1, 0, size - 1);
    return v - float(i0);
  };
  TPlane out(src.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int xa, xb, ya, yb;
      const float wx = tap(x, rw, xa, xb), wy = tap(y, rh, ya, yb);
      const float top = b[size_t(ya) * rw + xa] * (1 - wx) + b[size_t(ya) * rw + xb] * wx;
      const float bottom = b[size_t(yb) * rw + xa] * (1 - wx) + b[size_t(yb) * rw + xb] * wx;
      out[size_t(y) * w + x] = top * (1 - wy) + bottom * wy;
    }
  return out;
}

// The bilateral filter pixel by pixel.
TPlane ReferenceBilateral(const TPlane& src, int w, int h, int r, double rangeSigma) {
  // The spatial sigma follows from the radius: 1.4 for radius 2 and 2.0 for radius 3.
  const double ss = 0.6 * r + 0.2;
  TPlane out(src.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float c = src[size_t(y) * w + x];
      float sumW = 0, sumWV = 0;
      for (int j = -r; j <= r; ++j)
        for (int k = -r; k <= r; ++k) {
          const float v =
              src[size_t(std::clamp(y + j, 0, h - 1)) * w + std::clamp(x + k, 0, w - 1)];
          // The difference is rounded to a whole level and capped at 255 before it is weighted, so
          // a difference of 280 weighs the same as 255.
          const int t = int(std::min(255.0f, std::nearbyint(std::abs(v - c))));
          const float weight = float(std::exp(-double(j * j + k * k) / (2 * ss * ss))) *
                               float(std::exp(-double(t) * t / (2 * rangeSigma * rangeSigma)));
          sumW += weight;
          sumWV += weight * v;
        }
      // The sum of weights can't be 0, because the centre pixel always adds a weight of 1.
      out[size_t(y) * w + x] = sumWV / sumW;
    }
  return out;
}

// Runs filter with the vector kernels and with the plain loops alone.
template <typename TFilter>
void ExpectBothPaths(const TPlane& expected, const TFilter& filter, const char* what) {
  // The check inside does not abort the loop on a mismatch, so both paths are reported and the
  // switch is restored for later tests.
  for (const bool vector : {true, false}) {
    SetPlaneRowsAvx2(vector);
    EXPECT_EQ(filter(), expected) << what << (vector ? " (vector kernels)" : " (plain loops)");
  }
  SetPlaneRowsAvx2(true);
}

// Returns the distance of the farthest non-zero value from the centre, looking along the centre
// row only.
int SupportRadius(const TPlane& p, int w, int centre) {
  int radius = 0;
  for (int x = 0; x < w; ++x)
    if (p[size_t(centre) * w + x] != 0) radius = std::max(radius, std::abs(x - centre));
  return radius;
}

TEST(Blur, MatchesThePlainReference) {
  for (double sigma : {0.3, 1.0, 2.7}) {
    const TPlane src = RandomPlane(37, 23, 7);
    TPlane out;
    Blur(src, out, 37, 23, sigma);
    EXPECT_EQ(out, ReferenceBlur(src, 37, 23, sigma)) << sigma;
  }
}

// Widths around the kernels' groups of 8 and 32 values, both paths against the references, and
// a destination that is the source.
TEST(PlaneFilters, BothPathsGiveTheReferenceValues) {
  using TFilter = void (*)(const TPlane&, TPlane&, int, int, double);
  using TReference = TPlane (*)(const TPlane&, int, int, double);
  // Fixes the radius, so that the bilateral filter fits the signature the blurs share and can
  // stand in the same table.
  const auto bilateral2 = [](const TPlane& s, TPlane& d, int w, int h, double rs) {
    Bilateral(s, d, w, h, 2, rs);
  };
  const auto bilateral3 = [](const TPlane& s, TPlane& d, int w, int h, double rs) {
    Bilateral(s, d, w, h, 3, rs);
  };
  const struct {
    const char* Name;
    TFilter Filter;
    TReference Reference;
    double Value;  // sigma, or the range sigma
  } cases[] = {
      {"Blur", Blur, ReferenceBlur, 1},
      {"Blur", Blur, ReferenceBlur, 2.1},
      {"BlurLarge", BlurLarge, ReferenceBlurLarge, 6},
      {"BlurLarge", BlurLarge, ReferenceBlurLarge, 14},
      {"Bilateral 2", bilateral2,
       [](const TPlane& s, int w, int h, double rs) { return ReferenceBilateral(s, w, h, 2, rs); },
       19},
      {"Bilateral 3", bilateral3,
       [](const TPlane& s, int w, int h, double rs) { return ReferenceBilateral(s, w, h, 3, rs); },
       19},
  };
  // Width 1 makes every horizontal neighbour a clamped read. Width 45 is one group of 32, one of 8
  // and 5 left over; 83 is two of each and 3 left over.
  for (const int w : {1, 7, 8, 31, 45, 83}) {
    const int h = 19;
    const TPlane src = RandomPlane(w, h, unsigned(w), 300);
    SCOPED_TRACE(w);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.Value);
      ExpectBothPaths(
          c.Reference(src, w, h, c.Value),
          [&] {
            // Copied afresh on each run, because the filter writes over its own source.
            TPlane out = src;
            c.Filter(out, out, w, h, c.Value);
            return out;
          },
          c.Name);
    }
  }
}

TEST(Blur, KernelRadiusAndCopy) {
  TPlane impulse(size_t(21) * 21, 0);
  // A single bright pixel spreads exactly as far as the kernel reaches, so its support shows the
  // radius.
  impulse[10 * 21 + 10] = 100;
  TPlane out;
  // Below sigma 0.3 the plane is expected to come back unchanged; at 0.3 the blur starts with
  // radius 1.
  Blur(impulse, out, 21, 21, 0.29);
  EXPECT_EQ(out, impulse);
  Blur(impulse, out, 21, 21, 0.3);
  EXPECT_EQ(SupportRadius(out, 21, 10), 1);
  Blur(impulse, out, 21, 21, 1);
  EXPECT_EQ(SupportRadius(out, 21, 10), 3);
}

TEST(PlaneFilters, ConstantStaysConstantAndTinyPlanesWork) {
  const TPlane flat(size_t(40) * 30, 77.5f);
  TPlane out;
  Blur(flat, out, 40, 30, 2);
  for (float v : out)
    EXPECT_NEAR(v, 77.5f, 1e-3);
  BlurLarge(flat, out, 40, 30, 20);
  for (float v : out)
    EXPECT_NEAR(v, 77.5f, 1e-3);
  Bilateral(flat, out, 40, 30, 3, 19);
  for (float v : out)
    EXPECT_NEAR(v, 77.5f, 1e-3);
  const TPlane one{42};
  // Covers both a sigma small enough for the plain blur and one that takes the reduced path, on a
  // plane with a single pixel.
  for (double sigma : {1.0, 9.0}) {
    BlurLarge(one, out, 1, 1, sigma);
    EXPECT_NEAR(out[0], 42, 1e-4);
  }
  Bilateral(one, out, 1, 1, 2, 19);
  EXPECT_FLOAT_EQ(out[0], 42);
}

TEST(BlurLarge, SmallSigmaIsThePlainBlurAndWideOnesApproximateIt) {
  const TPlane src = RandomPlane(50, 40, 3);
  TPlane large, plain;
  BlurLarge(src, large, 50, 40, 5.9);
  Blur(src, plain, 50, 40, 5.9);
  EXPECT_EQ(large, plain);

  // A smooth scene with a bright bump off centre: the reduced blur must stay close to the true
  // Gaussian everywhere, which also shows that the enlargement is not shifted.
  const int w = 301, h = 203;
  // The scene is a ramp from 0 to 90 with a disc of radius 30 that adds 150.
  TPlane scene(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      scene[size_t(y) * w + x] = float(x * 0.3 + (std::hypot(x - 200, y - 60) < 30 ? 150 : 0));
  // An enlargement half a reduced cell off shows here as 7.5 and 3.6 levels at sigma 6 and 14.
  const struct { double sigma, limit; } cases[] = {{6, 1.5}, {14, 2}, {40, 3}};
  for (const auto& c : cases) {
    BlurLarge(scene, large, w, h, c.sigma);
    Blur(scene, plain, w, h, c.sigma);
    // The worst pixel is taken, not the mean, so that an error confined to the disc's border can't
    // be averaged away.
    double worst = 0;
    for (size_t i = 0; i < scene.size(); ++i)
      worst = std::max(worst, double(std::abs(large[i] - plain[i])));
    EXPECT_LT(worst, c.limit) << c.sigma;  // levels, of a scene spanning 240
  }
}

TEST(Bilateral, KeepsStepsAndSmoothsNoise) {
  const int w = 40, h = 20;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> noise(-3, 3);
  TPlane src(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      src[size_t(y) * w + x] = float((x < 20 ? 50 : 130) + noise(rng));
  TPlane out;
  Bilateral(src, out, w, h, 2, 19);
  double noiseIn = 0, noiseOut = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float level = x < 20 ? 50 : 130;
      // With range sigma 19, a neighbour across the step of 80 weighs about exp(-6400 / 722) =
      // 0.00014, so the sides hardly mix. The tolerance is just above the noise of 3.
      EXPECT_NEAR(out[size_t(y) * w + x], level, 3.5) << x << "," << y;  // the step stays a step
      noiseIn += std::abs(src[size_t(y) * w + x] - level);
      noiseOut += std::abs(out[size_t(y) * w + x] - level);
    }
  EXPECT_LT(noiseOut, noiseIn / 2);
}

}  // namespace

namespace {

// Whether the mapping that holds address is advised as huge pages ("hg" among its VmFlags).
bool AdvisedHuge(const void* address) {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream range(line);
    // Only the header line of a mapping starts with two hex addresses joined by a dash. The
    // property lines that follow belong to the last header read, which is why inside is kept
    // between lines.
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      inside = start <= a && a < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      // The added space lets the flag match as a whole word even at the end of the line.
      return (line + " ").find(" hg ") != std::string::npos;
    }
  }
  ADD_FAILURE() << "no mapping holds " << address;
  return false;
}

}  // namespace

// A block another allocator made is advised on its whole huge pages alone, its bytes kept; a block
// of a few megabytes is left as it is.
TEST(PlaneMemory, AdviceCoversTheWholeHugePagesInsideABlock) {
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
    GTEST_SKIP() << "the system has no huge pages";
  constexpr std::size_t huge = std::size_t(2) << 20, bytes = 10 * huge;
  // Two spare huge pages leave room for moving the start up to a boundary and 24 bytes past it.
  auto* block = static_cast<unsigned char*>(std::malloc(bytes + 2 * huge));
  ASSERT_NE(block, nullptr);
  // Starts a few bytes past a huge-page boundary, so the advice must leave a partial page at
  // either end.
  unsigned char* data = block + (huge - reinterpret_cast<std::uintptr_t>(block) % huge) % huge + 24;
  // One byte in each 4096 is marked, with values that wrap after 255, to show later that the
  // advice kept the contents.
  for (std::size_t i = 0; i < bytes; i += 4096)
    data[i] = static_cast<unsigned char>(i / 4096);
  AdviseHugePages(data, bytes);
  // With B the boundary below data and H a huge page, data is B + 24 and the whole huge pages run
  // from B + H to B + 10H. The third address is B + 9H - 1, inside them; the last is B + 10H + 23,
  // in the partial tail.
  EXPECT_FALSE(AdvisedHuge(data));
  EXPECT_TRUE(AdvisedHuge(data + huge));
  EXPECT_TRUE(AdvisedHuge(data + bytes - huge - 25));
  EXPECT_FALSE(AdvisedHuge(data + bytes - 1));
  for (std::size_t i = 0; i < bytes; i += 4096)
    ASSERT_EQ(data[i], static_cast<unsigned char>(i / 4096)) << i;
  std::free(block);

  auto* small = static_cast<unsigned char*>(std::malloc(3 * huge));
  AdviseHugePages(small, 3 * huge);
  EXPECT_FALSE(AdvisedHuge(small + huge));
  std::free(small);
}

// Rows made a row at a time from a ring give the whole blur's rows, in order, after a jump and
// going back.
TEST(Blur, RowsFromTheRingAreTheBlursRows) {
  const int w = 29, h = 23;
  const TPlane src = RandomPlane(w, h, 17);
  TPlane whole;
  Blur(src, whole, w, h, 1.7);
  const TGaussianBlur blur(1.7);
  const TRowSource source = PlaneRowSource(src, w);
  TGaussianBlur::TRing ring(blur, source, w, h);
  std::vector<float> row(w);
  // By the reference's rule sigma 1.7 reaches 6 rows each way. Going from row 4 to 21 therefore
  // leaves no source row in common, while 5 to 4 steps back by one.
  for (const int y : {0, 1, 2, 3, 9, 10, 22, 5, 4, 21, 22}) {
    ring.Row(y, row.data());
    EXPECT_TRUE(std::equal(row.begin(), row.end(), whole.begin() + size_t(y) * w)) << y;
  }
}
