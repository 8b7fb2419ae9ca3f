#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ColorGrade.h"
#include "engine/ColorMath.h"

namespace {

struct TPixel {
  float R, G, B;
};

// The working-space pixel a display shows with this hue, saturation and value on the perceptual
// scale.
TPixel FromDisplayHsv(double hue, double sat, double value) {
  double e[3];
  HsvToRgb(hue, sat, value, e[0], e[1], e[2]);
  double r, g, b;
  MulVector(SrgbToProPhoto, DecodeLum(float(e[0])), DecodeLum(float(e[1])), DecodeLum(float(e[2])),
            r, g, b);
  return TPixel{float(r), float(g), float(b)};
}

TPixel Processed(const IColorStage& stage, TPixel p) {
  stage->Process(p.R, p.G, p.B);
  return p;
}

// The HSV value of the pixel's display colour.
double DisplayValue(const TPixel& p) {
  double r, g, b;
  MulVector(ProPhotoToSrgb, p.R, p.G, p.B, r, g, b);
  return std::max({EncodeLum(float(r)), EncodeLum(float(g)), EncodeLum(float(b))});
}

void ExpectSamePixel(const TPixel& a, const TPixel& b) {
  EXPECT_EQ(a.R, b.R);
  EXPECT_EQ(a.G, b.G);
  EXPECT_EQ(a.B, b.B);
}

TMixerSettings OneBand(TMixerBand band, double hue, double sat, double lum) {
  TMixerSettings mixer;
  mixer.Hue[band] = hue;
  mixer.Sat[band] = sat;
  mixer.Lum[band] = lum;
  return mixer;
}

}  // namespace

TEST(ColorGradeTest, KeysAndNames) {
  EXPECT_EQ(QStringLiteral("gradeShadowsHue"), GradeKey(gzShadows, cpHue));
  EXPECT_EQ(QStringLiteral("gradeGlobalLum"), GradeKey(gzGlobal, cpLum));
  EXPECT_EQ(QStringLiteral("mixRedHue"), MixerKey(mbRed, cpHue));
  EXPECT_EQ(QStringLiteral("mixBlueLum"), MixerKey(mbBlue, cpLum));
  EXPECT_EQ(QStringLiteral("mixMagentaSat"), MixerKey(mbMagenta, cpSat));
  EXPECT_STREQ("highlights", GradeZoneIds[gzHighlights]);
  EXPECT_STREQ("aqua", MixerBandIds[mbAqua]);
}

TEST(ColorGradeTest, HsvConversions) {
  struct TCase {
    double H, S, V, R, G, B;
  };
  for (const TCase& c : {TCase{0, 1, 1, 1, 0, 0}, TCase{120, 1, 1, 0, 1, 0},
                         TCase{-120, 1, 1, 0, 0, 1}, TCase{60, 0.5, 0.8, 0.8, 0.8, 0.4},
                         TCase{300, 1, 0.5, 0.5, 0, 0.5}, TCase{720, 1, 1, 1, 0, 0}}) {
    double r, g, b;
    HsvToRgb(c.H, c.S, c.V, r, g, b);
    EXPECT_NEAR(c.R, r, 1e-12) << c.H;
    EXPECT_NEAR(c.G, g, 1e-12) << c.H;
    EXPECT_NEAR(c.B, b, 1e-12) << c.H;
    double h, s, v;
    RgbToHsv(r, g, b, h, s, v);
    EXPECT_NEAR(c.H - 360 * std::floor(c.H / 360), h, 1e-9);
    EXPECT_NEAR(c.S, s, 1e-12);
    EXPECT_NEAR(c.V, v, 1e-12);
  }
  double h, s, v;
  RgbToHsv(0.4, 0.4, 0.4, h, s, v);
  EXPECT_EQ(0, h);
  EXPECT_EQ(0, s);
  RgbToHsv(0, 0, 0, h, s, v);
  EXPECT_EQ(0, s);
  EXPECT_EQ(0, v);
  RgbToHsv(1, 1, 0, h, s, v);  // red and green tie: red wins
  EXPECT_EQ(60, h);
  double r, g, b;
  HsvToRgb(std::numeric_limits<double>::quiet_NaN(), 1, 1, r, g, b);  // no crash, no table read
}

TEST(ColorGradeTest, WheelColourAndTint) {
  double r, g, b;
  WheelColor(240, 50, r, g, b);
  EXPECT_NEAR(0.5, r, 1e-12);
  EXPECT_NEAR(0.5, g, 1e-12);
  EXPECT_NEAR(1.0, b, 1e-12);
  WheelTint(200, 0, r, g, b);
  EXPECT_EQ(0, r);
  EXPECT_EQ(0, g);
  EXPECT_EQ(0, b);
  // Full red: offset (1 - 0.2126, -0.2126, -0.2126) x 0.16 in sRGB, which carries no sRGB
  // luminance.
  WheelTint(0, 100, r, g, b);
  double sr, sg, sb;
  MulVector(ProPhotoToSrgb, r, g, b, sr, sg, sb);
  EXPECT_NEAR(0.7874 * 0.16, sr, 1e-12);
  EXPECT_NEAR(-0.2126 * 0.16, sg, 1e-12);
  EXPECT_NEAR(-0.2126 * 0.16, sb, 1e-12);
}

TEST(ColorGradeTest, PixelHueSatIsWhatTheDisplayShows) {
  for (double hue : {0.0, 45.0, 120.0, 200.0, 330.0}) {
    const TPixel p = FromDisplayHsv(hue, 0.6, 0.7);
    double h, s;
    PixelHueSat(p.R, p.G, p.B, h, s);
    EXPECT_NEAR(hue, h, 0.01);
    EXPECT_NEAR(0.6, s, 1e-4);
  }
}

TEST(ColorGradeTest, GradeBlockEdges) {
  struct TCase {
    double Blend, Balance;
    float Edges[4];
  };
  for (const TCase& c :
       {TCase{50, 0, {0.11f, 0.49f, 0.51f, 0.89f}}, TCase{100, 0, {-0.04f, 0.64f, 0.36f, 1.04f}},
        TCase{50, 100, {-0.14f, 0.24f, 0.26f, 0.64f}},
        TCase{50, -100, {0.36f, 0.74f, 0.76f, 1.14f}},
        TCase{500, -300, {0.21f, 0.89f, 0.61f, 1.29f}},
        TCase{std::nan(""), 0, {0.11f, 0.49f, 0.51f, 0.89f}}}) {
    TGradeSettings grading;
    grading.Blend = c.Blend;
    grading.Balance = c.Balance;
    const TGradeGpuBlock p = GradeGpuParams(grading);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(c.Edges[i], p[i], 1e-6) << c.Blend << " " << i;
  }
  TGradeSettings grading;
  grading.Wheels[gzHighlights] = {30, 250, -100};
  const TGradeGpuBlock p = GradeGpuParams(grading);
  EXPECT_FLOAT_EQ(-0.22f, p[4 + gzHighlights]);
  double r, g, b;
  WheelTint(30, 100, r, g, b);
  EXPECT_FLOAT_EQ(float(r), p[8 + 3 * gzHighlights]);
  EXPECT_FLOAT_EQ(float(b), p[10 + 3 * gzHighlights]);
}

TEST(ColorGradeTest, DefaultSettingsMakeNoStage) {
  TGradeSettings grading = DefaultGradeSettings();
  grading.Wheels[gzMidtones].Hue = 200;
  grading.Blend = 80;
  grading.Balance = -30;
  EXPECT_TRUE(GradeIsDefault(grading));
  EXPECT_EQ(nullptr, CreateGradeStage(grading));
  grading.Wheels[gzGlobal].Lum = std::nan("");
  EXPECT_FALSE(GradeIsDefault(grading));
  EXPECT_EQ(nullptr, CreateMixerStage(TMixerSettings{}));
  EXPECT_NE(nullptr, CreateMixerStage(OneBand(mbAqua, 0, 0, -1)));
}

TEST(ColorGradeTest, GradeStageOnPixels) {
  // Global luminance +100 adds 0.22 to the perceptual value of every channel.
  TGradeSettings lift;
  lift.Wheels[gzGlobal].Lum = 100;
  const IColorStage stage = CreateGradeStage(lift);
  for (const TPixel& in :
       {TPixel{0.02f, 0.05f, 0.01f}, TPixel{0.3f, 0.2f, 0.6f}, TPixel{1.5f, 1, 0.8f}}) {
    const TPixel out = Processed(stage, in);
    EXPECT_NEAR(EncodeLum(in.R) + 0.22f, EncodeLum(out.R), 2e-6);
    EXPECT_NEAR(EncodeLum(in.G) + 0.22f, EncodeLum(out.G), 2e-6);
    EXPECT_NEAR(EncodeLum(in.B) + 0.22f, EncodeLum(out.B), 2e-6);
  }

  // A shadow wheel acts on dark pixels alone; a negative channel is lost even where no wheel acts.
  TGradeSettings shadows;
  shadows.Wheels[gzShadows] = {0, 100, 0};
  const IColorStage shadowStage = CreateGradeStage(shadows);
  double tr, tg, tb;
  WheelTint(0, 100, tr, tg, tb);
  const TPixel dark = Processed(shadowStage, {0.01f, 0.01f, 0.01f});
  EXPECT_NEAR(EncodeLum(0.01f) + tr, EncodeLum(dark.R), 2e-6);
  EXPECT_NEAR(EncodeLum(0.01f) + tg, EncodeLum(dark.G), 2e-6);
  const TPixel bright = Processed(shadowStage, {0.9f, 0.9f, -0.5f});
  EXPECT_NEAR(0.9f, bright.R, 1e-5);
  EXPECT_EQ(0.0f, bright.B);

  // In the transition between shadows and midtones the weights follow the smooth step.
  TGradeSettings both;
  both.Wheels[gzShadows].Lum = 100;
  both.Wheels[gzMidtones].Lum = -100;
  const float grey = DecodeLum(0.3f);  // half way between the edges 0.11 and 0.49
  const TPixel mid = Processed(CreateGradeStage(both), {grey, grey, grey});
  EXPECT_NEAR(0.3f, EncodeLum(mid.G), 2e-6);  // s = m = 0.5: +0.11 and -0.11 cancel

  // Blend 100 widens both transitions until they meet the middle grey, where the shadows and the
  // highlights both act a little, weighted by the smooth steps.
  TGradeSettings wide;
  wide.Blend = 100;
  wide.Wheels[gzShadows].Lum = 100;
  wide.Wheels[gzHighlights].Lum = 50;
  const float at = DecodeLum(0.5f);
  const TGradeGpuBlock p = GradeGpuParams(wide);
  const auto step = [](float t) { return t * t * (3 - 2 * t); };
  const float s = 1 - step((0.5f - p[0]) / (p[1] - p[0]));
  const float h = step((0.5f - p[2]) / (p[3] - p[2]));
  EXPECT_NEAR(0.11, s, 0.01);
  const TPixel overlap = Processed(CreateGradeStage(wide), {at, at, at});
  EXPECT_NEAR(0.5f + s * 0.22f + h * 0.11f, EncodeLum(overlap.R), 2e-6);
}

TEST(ColorGradeTest, MixerBlock) {
  TMixerSettings mixer;
  mixer.Hue[mbBlue] = 200;
  mixer.Sat[mbRed] = -50;
  mixer.Lum[mbMagenta] = 100;
  const TMixerGpuBlock p = MixerGpuParams(mixer);
  EXPECT_FLOAT_EQ(30, p[3 * mbBlue]);
  EXPECT_FLOAT_EQ(-0.5f, p[3 * mbRed + 1]);
  EXPECT_FLOAT_EQ(0.6f, p[3 * mbMagenta + 2]);
  EXPECT_EQ(0, p[3 * mbGreen]);
}

TEST(ColorGradeTest, MixerStageOnPixels) {
  const IColorStage greenHue = CreateMixerStage(OneBand(mbGreen, 100, 0, 0));
  double h, s;

  // On a band centre that band acts alone: +30 degrees at full strength, nothing from its
  // neighbour.
  TPixel out = Processed(greenHue, FromDisplayHsv(120, 0.8, 0.8));
  PixelHueSat(out.R, out.G, out.B, h, s);
  EXPECT_NEAR(150, h, 0.05);
  EXPECT_NEAR(0.8, s, 1e-4);
  const TPixel onAqua = FromDisplayHsv(180, 0.8, 0.8);
  ExpectSamePixel(onAqua, Processed(greenHue, onAqua));

  // 340 degrees lies half way from magenta (320) to red (counted as 360).
  out = Processed(CreateMixerStage(OneBand(mbRed, 100, 0, 0)), FromDisplayHsv(340, 0.8, 0.8));
  PixelHueSat(out.R, out.G, out.B, h, s);
  EXPECT_NEAR(355, h, 0.05);

  // Greys and black pass exactly as they came, negative channels included.
  const IColorStage everything = CreateMixerStage(
      {{100, 100, 100, 100, 100, 100, 100, 100}, {50, 50, 50, 50, 50, 50, 50, 50}, {}});
  for (const TPixel& p : {TPixel{0.4f, 0.4f, 0.4f}, TPixel{0, 0, 0}, TPixel{-0.1f, -0.2f, -0.1f}})
    ExpectSamePixel(p, Processed(everything, p));

  // A near-grey keeps its hue and value but takes the saturation change in full.
  const IColorStage greenAll = CreateMixerStage(OneBand(mbGreen, 100, 100, 100));
  out = Processed(greenAll, FromDisplayHsv(120, 0.015, 0.8));
  PixelHueSat(out.R, out.G, out.B, h, s);
  EXPECT_NEAR(120, h, 0.5);
  EXPECT_NEAR(0.03, s, 1e-4);
  EXPECT_NEAR(0.8, DisplayValue(out), 1e-5);
}
