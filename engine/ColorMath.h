#pragma once

#include <array>
#include <cstdint>
#include <span>

// Colour arithmetic shared by the develop engine. The working space is linear RGB with ProPhoto
// primaries and D50 white; values are linear light, may exceed 1 and are never clipped.

// Luminance weights: the Y row of ToXyz rounded to four decimals so that they sum to exactly 1.
inline constexpr double LumR = 0.2880;
inline constexpr double LumG = 0.7119;
inline constexpr double LumB = 0.0001;

// Perceptual scale: the sRGB transfer curve below 1, continued above 1 by a straight line of slope
// TopSlope. Both directions are tables of TableSize + 1 singles, entry i standing for i /
// TableSize.
inline constexpr int TableSize = 16384;
inline constexpr double TopSlope = 0.44;
using TLumTable = std::array<float, TableSize + 1>;
struct TLumTables {
  TLumTable Encode;
  TLumTable Decode;
};
// Filled once, on first use from any thread. Pixel loops fetch them once and pass them on.
const TLumTables& LumTables();
const TLumTable& GEncode();
const TLumTable& GDecode();

// Linear interpolation in a table for 0 < x < 1, every step rounded to single precision.
[[gnu::always_inline]] inline float LumInterpolate(const TLumTable& table, float x) {
  const float p = x * float(TableSize);
  const int64_t i = int64_t(p);  // x < 1, so i <= TableSize - 1 and i + 1 is inside the table
  const float f = p - float(i);
  const float* e = table.data() + i;
  return e[0] + (e[1] - e[0]) * f;
}

// Perceptual value of a linear value. Every stage that needs one uses exactly this look-up, rounded
// to single precision at every step, so all of them agree to the last bit. Callers clamp negative
// values to 0 first; a negative or NaN value still reads no table and gives 0.
[[gnu::always_inline]] inline float EncodeLum(const TLumTables& tables, float x) {
  if (x >= 1.0f) return float((double(x) - 1.0) * TopSlope + 1.0);
  if (!(x > 0.0f)) return 0.0f;  // the table starts at 0; NaN and negatives read nothing
  return LumInterpolate(tables.Encode, x);
}
// Linear value of a perceptual value; 0 for 0 or less (and for NaN).
[[gnu::always_inline]] inline float DecodeLum(const TLumTables& tables, float v) {
  if (!(v > 0.0f)) return 0.0f;
  if (v >= 1.0f) return float((double(v) - 1.0) / TopSlope + 1.0);
  return LumInterpolate(tables.Decode, v);
}
// The same with the shared tables.
float EncodeLum(float x);
float DecodeLum(float v);

// 3 x 3, row-major, applied to column vectors.
using TMatrix3 = std::array<std::array<double, 3>, 3>;

constexpr TMatrix3 MulMatrix(const TMatrix3& a, const TMatrix3& b) {
  TMatrix3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        r[i][j] += a[i][k] * b[k][j];
  return r;
}

// m x (a, b, c).
constexpr void MulVector(const TMatrix3& m, double a, double b, double c, double& x, double& y,
                         double& z) {
  x = m[0][0] * a + m[0][1] * b + m[0][2] * c;
  y = m[1][0] * a + m[1][1] * b + m[1][2] * c;
  z = m[2][0] * a + m[2][1] * b + m[2][2] * c;
}

// The same in single precision, for pixel work that computes as the GPU does.
using TMatrix3f = std::array<std::array<float, 3>, 3>;

constexpr TMatrix3f ToSingle(const TMatrix3& m) {
  TMatrix3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = float(m[i][j]);
  return r;
}

inline void MulVector(const TMatrix3f& m, float a, float b, float c, float& x, float& y, float& z) {
  x = m[0][0] * a + m[0][1] * b + m[0][2] * c;
  y = m[1][0] * a + m[1][1] * b + m[1][2] * c;
  z = m[2][0] * a + m[2][1] * b + m[2][2] * c;
}

// The inverse as adjugate divided by the determinant.
constexpr TMatrix3 InvertMatrix(const TMatrix3& m) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  return {{{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
           {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
           {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}}};
}

// Working space (ProPhoto, D50) to XYZ D50.
inline constexpr TMatrix3 ToXyz{
    {{0.7976749, 0.1351917, 0.0313534}, {0.2880402, 0.7118741, 0.0000857}, {0.0, 0.0, 0.8252100}}};
inline constexpr TMatrix3 ProPhotoToXyz = ToXyz;
// XYZ D50 to linear sRGB, Bradford-adapted from D50 to D65.
inline constexpr TMatrix3 XyzToSrgb{{{3.1338561, -1.6168667, -0.4906146},
                                     {-0.9787684, 1.9161415, 0.0334540},
                                     {0.0719453, -0.2289914, 1.4052427}}};
// Linear sRGB to XYZ D65, not adapted.
inline constexpr TMatrix3 SrgbToXyz{{{0.4124564, 0.3575761, 0.1804375},
                                     {0.2126729, 0.7151522, 0.0721750},
                                     {0.0193339, 0.1191920, 0.9503041}}};
inline constexpr TMatrix3 ProPhotoToSrgb = MulMatrix(XyzToSrgb, ToXyz);
inline constexpr TMatrix3 SrgbToProPhoto = InvertMatrix(ProPhotoToSrgb);
inline constexpr TMatrix3f ProPhotoToSrgbF = ToSingle(ProPhotoToSrgb);
inline constexpr TMatrix3f SrgbToProPhotoF = ToSingle(SrgbToProPhoto);

// The temperature and tint a user may set.
inline constexpr double MinKelvin = 2000;
inline constexpr double MaxKelvin = 25000;
inline constexpr double MinTint = -150;
inline constexpr double MaxTint = 150;
inline constexpr double NominalKelvin = 5500;
// uv distance (CIE 1960) of tint 0 above the Planckian locus, on the green side, and per tint unit.
inline constexpr double DaylightDuv = 0.0033;
inline constexpr double DuvPerTint = 0.0002;

// Photographic filters: mired shifts count from ReferenceKelvin; a coloured filter at density 100
// holds back up to MaxHold of the other channels.
inline constexpr double ReferenceKelvin = 5500;
inline constexpr double MaxHold = 0.92;

// The white balance of a photo as shot.
struct TWhiteBalanceInfo {
  bool FromCamera = false;  // found from the camera's multipliers
  double ShotKelvin = NominalKelvin;
  double ShotTint = 0;
};

TWhiteBalanceInfo DefaultWhiteBalance();

// CIE 1960 uv and the Planckian locus (Krystek's rational approximation).
void LocusUV(double t, double& u, double& v);
// Unit normal of the locus at t, pointing to increasing v (the green side).
void LocusNormal(double t, double& nu, double& nv);
void XYToUV(double x, double y, double& u, double& v);
void UVToXY(double u, double v, double& x, double& y);
// Chromaticity of a temperature (clamped to 1500 .. 40000 K) and tint; positive tints are magenta.
void KelvinTintToXY(double kelvin, double tint, double& x, double& y);
// The inverse, by a coarse logarithmic search and a golden-section refinement.
void XYToKelvinTint(double x, double y, double& kelvin, double& tint);
// Working-space RGB of the white (x, y) at luminance 1.
void WhiteInProPhoto(double x, double y, double& r, double& g, double& b);

// The shot white balance from the decoder's camera multipliers (R, G, B, G2), daylight multipliers
// and camera-to-sRGB matrix (row-major). Never fails: anything unusable gives the default.
TWhiteBalanceInfo WhiteBalanceFromCamera(std::span<const float> camMul,
                                         std::span<const float> preMul,
                                         std::span<const float> rgbCam);

// Working-space channel gains that turn the picture as shot into the picture under the target
// temperature and tint; exactly 1, 1, 1 when the target is the shot.
void WhiteBalanceGains(const TWhiteBalanceInfo& shot, double kelvin, double tint, double& r,
                       double& g, double& b);

// Linear sRGB colour of a fully saturated hue in degrees.
void HueLight(double hue, double& r, double& g, double& b);

// Channel gains of a photographic filter: a warming (positive) or cooling mired shift and a
// coloured filter of a hue and a density 0..100. True when either part is in effect.
bool FilterGains(double mired, double hue, double density, double& r, double& g, double& b);
