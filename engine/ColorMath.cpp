/*
 * Turns temperature, tint, camera multipliers and filter settings into chromaticities and channel
 * gains, and serves the lookup tables for perceptual luminance. A temperature and tint pass
 * through KelvinTintToXY and WhiteInProPhoto to a working-space white, and WhiteBalanceGains
 * divides two such whites; FilterGains takes the same path for its mired shift.
 * WhiteBalanceFromCamera goes the other way, ending in XYToKelvinTint. The tables are built on
 * first use and only read afterwards.
 */
#include "engine/ColorMath.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

inline double Sqr(double x) {
  return x * x;
}

// Truncating fraction: keeps the sign of x.
inline double Frac(double x) {
  return x - std::trunc(x);
}

inline double SrgbDecode(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

constexpr double MinLocusKelvin = 1500;
constexpr double MaxLocusKelvin = 40000;
constexpr double LocusRange = MaxLocusKelvin / MinLocusKelvin;  // 26.666666666666668
constexpr int CoarseSteps = 120;
// Each step keeps 0.618 of the bracket, so 40 steps shrink it by about 4e-9: even the widest one,
// some 2200 K near 40000 K, ends far below a thousandth of a kelvin.
constexpr int GoldenSteps = 40;

}  // namespace

const TLumTables& LumTables() {
  // A function-local static is initialised exactly once, whichever thread comes first. The tables
  // are built where they stay: they are too large for a worker thread's stack.
  static const std::unique_ptr<const TLumTables> tables = [] {
    auto t = std::make_unique<TLumTables>();
    // The end is inclusive: interpolation just below x = 1 reads entry TableSize as its upper
    // neighbour.
    for (int i = 0; i <= TableSize; ++i) {
      const double x = double(i) / TableSize;
      t->Encode[i] =
          float(x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 0.4166666666666667) - 0.055);
      t->Decode[i] = float(x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return *tables;
}

const TLumTable& GEncode() {
  return LumTables().Encode;
}
const TLumTable& GDecode() {
  return LumTables().Decode;
}

float EncodeLum(float x) {
  return EncodeLum(LumTables(), x);
}

float DecodeLum(float v) {
  return DecodeLum(LumTables(), v);
}

TWhiteBalanceInfo DefaultWhiteBalance() {
  return TWhiteBalanceInfo{};
}

void LocusUV(double t, double& u, double& v) {
  const double t2 = t * t;
  u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t2) /
      (1 + 8.42420235e-4 * t + 7.08145163e-7 * t2);
  v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t2) /
      (1 - 2.89741816e-5 * t + 1.61456053e-7 * t2);
}

void LocusNormal(double t, double& nu, double& nv) {
  double ua, va, ub, vb;
  LocusUV(0.99 * t, ua, va);
  LocusUV(1.01 * t, ub, vb);
  const double length = std::sqrt(Sqr(ub - ua) + Sqr(vb - va));
  // The tangent comes from points 1% either side of t; turning (du, dv) into (-dv, du) makes it a
  // normal. The sign flip below keeps its side fixed, which the sign of tint depends on.
  nu = -(vb - va) / length;
  nv = (ub - ua) / length;
  if (nv < 0) {
    nu = -nu;
    nv = -nv;
  }
}

void XYToUV(double x, double y, double& u, double& v) {
  const double d = -2 * x + 12 * y + 3;
  u = 4 * x / d;
  v = 6 * y / d;
}

void UVToXY(double u, double v, double& x, double& y) {
  const double d = 2 * u - 8 * v + 4;
  x = 3 * u / d;
  y = 2 * v / d;
}

void KelvinTintToXY(double kelvin, double tint, double& x, double& y) {
  kelvin = std::clamp(kelvin, MinLocusKelvin, MaxLocusKelvin);
  double u, v, nu, nv;
  LocusUV(kelvin, u, v);
  LocusNormal(kelvin, nu, nv);
  // Tint 0 lies 0.0033 above the locus, tint 16.5 exactly on it, and larger tints below it,
  // towards magenta.
  const double offset = DaylightDuv - tint * DuvPerTint;
  UVToXY(u + nu * offset, v + nv * offset, x, y);
}

void XYToKelvinTint(double x, double y, double& kelvin, double& tint) {
  double u, v;
  XYToUV(x, y, u, v);
  const auto cost = [u, v](double t) {
    double lu, lv;
    LocusUV(t, lu, lv);
    return Sqr(u - lu) + Sqr(v - lv);
  };
  double best = MinLocusKelvin;
  double bestCost = cost(best);
  for (int i = 1; i <= CoarseSteps; ++i) {
    const double t = MinLocusKelvin * std::pow(LocusRange, double(i) / CoarseSteps);
    const double c = cost(t);
    if (c < bestCost) {  // the first of equal costs stays
      best = t;
      bestCost = c;
    }
  }
  // The distance to the next coarse point above, about 2.8% of best. The point below is nearer, so
  // best - step to best + step covers both neighbours.
  const double step = best * (std::pow(LocusRange, 1.0 / CoarseSteps) - 1);
  double lo = std::max(MinLocusKelvin, best - step);
  double hi = best + step;
  for (int i = 0; i < GoldenSteps; ++i) {
    const double a = lo + (hi - lo) * 0.382;
    const double b = lo + (hi - lo) * 0.618;
    // The minimum cannot lie beyond the dearer of the two probes while the cost has a single dip
    // in the bracket, so that end is cut off.
    if (cost(b) > cost(a))
      hi = b;
    else
      lo = a;
  }
  kelvin = (lo + hi) / 2;
  double lu, lv, nu, nv;
  LocusUV(kelvin, lu, lv);
  LocusNormal(kelvin, nu, nv);
  // Projects the offset from the locus onto the normal and undoes the offset formula of
  // KelvinTintToXY; a point on the locus gives 0.0033 / 0.0002 = 16.5.
  tint = (DaylightDuv - ((u - lu) * nu + (v - lv) * nv)) / DuvPerTint;
}

void WhiteInProPhoto(double x, double y, double& r, double& g, double& b) {
  static constexpr TMatrix3 fromXyz = InvertMatrix(ProPhotoToXyz);
  MulVector(fromXyz, x / y, 1, (1 - x - y) / y, r, g, b);
}

TWhiteBalanceInfo WhiteBalanceFromCamera(std::span<const float> camMul,
                                         std::span<const float> preMul,
                                         std::span<const float> rgbCam) {
  const TWhiteBalanceInfo result = DefaultWhiteBalance();
  if (camMul.size() < 3 || preMul.size() < 3 || rgbCam.size() < 9) return result;
  // The negated comparisons also reject NaN, which would pass a plain <= 0 test.
  for (int i = 0; i < 3; ++i)
    if (!(camMul[i] > 0) || !(preMul[i] > 0)) return result;
  double s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = 0;
    // The light's colour in camera terms, relative to daylight: equal camMul and preMul give (1,
    // 1, 1) before the matrix. A common factor in camMul drops out later, when XYZ is divided by
    // its sum.
    for (int j = 0; j < 3; ++j)
      s[i] += double(rgbCam[3 * i + j]) * (double(preMul[j]) / camMul[j]);
    if (!(s[i] > 0)) return result;
  }
  double cx, cy, cz;
  MulVector(SrgbToXyz, s[0], s[1], s[2], cx, cy, cz);
  const double sum = cx + cy + cz;
  if (!(sum > 0)) return result;
  double kelvin, tint;
  XYToKelvinTint(cx / sum, cy / sum, kelvin, tint);
  if (!(kelvin >= 1800 && kelvin <= 30000 && std::abs(tint) <= 200)) return result;
  return TWhiteBalanceInfo{true, std::nearbyint(kelvin), std::nearbyint(tint)};
}

void WhiteBalanceGains(const TWhiteBalanceInfo& shot, double kelvin, double tint, double& r,
                       double& g, double& b) {
  // Skips the division so that an unchanged setting gives exactly 1, free of rounding.
  if (std::abs(kelvin - shot.ShotKelvin) <= 1e-6 && std::abs(tint - shot.ShotTint) <= 1e-6) {
    r = g = b = 1;
    return;
  }
  double x, y, r0, g0, b0, r1, g1, b1;
  KelvinTintToXY(shot.ShotKelvin, shot.ShotTint, x, y);
  WhiteInProPhoto(x, y, r0, g0, b0);
  KelvinTintToXY(kelvin, tint, x, y);
  WhiteInProPhoto(x, y, r1, g1, b1);
  // Shot over target: a target above the shot temperature has a bluer white, so blue is lowered
  // and the picture warms.
  r = r0 / r1;
  g = g0 / g1;
  b = b0 / b1;
}

void HueLight(double hue, double& r, double& g, double& b) {
  double h = 6 * Frac(hue / 360);
  // Frac keeps the sign, so hue -60 gives -1 here and becomes 5, the same as hue 300.
  if (h < 0) h += 6;
  // A triangle wave, 0 at even h and 1 at odd h. Hue 90 gives h = 1.5, x = 0.5 and sector 1, so
  // (0.5, 1, 0) before decoding.
  const double x = 1 - std::abs(Frac(h / 2) * 2 - 1);
  // A NaN hue lands in the last branch instead of converting NaN to an integer.
  const int sector = h >= 0 && h < 6 ? int(h) : 5;
  const double sectors[6][3] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
  r = SrgbDecode(sectors[sector][0]);
  g = SrgbDecode(sectors[sector][1]);
  b = SrgbDecode(sectors[sector][2]);
}

bool FilterGains(double mired, double hue, double density, double& r, double& g, double& b) {
  r = g = b = 1;
  bool active = false;
  if (std::abs(mired) > 0.0005) {
    constexpr double referenceMired = 1000000 / ReferenceKelvin;  // 181.8181818181818
    // A shift of +100 leaves 81.8 mired, about 12222 K. The floor of 20 keeps the divisor positive
    // for large shifts; the clamp then limits the result to 25000 K.
    const double target =
        std::clamp(1000000 / std::max(referenceMired - mired, 20.0), MinKelvin, MaxKelvin);
    WhiteBalanceGains(TWhiteBalanceInfo{false, ReferenceKelvin, 0}, target, 0, r, g, b);
    active = true;
  }
  const double d = std::clamp(density, 0.0, 100.0) / 100 * MaxHold;
  if (d > 0.0005) {
    double lr, lg, lb;
    HueLight(hue, lr, lg, lb);
    // Multiplies onto the mired gains. At density 50, d is 0.46, so a red filter leaves red alone
    // and scales green and blue by 0.54.
    r *= 1 - d * (1 - lr);
    g *= 1 - d * (1 - lg);
    b *= 1 - d * (1 - lb);
    active = true;
  }
  return active;
}
