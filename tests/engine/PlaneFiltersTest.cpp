#include "engine/PlaneFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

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
  const int r = std::max(1, int(std::ceil(3 * sigma)));
  std::vector<float> k(size_t(2 * r + 1));
  float sum = 0;
  for (int j = -r; j <= r; ++j)
    sum += k[size_t(j + r)] = float(std::exp(-double(j * j) / (2 * sigma * sigma)));
  for (float& v : k)
    v /= sum;
  const auto at = [](const TPlane& p, int w, int h, int x, int y) {
    return p[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
  };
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

TEST(Blur, KernelRadiusAndCopy) {
  TPlane impulse(size_t(21) * 21, 0);
  impulse[10 * 21 + 10] = 100;
  TPlane out;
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
  TPlane scene(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      scene[size_t(y) * w + x] = float(x * 0.3 + (std::hypot(x - 200, y - 60) < 30 ? 150 : 0));
  // An enlargement half a reduced cell off shows here as 7.5 and 3.6 levels at sigma 6 and 14.
  const struct { double sigma, limit; } cases[] = {{6, 1.5}, {14, 2}, {40, 3}};
  for (const auto& c : cases) {
    BlurLarge(scene, large, w, h, c.sigma);
    Blur(scene, plain, w, h, c.sigma);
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
      EXPECT_NEAR(out[size_t(y) * w + x], level, 3.5) << x << "," << y;  // the step stays a step
      noiseIn += std::abs(src[size_t(y) * w + x] - level);
      noiseOut += std::abs(out[size_t(y) * w + x] - level);
    }
  EXPECT_LT(noiseOut, noiseIn / 2);
}

}  // namespace
