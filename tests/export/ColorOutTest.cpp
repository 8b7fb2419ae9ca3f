/*
 * Checks the way from linear working-space colour, which is ProPhoto, to 16-bit output values:
 * first the matrices, then the encoding curves, then TOutputTransform, which joins both. The exact
 * functions serve as the reference for the transform's table. Several tests run over one list of
 * output spaces, so the same rules are held for sRGB, Display P3, Adobe RGB and ProPhoto.
 */
#include "export/ColorOut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The loops below cover just the spaces listed here, so a new one has to be added to be tested.
constexpr TOutputSpace AllSpaces[] = {osSrgb, osDisplayP3, osAdobeRgb, osProPhoto};

TEST(ColorOut, SrgbMatrixToFourDecimals) {
  // Rows are output channels. The tolerance below is half of the last printed decimal.
  const double expected[3][3] = {
      {2.0344, -0.7276, -0.3067}, {-0.2288, 1.2318, -0.0029}, {-0.0086, -0.1533, 1.1618}};
  const TMatrix3 m = WorkingToSpaceMatrix(osSrgb);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(m[r][c], expected[r][c], 0.00005) << r << c;
}

TEST(ColorOut, MatricesKeepWhiteAndProPhotoIsTheWorkingSpace) {
  const TMatrix3 pro = WorkingToSpaceMatrix(osProPhoto);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(pro[r][c], r == c ? 1 : 0, 1e-12);
  for (TOutputSpace space : AllSpaces) {
    // Every space's white lands on D50 at Y = 1, and working white stays white.
    double x, y, z, r, g, b;
    // Multiplying by (1, 1, 1) sums each row, which gives the XYZ of the space's white. For a
    // white of chromaticity x, y at Y = 1 that is x / y, 1, (1 - x - y) / y.
    MulVector(SpaceToXyzMatrix(space), 1, 1, 1, x, y, z);
    EXPECT_NEAR(x, D50X / D50Y, 1e-9);
    EXPECT_NEAR(y, 1, 1e-9);
    EXPECT_NEAR(z, (1 - D50X - D50Y) / D50Y, 1e-9);
    MulVector(WorkingToSpaceMatrix(space), 1, 1, 1, r, g, b);
    EXPECT_NEAR(r, 1, 1e-9);
    EXPECT_NEAR(g, 1, 1e-9);
    EXPECT_NEAR(b, 1, 1e-9);
  }
  // An unknown space is sRGB.
  EXPECT_EQ(SpaceName(TOutputSpace(9)), "sRGB");
  EXPECT_EQ(Chromaticities(TOutputSpace(9)), Chromaticities(osSrgb));
}

TEST(ColorOut, CurvesClipAndInvertEachOther) {
  for (TOutputSpace space : AllSpaces) {
    // 0.001 and 0.002 lie on either side of ProPhoto's switch from straight line to power curve at
    // 1/512, and both are within the straight part of sRGB.
    for (double x : {0.0, 0.001, 0.002, 0.01, 0.18, 0.5, 0.9, 1.0})
      EXPECT_NEAR(SpaceDecode(space, SpaceEncode(space, x)), x, 1e-12) << space << " " << x;
    EXPECT_EQ(SpaceEncode(space, -1), 0);
    EXPECT_EQ(SpaceEncode(space, 2), 1);
    EXPECT_EQ(SpaceDecode(space, std::nan("")), 0);
    EXPECT_EQ(SpaceDecode(space, 7), 1);
  }
  EXPECT_NEAR(SpaceEncode(osAdobeRgb, 0.5), std::pow(0.5, 0.4547069271758437), 1e-15);
  EXPECT_NEAR(SpaceDecode(osProPhoto, 0.5), std::pow(0.5, 1.80078125), 1e-15);
  EXPECT_EQ(SpaceEncode(osSrgb, 0.002), 12.92 * 0.002);
}

TEST(ColorOut, EncodeThroughTheTable) {
  // 1/16384 sits on the straight part of sRGB: 12.92 / 16384 * 65535 = 51.7, rounded to 52. Input
  // outside 0..1 is clipped to 0 or 65535.
  const struct {
    TOutputSpace space;
    float linear;
    quint16 encoded;
  } cases[] = {
      {osProPhoto, 0.5f, 44597}, {osProPhoto, 0.18f, 25288}, {osSrgb, 0.5f, 48192},
      {osSrgb, 0.18f, 30235},    {osSrgb, 1.0f / 16384, 52}, {osSrgb, 0.0f, 0},
      {osSrgb, -0.5f, 0},        {osSrgb, 1.0f, 65535},      {osSrgb, 3.0f, 65535},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TOutputTransform(c.space).Encode(c.linear), c.encoded) << c.space << " " << c.linear;
}

TEST(ColorOut, EncodeAtTheEdgesReadsInsideTheTable) {
  for (TOutputSpace space : AllSpaces) {
    const TOutputTransform t(space);
    EXPECT_EQ(t.Space(), space);
    // The largest float below 1 is the input most likely to reach for a table entry past the last.
    const float belowOne = std::nextafter(1.0f, 0.0f);
    EXPECT_EQ(t.Encode(belowOne), 65535);
    EXPECT_GE(t.Encode(0.99994f), t.Encode(0.9999f));
    EXPECT_EQ(t.Encode(std::numeric_limits<float>::denorm_min()), 0);
    // NaN has to be caught before it becomes a table index, whichever sign bit it carries.
    EXPECT_EQ(t.Encode(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(t.Encode(-std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(t.Encode(std::numeric_limits<float>::infinity()), 65535);
    EXPECT_EQ(t.Encode(-std::numeric_limits<float>::infinity()), 0);
    // Within one level of the exact curve everywhere.
    for (int i = 1; i < 1000; ++i) {
      const float v = float(i) / 1000;
      EXPECT_NEAR(t.Encode(v), SpaceEncode(space, v) * 65535, 1.0) << space << " " << v;
    }
  }
}

TEST(ColorOut, ConvertClipsChannelsSeparately) {
  const TOutputTransform srgb(osSrgb);
  quint16 r, g, b;
  srgb.Convert(1, 0, 0, r, g, b);  // ProPhoto red lies far outside sRGB
  // Red picks the first matrix column, 2.0344, -0.2288 and -0.0086. Clipping each channel by
  // itself gives full red and two zeros.
  EXPECT_EQ(r, 65535);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  // The matrix rows sum to 1, so grey stays grey; one level is left for float rounding.
  srgb.Convert(0.18f, 0.18f, 0.18f, r, g, b);
  EXPECT_NEAR(r, 30235, 1);
  EXPECT_NEAR(g, 30235, 1);
  EXPECT_NEAR(b, 30235, 1);
  // One NaN channel enters all three matrix sums, so the whole pixel becomes 0.
  srgb.Convert(std::nanf(""), 0.5f, 0.5f, r, g, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);

  const TOutputTransform pro(osProPhoto);
  pro.Convert(0.5f, 0.18f, 0.0f, r, g, b);
  EXPECT_EQ(r, 44597);
  EXPECT_EQ(g, 25288);
  EXPECT_EQ(b, 0);
}

}  // namespace
