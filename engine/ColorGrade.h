#pragma once

#include <QString>
#include <array>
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
void HsvToRgb(double hue, double sat, double value, double& r, double& g, double& b);
// Hue 0 <= h < 360, 0 for a grey; ties for the largest channel go to red, then green.
void RgbToHsv(double r, double g, double b, double& hue, double& sat, double& value);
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
  std::array<float, MixerBandCount> fHue;
  std::array<float, MixerBandCount> fSat;
  std::array<float, MixerBandCount> fLum;
};

// No stage when the settings change nothing.
IColorStage CreateGradeStage(const TGradeSettings& grading);
IColorStage CreateMixerStage(const TMixerSettings& mixer);
