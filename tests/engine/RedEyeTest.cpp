#include "engine/RedEye.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// A dark grey image with red pixels where wanted.
class TImage {
 public:
  TImage(int w, int h) : fImage(TLinearImage::Create(w, h, w * 4, h * 4)) {
    std::fill(fImage->Pixels(), fImage->Pixels() + size_t(w) * size_t(h) * 3, quint16(3000));
  }
  void Set(int x, int y, quint16 r, quint16 g, quint16 b) {
    quint16* p = fImage->Pixels() + (size_t(y) * size_t(fImage->Width()) + size_t(x)) * 3;
    p[0] = r, p[1] = g, p[2] = b;
  }
  void Block(int x0, int y0, int w, int h, quint16 r = 30000, quint16 g = 5000) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        Set(x, y, r, g, g);
  }
  ILinearImage Image() const { return fImage; }

 private:
  std::shared_ptr<TLinearImage> fImage;
};

}  // namespace

TEST(RedEye, JsonWriter) {
  struct TCase {
    TRedEyeSpots Spots;
    const char* Json;
  };
  const TCase cases[] = {
      {{}, ""},
      {{{0.41, 0.37, 0.012, 1}, {0.52, 0.36, 0.015, 0.8}},
       R"([{"x":0.41,"y":0.37,"r":0.012},{"x":0.52,"y":0.36,"r":0.015,"a":0.8}])"},
      {{{0.5, 0.5, 0.02, 0.9999995}}, R"([{"x":0.5,"y":0.5,"r":0.02}])"},
      {{{0.123456, -0.000001, 0.2, 0}}, R"([{"x":0.12346,"y":0,"r":0.2,"a":0}])"},
      // Numbers that are not finite are written as their defaults, never as NaN or Infinity.
      {{{NAN, INFINITY, -INFINITY, NAN}}, R"([{"x":0.5,"y":0.5,"r":0.012}])"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(RedEyeToJson(c.Spots), QString(c.Json));
}

TEST(RedEye, JsonReader) {
  struct TCase {
    const char* Json;
    size_t Count;
    TRedEyeSpot First;
  };
  const TCase cases[] = {
      {"", 0, {}},
      {"not json", 0, {}},
      {R"({"x":0.1})", 0, {}},
      {R"([{}])", 1, {0.5, 0.5, 0.012, 1}},
      {R"([1, "a", [], {"x":0.2,"y":1.5,"r":0.5,"a":2}])", 1, {0.2, 1.5, 0.2, 1}},
      {R"([{"x":-3,"r":0,"a":-1}])", 1, {-3, 0.5, 0.001, 0}},
      {R"([{"x":"0.3","y":null,"r":true,"a":[1]}])", 1, {0.5, 0.5, 0.012, 1}},
      {R"([{"x":1e999,"r":1e999}])", 1, {0.5, 0.5, 0.012, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Json);
    const TRedEyeSpots spots = RedEyeFromJson(c.Json);
    ASSERT_EQ(spots.size(), c.Count);
    if (c.Count == 0) continue;
    EXPECT_EQ(spots[0].X, c.First.X);
    EXPECT_EQ(spots[0].Y, c.First.Y);
    EXPECT_EQ(spots[0].Radius, c.First.Radius);
    EXPECT_EQ(spots[0].Amount, c.First.Amount);
  }
  // A 17th spot is ignored; a list read back is written as it was.
  QString many = "[";
  for (int i = 0; i < 17; ++i)
    many +=
        QString(i ? "," : "") + R"({"x":0.)" + QString::number(i + 10) + R"(,"y":0.5,"r":0.01})";
  many += "]";
  const TRedEyeSpots spots = RedEyeFromJson(many);
  ASSERT_EQ(spots.size(), size_t(MaxRedEyes));
  EXPECT_EQ(spots.back().X, 0.25);
  const QString text = R"([{"x":0.41,"y":0.37,"r":0.012},{"x":0.52,"y":0.36,"r":0.015,"a":0.8}])";
  EXPECT_EQ(RedEyeToJson(RedEyeFromJson(text)), text);
}

TEST(RedEye, StageCorrectsRedPixelsNearTheSpots) {
  EXPECT_EQ(CreateRedEyeStage({}, 100, 100), nullptr);
  EXPECT_EQ(CreateRedEyeStage({{0.5, 0.5, 0.1, 1}}, 0, 100), nullptr);
  EXPECT_EQ(CreateRedEyeStage({{0.5, 0.5, 0.1, 1}}, 100, -1), nullptr);

  // Centre (100, 50), radius 10 pixels.
  const IRedEyeStage stage = CreateRedEyeStage({{0.5, 0.5, 0.05, 1}}, 200, 100);
  ASSERT_NE(stage, nullptr);
  struct TCase {
    float X, Y, R, G, B;
    float ER, EG, EB;
  };
  const TCase cases[] = {
      {100, 50, 0.5f, 0.1f, 0.1f, 0.05f, 0.05f, 0.05f},  // full weight: red to (g + b) / 4
      {105, 55, 0.5f, 0.1f, 0.1f, 0.05f, 0.05f, 0.05f},
      {114, 50, 0.5f, 0.1f, 0.1f, 0.5f, 0.1f, 0.1f},  // at 1.4 radii: unchanged
      {100, 70, 0.5f, 0.1f, 0.1f, 0.5f, 0.1f, 0.1f},
      {100, 50, 0.3f, 0.3f, 0.25f, 0.3f, 0.3f, 0.25f},  // grey: q <= 1.25
      {100, 50, 0.002f, 0, 0, 0.002f, 0, 0},            // too dark
  };
  for (const TCase& c : cases) {
    float r = c.R, g = c.G, b = c.B;
    stage->ProcessAt(c.X, c.Y, r, g, b);
    EXPECT_NEAR(r, c.ER, 1e-6) << c.X << ", " << c.Y;
    EXPECT_NEAR(g, c.EG, 1e-6) << c.X << ", " << c.Y;
    EXPECT_NEAR(b, c.EB, 1e-6) << c.X << ", " << c.Y;
  }
  // In the fade between 1 and 1.4 radii and at half amount, the pixel moves part of the way.
  float r = 0.5f, g = 0.1f, b = 0.1f;
  stage->ProcessAt(112, 50, r, g, b);
  EXPECT_LT(r, 0.5f);
  EXPECT_GT(r, 0.05f);
  float hr = 0.5f, hg = 0.1f, hb = 0.1f;
  CreateRedEyeStage({{0.5, 0.5, 0.05, 0.5}}, 200, 100)->ProcessAt(100, 50, hr, hg, hb);
  const float k = 0.5f;
  EXPECT_NEAR(hr, (0.5f + (0.1f - 0.5f) * k) * (1 - 0.5f * k), 1e-6);
  EXPECT_NEAR(hg, 0.1f * (1 - 0.5f * k), 1e-6);

  // A radius under half a native pixel counts as half a pixel; spots go to the GPU as 4 floats.
  const IRedEyeStage tiny =
      CreateRedEyeStage({{0.5, 0.5, 0.001, 1}, {0.25, 0.75, 0.05, 0.3}}, 200, 100);
  std::vector<float> floats = {9};
  tiny->GpuData(floats);
  EXPECT_EQ(floats, (std::vector<float>{9, 100, 50, 2, 1, 50, 75, 0.1f, 0.3f}));
  EXPECT_EQ(tiny->Count(), 2);
}

TEST(RedEye, DetectionFindsTheRedPupilAroundTheClick) {
  // 1000 x 800: search size 30, the pupil centre within 16 pixels of the click, the region
  // within 60.
  TImage img(1000, 800);
  img.Block(100, 200, 3, 3);
  TRedEyeSpot spot;
  ASSERT_TRUE(DetectRedEye(img.Image(), 0.1, 0.25, spot));
  EXPECT_DOUBLE_EQ(spot.X, 101.5 / 1000);
  EXPECT_DOUBLE_EQ(spot.Y, 201.5 / 800);
  EXPECT_DOUBLE_EQ(spot.Radius, 1.2 * std::sqrt(9 / std::numbers::pi) / 1000);
  EXPECT_EQ(spot.Amount, 1);
  // 16 pixels from the click is near enough, 17 is not.
  EXPECT_TRUE(DetectRedEye(img.Image(), 0.084, 0.25, spot));
  EXPECT_FALSE(DetectRedEye(img.Image(), 0.083, 0.25, spot));
  EXPECT_EQ(spot.Radius, 0);

  // Regions around a click at (420, 400): blocks of red pixels (x, y, w, h).
  struct TCase {
    const char* Name;
    std::vector<std::array<int, 4>> Blocks;
    bool Found;
  };
  const TCase cases[] = {
      {"a long bar, cut 60 pixels from the click and then too wide", {{300, 400, 200, 4}}, false},
      {"a tenth of the width across", {{370, 400, 101, 4}}, true},
      {"one pixel more", {{370, 400, 102, 4}}, false},
      {"more than a tenth of the width down", {{420, 350, 4, 102}}, false},
      {"3 pixels", {{420, 400, 3, 1}}, false},
      {"4 pixels, joined diagonally", {{420, 400, 3, 1}, {423, 401, 1, 1}}, true},
  };
  for (const TCase& c : cases) {
    TImage region(1000, 800);
    for (const auto& b : c.Blocks)
      region.Block(b[0], b[1], b[2], b[3]);
    EXPECT_EQ(DetectRedEye(region.Image(), 0.42, 0.5, spot), c.Found) << c.Name;
  }

  // Of two separate blobs of equal score, the upper one wins.
  TImage two(1000, 800);
  two.Block(495, 392, 2, 2);
  two.Block(503, 406, 2, 2);
  ASSERT_TRUE(DetectRedEye(two.Image(), 0.5, 0.5, spot));
  EXPECT_DOUBLE_EQ(spot.Y, 393.0 / 800);
  // A redder pixel in the lower blob wins instead.
  two.Set(504, 407, 40000, 5000, 5000);
  ASSERT_TRUE(DetectRedEye(two.Image(), 0.5, 0.5, spot));
  EXPECT_DOUBLE_EQ(spot.Y, 407.0 / 800);

  // Red means at least 1500 and 1.7 times the other two.
  TImage pale(1000, 800);
  pale.Block(500, 400, 4, 4, 1499, 0);
  EXPECT_FALSE(DetectRedEye(pale.Image(), 0.5, 0.5, spot));
  pale.Block(500, 400, 4, 4, 17000, 10001);
  EXPECT_FALSE(DetectRedEye(pale.Image(), 0.5, 0.5, spot));
  pale.Block(500, 400, 4, 4, 17000, 10000);
  EXPECT_TRUE(DetectRedEye(pale.Image(), 0.5, 0.5, spot));
}

TEST(RedEye, DetectionRefusesImagesTooSmallOrMissing) {
  TRedEyeSpot spot{1, 1, 1, 1};
  EXPECT_FALSE(DetectRedEye(nullptr, 0.5, 0.5, spot));
  EXPECT_EQ(spot.X, 0);
  TImage narrow(7, 100);
  narrow.Block(0, 40, 7, 7);
  EXPECT_FALSE(DetectRedEye(narrow.Image(), 0.5, 0.45, spot));
  // At a height of 8 the search still works; a click outside the picture is clamped into it.
  TImage small(40, 8);
  small.Block(37, 5, 3, 3);
  EXPECT_TRUE(DetectRedEye(small.Image(), 2, 2, spot));
  EXPECT_FALSE(DetectRedEye(small.Image(), NAN, 0.5, spot));
}
