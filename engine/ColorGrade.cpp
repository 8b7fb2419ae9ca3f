#include "engine/ColorGrade.h"

#include <algorithm>
#include <cmath>

#include "engine/ColorMath.h"

const std::array<const char*, GradeZoneCount> GradeZoneNames{"Shadows", "Midtones", "Highlights",
                                                             "Global"};
const std::array<const char*, GradeZoneCount> GradeZoneIds{"shadows", "midtones", "highlights",
                                                           "global"};
const std::array<const char*, MixerBandCount> MixerBandNames{"Red",  "Orange", "Yellow", "Green",
                                                             "Aqua", "Blue",   "Purple", "Magenta"};
const std::array<const char*, MixerBandCount> MixerBandIds{"red",  "orange", "yellow", "green",
                                                           "aqua", "blue",   "purple", "magenta"};

namespace {

const char* const PropertyNames[] = {"Hue", "Sat", "Lum"};

using TMatrix3f = std::array<std::array<float, 3>, 3>;

constexpr TMatrix3f ToSingle(const TMatrix3& m) {
  TMatrix3f r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = float(m[i][j]);
  return r;
}

// The stages work on 32-bit pixels with 32-bit constants, as the GPU does.
constexpr TMatrix3f ProPhotoToSrgbF = ToSingle(ProPhotoToSrgb);
constexpr TMatrix3f SrgbToProPhotoF = ToSingle(SrgbToProPhoto);
constexpr float LumRF = float(LumR), LumGF = float(LumG), LumBF = float(LumB);

inline void MulVector(const TMatrix3f& m, float a, float b, float c, float& x, float& y, float& z) {
  x = m[0][0] * a + m[0][1] * b + m[0][2] * c;
  y = m[1][0] * a + m[1][1] * b + m[1][2] * c;
  z = m[2][0] * a + m[2][1] * b + m[2][2] * c;
}

// Settings come from outside: a value that is not finite counts as the setting's default, so no
// block ever carries a NaN.
double Finite(double v, double fallback = 0) {
  return std::isfinite(v) ? v : fallback;
}
double Setting(double v, double lo, double hi, double fallback = 0) {
  return std::clamp(Finite(v, fallback), lo, hi);
}

// Negative values and NaN become 0.
inline float NotNegative(float v) {
  return v > 0 ? v : 0;
}

inline float SmoothStep(float t) {
  return t * t * (3 - 2 * t);
}

// Each band's distance to the next one, the last band's to red at 360 degrees.
constexpr std::array<double, MixerBandCount> MixerBandWidth = [] {
  std::array<double, MixerBandCount> w{};
  for (int k = 0; k < MixerBandCount; ++k)
    w[k] = (k == MixerBandCount - 1 ? 360 : MixerBandHue[k + 1]) - MixerBandHue[k];
  return w;
}();

}  // namespace

QString GradeKey(TGradeZone zone, TColorProperty property) {
  return QStringLiteral("grade") + QLatin1String(GradeZoneNames[zone]) +
         QLatin1String(PropertyNames[property]);
}

QString MixerKey(TMixerBand band, TColorProperty property) {
  return QStringLiteral("mix") + QLatin1String(MixerBandNames[band]) +
         QLatin1String(PropertyNames[property]);
}

TGradeSettings DefaultGradeSettings() {
  return TGradeSettings{};
}

bool GradeIsDefault(const TGradeSettings& grading) {
  return std::all_of(grading.Wheels.begin(), grading.Wheels.end(),
                     [](const TGradeWheel& w) { return w.Sat == 0 && w.Lum == 0; });
}

bool MixerIsDefault(const TMixerSettings& mixer) {
  for (int b = 0; b < MixerBandCount; ++b)
    if (mixer.Hue[b] != 0 || mixer.Sat[b] != 0 || mixer.Lum[b] != 0) return false;
  return true;
}

void HsvToRgb(double hue, double sat, double value, double& r, double& g, double& b) {
  // Inside 0..360 the wrap would subtract exactly 0, so only other hues pay for it.
  const double wrapped = hue > 0 && hue < 360 ? hue : hue - 360 * std::floor(hue / 360);
  const double h = wrapped / 60;
  // Kept as a double: a NaN hue takes the last case. A positive h truncates by conversion.
  const double i = h > 0 && h < 7 ? double(int(h)) : std::trunc(h);
  const double f = h - i;
  const double p = value * (1 - sat), q = value * (1 - sat * f), t = value * (1 - sat * (1 - f));
  if (i == 0)
    r = value, g = t, b = p;
  else if (i == 1)
    r = q, g = value, b = p;
  else if (i == 2)
    r = p, g = value, b = t;
  else if (i == 3)
    r = p, g = q, b = value;
  else if (i == 4)
    r = t, g = p, b = value;
  else
    r = value, g = p, b = q;
}

void RgbToHsv(double r, double g, double b, double& hue, double& sat, double& value) {
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  value = max;
  sat = max <= 0 ? 0 : (max - min) / max;
  const double d = max - min;
  if (d <= 1e-12) {
    hue = 0;
    return;
  }
  double h;
  if (r == max)
    h = (g - b) / d;
  else if (g == max)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  hue = 60 * h;
  if (hue < 0) hue += 360;
}

void PixelHueSat(double r, double g, double b, double& hue, double& sat) {
  double sr, sg, sb, value;
  MulVector(ProPhotoToSrgb, r, g, b, sr, sg, sb);
  RgbToHsv(EncodeLum(NotNegative(float(sr))), EncodeLum(NotNegative(float(sg))),
           EncodeLum(NotNegative(float(sb))), hue, sat, value);
}

void WheelColor(double hue, double sat, double& r, double& g, double& b) {
  HsvToRgb(hue, Setting(sat, 0, 100) / 100, 1, r, g, b);
}

void WheelTint(double hue, double sat, double& r, double& g, double& b) {
  double pr, pg, pb;
  HsvToRgb(hue, 1, 1, pr, pg, pb);
  const double y = 0.2126 * pr + 0.7152 * pg + 0.0722 * pb;  // sRGB luminance weights
  const double k = Setting(sat, 0, 100) / 100 * 0.16;
  MulVector(SrgbToProPhoto, (pr - y) * k, (pg - y) * k, (pb - y) * k, r, g, b);
}

TGradeGpuBlock GradeGpuParams(const TGradeSettings& grading) {
  TGradeGpuBlock p{};
  const double balance = Setting(grading.Balance, -100, 100) * -0.25 / 100;
  const double width = Setting(grading.Blend, 0, 100, 50) * 0.3 / 100 + 0.04;
  p[0] = float(0.3 + balance - width);
  p[1] = float(0.3 + balance + width);
  p[2] = float(0.7 + balance - width);
  p[3] = float(0.7 + balance + width);
  for (int z = 0; z < GradeZoneCount; ++z) {
    const TGradeWheel& wheel = grading.Wheels[z];
    p[4 + z] = float(Setting(wheel.Lum, -100, 100) / 100 * 0.22);
    double r, g, b;
    WheelTint(Finite(wheel.Hue), wheel.Sat, r, g, b);
    p[8 + 3 * z] = float(r);
    p[9 + 3 * z] = float(g);
    p[10 + 3 * z] = float(b);
  }
  return p;
}

TMixerGpuBlock MixerGpuParams(const TMixerSettings& mixer) {
  TMixerGpuBlock p{};
  for (int b = 0; b < MixerBandCount; ++b) {
    p[3 * b] = float(Setting(mixer.Hue[b], -100, 100) / 100 * 30);
    p[3 * b + 1] = float(Setting(mixer.Sat[b], -100, 100) / 100);
    p[3 * b + 2] = float(Setting(mixer.Lum[b], -100, 100) / 100 * 0.6);
  }
  return p;
}

TGradeStage::TGradeStage(const TGradeSettings& grading) {
  const TGradeGpuBlock p = GradeGpuParams(grading);
  fLo0 = p[0];
  fLo1 = p[1];
  fHi0 = p[2];
  fHi1 = p[3];
  fLoWidth = fLo1 - fLo0;
  fHiWidth = fHi1 - fHi0;
  std::copy(p.begin() + 4, p.begin() + 8, fLum.begin());
  std::copy(p.begin() + 8, p.end(), fTint.begin());
}

void TGradeStage::Process(float& r, float& g, float& b) const {
  Process(LumTables(), r, g, b);
}

void TGradeStage::Process(const TLumTables& tables, float& r, float& g, float& b) const {
  r = NotNegative(r);
  g = NotNegative(g);
  b = NotNegative(b);
  const float l = EncodeLum(tables, LumRF * r + LumGF * g + LumBF * b);
  float s = l <= fLo0 ? 1 : (l >= fLo1 ? 0 : 1 - SmoothStep((l - fLo0) / fLoWidth));
  float h = l <= fHi0 ? 0 : (l >= fHi1 ? 1 : SmoothStep((l - fHi0) / fHiWidth));
  float m;
  if (s + h > 1) {  // wide blends make the zones overlap
    const float sum = s + h;
    s /= sum;
    h /= sum;
    m = 0;
  } else {
    m = 1 - s - h;
  }
  const float shift =
      s * fLum[gzShadows] + m * fLum[gzMidtones] + h * fLum[gzHighlights] + fLum[gzGlobal];
  const auto channel = [&](float v, int c) {
    return DecodeLum(tables, EncodeLum(tables, v) + shift + s * fTint[3 * gzShadows + c] +
                                 m * fTint[3 * gzMidtones + c] + h * fTint[3 * gzHighlights + c] +
                                 fTint[3 * gzGlobal + c]);
  };
  r = channel(r, 0);
  g = channel(g, 1);
  b = channel(b, 2);
}

TMixerStage::TMixerStage(const TMixerSettings& mixer) {
  const TMixerGpuBlock p = MixerGpuParams(mixer);
  for (int b = 0; b < MixerBandCount; ++b) {
    fHue[b] = p[3 * b];
    fSat[b] = p[3 * b + 1];
    fLum[b] = p[3 * b + 2];
  }
}

void TMixerStage::Process(float& r, float& g, float& b) const {
  Process(LumTables(), r, g, b);
}

void TMixerStage::Process(const TLumTables& tables, float& r, float& g, float& b) const {
  float sr, sg, sb;
  MulVector(ProPhotoToSrgbF, r, g, b, sr, sg, sb);
  double hue, sat, value;
  RgbToHsv(EncodeLum(tables, NotNegative(sr)), EncodeLum(tables, NotNegative(sg)),
           EncodeLum(tables, NotNegative(sb)), hue, sat, value);
  if (sat < 0.01 || value <= 0) return;
  // The last band at or below the hue (the last band for NaN), counted without branches.
  int k = 0;
  for (int j = 1; j < MixerBandCount; ++j)
    k += !(MixerBandHue[j] > hue);
  const int next = (k + 1) % MixerBandCount;
  const float t = SmoothStep(float((hue - MixerBandHue[k]) / MixerBandWidth[k]));
  const float dh = (1 - t) * fHue[k] + t * fHue[next];
  const float ds = (1 - t) * fSat[k] + t * fSat[next];
  const float dl = (1 - t) * fLum[k] + t * fLum[next];
  if (dh == 0 && ds == 0 && dl == 0) return;
  // Hue and value changes fade in with saturation: near-greys have no reliable hue.
  const float fade = sat <= 0.02 ? 0 : (sat >= 0.25 ? 1 : SmoothStep(float((sat - 0.02) / 0.23)));
  double nr, ng, nb;
  HsvToRgb(hue + dh * fade, std::clamp(sat * (1 + ds), 0.0, 1.0), value * (1 + dl * fade), nr, ng,
           nb);
  MulVector(SrgbToProPhotoF, DecodeLum(tables, float(nr)), DecodeLum(tables, float(ng)),
            DecodeLum(tables, float(nb)), r, g, b);
}

IColorStage CreateGradeStage(const TGradeSettings& grading) {
  if (GradeIsDefault(grading)) return nullptr;
  return std::make_shared<TGradeStage>(grading);
}

IColorStage CreateMixerStage(const TMixerSettings& mixer) {
  if (MixerIsDefault(mixer)) return nullptr;
  return std::make_shared<TMixerStage>(mixer);
}
