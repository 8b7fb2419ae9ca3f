/*
 * Holds the colour engine to fixed numbers, exact identities and round trips. The tone curve comes
 * first, checked against known values, against its own tables and with extreme inputs. The
 * matrices follow, and then the conversions built on chromaticity: kelvin and tint to xy and back,
 * the white of a shot, and the gains that move one white to another. The filter cases at the end
 * use the white-balance gains as their reference, so a fault in WhiteBalanceGains can show up in
 * both tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/ColorMath.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct TRgb {
  double R, G, B;
};

// EXPECT_NEAR does not stop the test, so a wrong colour reports all its channels at once.
void ExpectRgbNear(const TRgb& expected, double r, double g, double b, double tolerance) {
  EXPECT_NEAR(expected.R, r, tolerance);
  EXPECT_NEAR(expected.G, g, tolerance);
  EXPECT_NEAR(expected.B, b, tolerance);
}

}  // namespace

TEST(ColorMathTest, EncodeAndDecodeOracles) {
  EXPECT_EQ(0.0f, EncodeLum(0));
  EXPECT_EQ(1.0f, EncodeLum(1));
  // Values above 1 are not clamped: 2 encodes to 1.44, and 1.44 decodes back to 2.
  EXPECT_FLOAT_EQ(1.44f, EncodeLum(2));
  EXPECT_NEAR(0.461356, EncodeLum(0.18f), 1e-5);
  EXPECT_NEAR(0.01292, EncodeLum(0.001f), 1e-7);  // the linear part
  EXPECT_EQ(0.0f, DecodeLum(-1));
  EXPECT_EQ(0.0f, DecodeLum(0));
  EXPECT_FLOAT_EQ(2.0f, DecodeLum(1.44f));
  EXPECT_NEAR(0.5, DecodeLum(EncodeLum(0.5f)), 1e-6);
  // Index TableSize must be readable and hold exactly 1, because interpolation in the last cell
  // reads the entry after it.
  EXPECT_EQ(1.0f, GEncode()[TableSize]);
  EXPECT_EQ(1.0f, GDecode()[TableSize]);
}

TEST(ColorMathTest, EncodeRoundsToSingleAtEveryStep) {
  // The same computation written out step by step in single precision must agree to the last bit.
  for (float x : {0.0001f, 0.0031f, 0.18f, 0.33333334f, 0.5f, 0.7777f, 0.99999994f}) {
    // Scaling by a power of two is exact in float, so only the interpolation below can round. For
    // 0.0001 p is about 1.6384, which gives cell 1 and fraction 0.6384. For 0.99999994, the
    // largest float below 1, the cell is 16383 and i + 1 reaches entry 16384.
    const float p = x * 16384.0f;
    const int i = int(p);
    const float f = p - float(i);
    const float e = GEncode()[i] + (GEncode()[i + 1] - GEncode()[i]) * f;
    EXPECT_EQ(e, EncodeLum(x)) << x;
    const float d = GDecode()[i] + (GDecode()[i + 1] - GDecode()[i]) * f;
    EXPECT_EQ(d, DecodeLum(x)) << x;
  }
}

TEST(ColorMathTest, LookUpsAreSafeForEveryInput) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float x : {NaN, -inf, -1.0f, -1e-30f, 1e-45f}) {
    EXPECT_EQ(0.0f, DecodeLum(x)) << x;
    // A NaN result would fail here too, since comparisons with NaN are false. The smallest
    // positive float may encode to something just above 0, hence a bound and not equality.
    EXPECT_LE(EncodeLum(x), 1e-6f) << x;
  }
  EXPECT_EQ(inf, EncodeLum(inf));
  EXPECT_EQ(inf, DecodeLum(inf));
  // The curve is continuous at 1 and increasing across the whole table.
  EXPECT_NEAR(1.0f, EncodeLum(std::nextafter(1.0f, 0.0f)), 1e-6f);
  // Starts below any curve value so that the first sample passes; equal neighbours are allowed.
  float previous = -1;
  for (int i = 0; i <= 1000; ++i) {
    const float v = EncodeLum(i / 1000.0f);
    EXPECT_GE(v, previous);
    previous = v;
  }
}

TEST(ColorMathTest, MatricesMultipliedOut) {
  // Each row adds up to 1 within rounding, as in 2.034076 - 0.727334 - 0.306742 = 1, so equal
  // channels stay equal and greys remain neutral in both directions.
  const TMatrix3 expected{{{2.034076, -0.727334, -0.306742},
                           {-0.228813, 1.231730, -0.002917},
                           {-0.008570, -0.153287, 1.161856}}};
  const TMatrix3 inverse{{{0.529346, 0.330073, 0.140581},
                          {0.098374, 0.873461, 0.028165},
                          {0.016883, 0.117673, 0.865444}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(expected[i][j], ProPhotoToSrgb[i][j], 1e-6);
      EXPECT_NEAR(inverse[i][j], SrgbToProPhoto[i][j], 1e-6);
      EXPECT_NEAR(i == j ? 1 : 0, MulMatrix(ProPhotoToSrgb, SrgbToProPhoto)[i][j], 1e-12);
    }
  // The sum must be exactly 1 in double precision, so the comparison has no tolerance.
  EXPECT_EQ(1.0, LumR + LumG + LumB);
}

TEST(ColorMathTest, KelvinTintConversions) {
  double x, y;
  KelvinTintToXY(5500, 0, x, y);
  EXPECT_NEAR(0.332463, x, 1e-6);
  EXPECT_NEAR(0.347317, y, 1e-6);
  double x0, y0;
  KelvinTintToXY(1500, 10, x0, y0);
  // 900 K must give exactly the point of 1500 K: low temperatures are held at a limit while the
  // tint still counts.
  KelvinTintToXY(900, 10, x, y);
  EXPECT_EQ(x0, x);
  EXPECT_EQ(y0, y);

  double kelvin, tint;
  XYToKelvinTint(0.3127, 0.3290, kelvin, tint);
  EXPECT_NEAR(6507, kelvin, 1);
  EXPECT_NEAR(0.17, tint, 0.01);

  for (double k : {2000.0, 2850.0, 5500.0, 9000.0, 17000.0, 25000.0})
    for (double t : {-150.0, -20.0, 0.0, 75.0, 150.0}) {
      KelvinTintToXY(k, t, x, y);
      XYToKelvinTint(x, y, kelvin, tint);
      // The tolerance grows with the temperature, from 0.2 K at 2000 K to 2.5 K at 25000 K.
      EXPECT_NEAR(k, kelvin, k * 1e-4) << k << " " << t;
      EXPECT_NEAR(t, tint, 0.001) << k << " " << t;
    }
}

TEST(ColorMathTest, WhiteBalanceFromCamera) {
  const std::vector<float> ones{1, 1, 1, 1};
  const std::vector<float> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const TWhiteBalanceInfo srgb = WhiteBalanceFromCamera(ones, ones, identity);
  EXPECT_TRUE(srgb.FromCamera);
  // The shot values are whole numbers, compared exactly, while XYToKelvinTint above gives a tint
  // of about 0.17 for nearly the same white.
  EXPECT_EQ(6505, srgb.ShotKelvin);
  EXPECT_EQ(0, srgb.ShotTint);

  // A very blue camera white lands beyond 30000 K.
  const std::vector<float> blue{1, 0, 0, 0, 1, 0, 0, 0, 3.2f};
  const std::vector<float> zero{1, 0, 1, 1};
  const std::vector<float> two{1, 1};
  const std::vector<float> negative{1, 1, -1, 1};
  // A zero or negative multiplier, a list that is too short and a white out of range all end in
  // the same fallback: nominal temperature, no tint, FromCamera false.
  for (const auto& [cam, pre, matrix] :
       {std::tuple{zero, ones, identity}, std::tuple{two, ones, identity},
        std::tuple{ones, negative, identity}, std::tuple{ones, ones, two},
        std::tuple{ones, ones, blue}}) {
    const TWhiteBalanceInfo wb = WhiteBalanceFromCamera(cam, pre, matrix);
    EXPECT_FALSE(wb.FromCamera);
    EXPECT_EQ(NominalKelvin, wb.ShotKelvin);
    EXPECT_EQ(0, wb.ShotTint);
  }
  // The blue white is rejected for its temperature alone: it lies beyond 30000 K.
  double cx, cy, cz, kelvin, tint;
  MulVector(SrgbToXyz, 1, 1, 3.2, cx, cy, cz);
  XYToKelvinTint(cx / (cx + cy + cz), cy / (cx + cy + cz), kelvin, tint);
  EXPECT_GT(kelvin, 30000);
  EXPECT_LE(std::abs(tint), 200);
}

TEST(ColorMathTest, WhiteBalanceGains) {
  const TWhiteBalanceInfo shot = DefaultWhiteBalance();
  struct TCase {
    double Kelvin, Tint;
    TRgb Gains;
  };
  for (const TCase& c :
       {TCase{5500, 0, {1, 1, 1}}, TCase{6500, 0, {1.0184, 0.9929, 0.8477}},
        TCase{3200, 0, {0.8710, 1.0623, 2.3095}}, TCase{5500, 20, {0.9729, 1.0112, 0.9533}}}) {
    double r, g, b;
    WhiteBalanceGains(shot, c.Kelvin, c.Tint, r, g, b);
    ExpectRgbNear(c.Gains, r, g, b, 1e-4);
  }
  double r, g, b;
  // A target only 1e-7 K from the shot counts as unchanged, so the gains are exactly 1 and not
  // merely close to it.
  WhiteBalanceGains(TWhiteBalanceInfo{true, 4321, 7}, 4321 + 1e-7, 7, r, g, b);
  EXPECT_EQ(1.0, r);
  EXPECT_EQ(1.0, g);
  EXPECT_EQ(1.0, b);
}

TEST(ColorMathTest, HueLight) {
  struct TCase {
    double Hue;
    TRgb Light;
  };
  // Hue 210 lies halfway between cyan and blue, so green is 0.5 on the encoded scale, which is
  // 0.214041 in linear light. Hue -30 wraps to 330 and 360 to 0.
  for (const TCase& c : {TCase{0, {1, 0, 0}}, TCase{60, {1, 1, 0}}, TCase{210, {0, 0.214041, 1}},
                         TCase{-30, {1, 0, 0.214041}}, TCase{360, {1, 0, 0}}}) {
    double r, g, b;
    HueLight(c.Hue, r, g, b);
    ExpectRgbNear(c.Light, r, g, b, 1e-6);
  }
}

TEST(ColorMathTest, FilterGains) {
  struct TCase {
    double Mired, Hue, Density;
    bool Active;
    TRgb Gains;
    double Tolerance;
  };
  // Tiny amounts count as no filter and must give gains of exactly 1, hence the zero tolerance.
  // Density takes up to 92 percent from a channel the hue lacks: at 50 that is 1 - 0.5 * 0.92 =
  // 0.54, at 100 it is 0.08.
  for (const TCase& c : {TCase{0.0004, 0, 0.05, false, {1, 1, 1}, 0},
                         TCase{85, 0, 0, true, {1.0355, 0.9867, 0.6183}, 1e-4},
                         TCase{0, 0, 50, true, {1, 0.54, 0.54}, 1e-12},
                         TCase{0, 120, 100, true, {0.08, 1, 0.08}, 1e-12}}) {
    double r, g, b;
    EXPECT_EQ(c.Active, FilterGains(c.Mired, c.Hue, c.Density, r, g, b)) << c.Mired;
    ExpectRgbNear(c.Gains, r, g, b, c.Tolerance);
  }
  // The target temperature stops at the white-balance range.
  double r, g, b, er, eg, eb;
  // A positive mired shift raises the target temperature. 141.82 and 170 must both give the gains
  // of MaxKelvin, -318.19 and -900 those of MinKelvin.
  for (const auto& [mired, kelvin] :
       {std::pair{141.82, MaxKelvin}, std::pair{170.0, MaxKelvin}, std::pair{-318.19, MinKelvin},
        std::pair{-900.0, MinKelvin}}) {
    FilterGains(mired, 0, 0, r, g, b);
    WhiteBalanceGains(TWhiteBalanceInfo{false, ReferenceKelvin, 0}, kelvin, 0, er, eg, eb);
    ExpectRgbNear({er, eg, eb}, r, g, b, 1e-12);
  }
}
