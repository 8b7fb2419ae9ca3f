#pragma once

#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "engine/ColorMath.h"

// Two colour stages of the develop look and the colour functions around them: colour grading (three
// tonal zones and a global wheel, with a blend that widens the zone transitions and a balance that
// moves them) and the colour mixer (eight hue bands, each shifting hue, saturation and luminance).
// Pixels are linear working-space floats (ProPhoto, D50, may exceed 1). Both stages are packed into
// float blocks that the processor stage and the GPU description share, so both compute one look.

enum TGradeZone { gzShadows, gzMidtones, gzHighlights, gzGlobal };
inline constexpr int GradeZoneCount = 4;
// Parameter-name parts and language-key parts ("develop.grade.zone." + id).
extern const std::array<const char*, GradeZoneCount> GradeZoneNames;
extern const std::array<const char*, GradeZoneCount> GradeZoneIds;

enum TMixerBand { mbRed, mbOrange, mbYellow, mbGreen, mbAqua, mbBlue, mbPurple, mbMagenta };
inline constexpr int MixerBandCount = 8;
// Parameter-name parts and language-key parts ("develop.mixer.band." + id).
extern const std::array<const char*, MixerBandCount> MixerBandNames;
extern const std::array<const char*, MixerBandCount> MixerBandIds;
// Band centres in degrees; uneven on purpose (90 degrees from yellow to green, 35 from blue to
// purple).
inline constexpr std::array<double, MixerBandCount> MixerBandHue{0,   30,  60,  120,
                                                                 180, 240, 275, 320};

// The three values of a wheel or a band, as they appear in parameter names.
enum TColorProperty { cpHue, cpSat, cpLum };

struct TGradeWheel {
  double Hue = 0;  // degrees
  double Sat = 0;  // 0..100
  double Lum = 0;  // -100..100
};

// Ranges are applied when a stage or a GPU block is built, not when the values are read.
struct TGradeSettings {
  std::array<TGradeWheel, GradeZoneCount> Wheels{};
  double Blend = 50;   // 0..100
  double Balance = 0;  // -100..100
};

struct TMixerSettings {
  std::array<double, MixerBandCount> Hue{};  // -100..100 each
  std::array<double, MixerBandCount> Sat{};
  std::array<double, MixerBandCount> Lum{};
};

// "grade" + zone name + property ("gradeShadowsHue"); besides these, "gradeBlend" and
// "gradeBalance".
QString GradeKey(TGradeZone zone, TColorProperty property);
// "mix" + band name + property ("mixBlueLum").
QString MixerKey(TMixerBand band, TColorProperty property);

TGradeSettings DefaultGradeSettings();
// All wheel saturations and luminances exactly 0; hue, blend and balance do not count, NaN does.
bool GradeIsDefault(const TGradeSettings& grading);
// All 24 values exactly 0.
bool MixerIsDefault(const TMixerSettings& mixer);

// HSV with the hue in degrees (wrapped into 0..360) and saturation and value as fractions.
inline void HsvToRgb(double hue, double sat, double value, double& r, double& g, double& b);
// Hue 0 <= h < 360, 0 for a grey; ties for the largest channel go to red, then green.
inline void RgbToHsv(double r, double g, double b, double& hue, double& sat, double& value);
// The hue (degrees) and saturation (0..1) a display shows for a working-space colour, measured on
// the perceptual scale of its sRGB channels.
void PixelHueSat(double r, double g, double b, double& hue, double& sat);
// Display colour of a wheel position (saturation 0..100).
void WheelColor(double hue, double sat, double& r, double& g, double& b);
// Working-space offset a wheel adds on the perceptual scale; it carries no sRGB luminance.
void WheelTint(double hue, double sat, double& r, double& g, double& b);

// The grading block: 0, 1 the shadow edges (weight 1 at or below [0], 0 at or above [1]); 2, 3 the
// highlight edges (0 at or below [2], 1 at or above [3]); 4..7 the perceptual luminance offsets of
// shadows, midtones, highlights and global; 8..19 their red, green and blue offsets, zone by zone.
using TGradeGpuBlock = std::array<float, 20>;
TGradeGpuBlock GradeGpuParams(const TGradeSettings& grading);
// The mixer block: per band in band order, the hue shift in degrees, the saturation change as a
// fraction and the value change as a fraction.
using TMixerGpuBlock = std::array<float, 24>;
TMixerGpuBlock MixerGpuParams(const TMixerSettings& mixer);

// A per-pixel colour operation, immutable once built and shared by all rows of a parallel loop.
class TColorStage {
 public:
  virtual ~TColorStage() = default;
  virtual void Process(float& r, float& g, float& b) const = 0;

 protected:
  static float SmoothStep(float t) { return t * t * (3 - 2 * t); }
  // Negative values and NaN become 0.
  static float NotNegative(float v) { return v > 0 ? v : 0; }
};
using IColorStage = std::shared_ptr<const TColorStage>;

// Blends each channel on the perceptual scale towards the wheels of the zones the pixel's lightness
// falls in. Negative channels become 0.
class TGradeStage final : public TColorStage {
 public:
  explicit TGradeStage(const TGradeSettings& grading);
  void Process(float& r, float& g, float& b) const override;
  // The same with the perceptual tables at hand, for pixel loops.
  void Process(const TLumTables& tables, float& r, float& g, float& b) const;

 private:
  std::array<float, 3 * GradeZoneCount> fTint;
  std::array<float, GradeZoneCount> fLum;
  float fLo0, fLo1, fHi0, fHi1;
  float fLoWidth, fHiWidth;  // fLo1 - fLo0 and fHi1 - fHi0
};

// Moves hue, saturation and value of the pixel's display colour by the two bands around its hue.
// Greys and black pass unchanged.
class TMixerStage final : public TColorStage {
 public:
  explicit TMixerStage(const TMixerSettings& mixer);
  void Process(float& r, float& g, float& b) const override;
  void Process(const TLumTables& tables, float& r, float& g, float& b) const;

 private:
  // Each band's distance to the next one, the last band's to red at 360 degrees.
  static constexpr std::array<double, MixerBandCount> BandWidth = [] {
    std::array<double, MixerBandCount> w{};
    for (int k = 0; k < MixerBandCount; ++k)
      w[k] = (k == MixerBandCount - 1 ? 360 : MixerBandHue[k + 1]) - MixerBandHue[k];
    return w;
  }();

  std::array<float, MixerBandCount> fHue;
  std::array<float, MixerBandCount> fSat;
  std::array<float, MixerBandCount> fLum;
};

// No stage when the settings change nothing.
IColorStage CreateGradeStage(const TGradeSettings& grading);
IColorStage CreateMixerStage(const TMixerSettings& mixer);

// The pixel code, inline so that a look runs it without calls.

[[gnu::always_inline]] inline void HsvToRgb(double hue, double sat, double value, double& r,
                                            double& g, double& b) {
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

[[gnu::always_inline]] inline void RgbToHsv(double r, double g, double b, double& hue, double& sat,
                                            double& value) {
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

[[gnu::always_inline]] inline void TGradeStage::Process(const TLumTables& tables, float& r,
                                                        float& g, float& b) const {
  r = NotNegative(r);
  g = NotNegative(g);
  b = NotNegative(b);
  const float l = EncodeLum(tables, float(LumR) * r + float(LumG) * g + float(LumB) * b);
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

[[gnu::always_inline]] inline void TMixerStage::Process(const TLumTables& tables, float& r,
                                                        float& g, float& b) const {
  float sr, sg, sb;
  MulVector(ProPhotoToSrgbF, r, g, b, sr, sg, sb);
  double hue, sat, value;
  RgbToHsv(EncodeLum(tables, NotNegative(sr)), EncodeLum(tables, NotNegative(sg)),
           EncodeLum(tables, NotNegative(sb)), hue, sat, value);
  if (sat < 0.01 || value <= 0) return;
  int k = MixerBandCount - 1;
  while (k > 0 && MixerBandHue[k] > hue)
    --k;
  const int next = (k + 1) % MixerBandCount;
  const float t = SmoothStep(float((hue - MixerBandHue[k]) / BandWidth[k]));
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
