/*
 * Turns colour grading and mixer settings into the packed float blocks and the stage objects that
 * apply them to pixels. The settings are clamped and scaled in GradeGpuParams and MixerGpuParams,
 * and the stage constructors unpack those same blocks instead of computing values of their own.
 * The Create functions return null for settings that change nothing. The wheel and hue helpers
 * convert between display colours and the working space, and WheelTint also feeds the grading
 * block.
 */
#include "engine/ColorGrade.h"

#include <algorithm>
#include <cmath>

#include "engine/ColorMath.h"

// The order must follow TGradeZone, whose values index the array, and the names become part of the
// parameter keys.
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

// Settings come from outside: a value that is not finite counts as the setting's default, so no
// block ever carries a NaN.
double Finite(double v, double fallback = 0) {
  return std::isfinite(v) ? v : fallback;
}
// The finite check comes first because std::clamp would let a NaN through. An infinite value also
// becomes the fallback, not the nearer limit.
double Setting(double v, double lo, double hi, double fallback = 0) {
  return std::clamp(Finite(v, fallback), lo, hi);
}

// Negative values and NaN become 0.
inline float NotNegative(float v) {
  return v > 0 ? v : 0;
}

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

// A NaN is unequal to 0, so it counts as a change here, yet the block built from it holds 0 in its
// place.
bool GradeIsDefault(const TGradeSettings& grading) {
  return std::all_of(grading.Wheels.begin(), grading.Wheels.end(),
                     [](const TGradeWheel& w) { return w.Sat == 0 && w.Lum == 0; });
}

bool MixerIsDefault(const TMixerSettings& mixer) {
  for (int b = 0; b < MixerBandCount; ++b)
    if (mixer.Hue[b] != 0 || mixer.Sat[b] != 0 || mixer.Lum[b] != 0) return false;
  return true;
}

void PixelHueSat(double r, double g, double b, double& hue, double& sat) {
  double sr, sg, sb, value;
  MulVector(ProPhotoToSrgb, r, g, b, sr, sg, sb);
  RgbToHsv(EncodeLum(NotNegative(float(sr))), EncodeLum(NotNegative(float(sg))),
           EncodeLum(NotNegative(float(sb))), hue, sat, value);
}

void WheelColor(double hue, double sat, double& r, double& g, double& b) {
  // Value stays at 1, so saturation 0 gives white.
  HsvToRgb(hue, Setting(sat, 0, 100) / 100, 1, r, g, b);
}

void WheelTint(double hue, double sat, double& r, double& g, double& b) {
  double pr, pg, pb;
  HsvToRgb(hue, 1, 1, pr, pg, pb);
  // The weights add up to 1, so subtracting y from each channel leaves a colour of zero luminance.
  // Pure red at saturation 100 gives about 0.126, -0.034, -0.034 before the conversion to the
  // working space.
  const double y = 0.2126 * pr + 0.7152 * pg + 0.0722 * pb;  // sRGB luminance weights
  const double k = Setting(sat, 0, 100) / 100 * 0.16;
  MulVector(SrgbToProPhoto, (pr - y) * k, (pg - y) * k, (pb - y) * k, r, g, b);
}

TGradeGpuBlock GradeGpuParams(const TGradeSettings& grading) {
  TGradeGpuBlock p{};
  // A positive balance moves all four edges down, by 0.25 at 100, so more tones count as
  // highlights.
  const double balance = Setting(grading.Balance, -100, 100) * -0.25 / 100;
  // Half the width of a transition: blend 50 gives 0.19 and, at balance 0, the edges 0.11, 0.49,
  // 0.51 and 0.89. The added 0.04 keeps each transition wider than zero, as the stage divides by
  // that width.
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
    // A hue setting of 50 becomes a shift of 15 degrees.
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
  // Slots 4..7 and 8..19 have to match the order in which GradeGpuParams fills them.
  std::copy(p.begin() + 4, p.begin() + 8, fLum.begin());
  std::copy(p.begin() + 8, p.end(), fTint.begin());
}

void TGradeStage::Process(float& r, float& g, float& b) const {
  float pr = r, pg = g, pb = b;  // in registers, apart from anything the tables might alias
  Process(LumTables(), pr, pg, pb);
  r = pr;
  g = pg;
  b = pb;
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
  float pr = r, pg = g, pb = b;  // in registers, apart from anything the tables might alias
  Process(LumTables(), pr, pg, pb);
  r = pr;
  g = pg;
  b = pb;
}

IColorStage CreateGradeStage(const TGradeSettings& grading) {
  if (GradeIsDefault(grading)) return nullptr;
  return std::make_shared<TGradeStage>(grading);
}

// Callers must expect null, which means there is nothing to apply.
IColorStage CreateMixerStage(const TMixerSettings& mixer) {
  if (MixerIsDefault(mixer)) return nullptr;
  return std::make_shared<TMixerStage>(mixer);
}
