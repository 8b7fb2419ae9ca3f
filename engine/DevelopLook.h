#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "engine/ColorGrade.h"
#include "engine/ColorMath.h"
#include "engine/EditState.h"
#include "engine/GpuLookDesc.h"
#include "engine/ToneCurve.h"

// The develop look: the per-pixel development of linear working-space values (ProPhoto, D50, 1.0
// the largest 16-bit sample, never clipped above) from the settings of one edit target. It is
// built once from an edit state and then applied to every pixel of a picture on many threads.
//
// Steps, each skipped when it would do nothing: channel gains (temperature, tint, white balance,
// photographic filter and exposure folded into three multipliers), the tone table, saturation and
// vibrance, the luma curve, the channel curves, the colour mixer, colour grading, and film grain
// tied to native source positions.

// One target's look values. Scalars are slider values; Exposure is in stops, less the neutral
// density filter.
struct TLookSettings {
  double Temperature = 0;
  double Tint = 0;
  double Exposure = 0;
  double Contrast = 0;
  double Highlights = 0;
  double Shadows = 0;
  double Whites = 0;
  double Blacks = 0;
  double Vibrance = 0;
  double Saturation = 0;
  std::array<TCurve, CurveChannelCount> Curves{};  // by TCurveChannel; empty is the identity
  TMixerSettings Mixer{};
  TGradeSettings Grade{};
  // R, G, B gains of white balance and photographic filter; a first gain of 0 means none.
  std::array<double, 3> KelvinGain{};
  double GrainAmount = 0;  // 0..100
  double GrainSize = 25;   // 0..100
};

// A table over the perceptual value 0..1 in steps of 1/4096, both ends included.
using TLut = std::array<float, GpuLutSize>;
static_assert(sizeof(TLut) == GpuLutSize * sizeof(float), "copied into the description as it is");

// What every look does to a pixel. Looks are immutable once built and shared by all rows of a
// parallel render: both operations only read the look.
class TLook {
 public:
  virtual ~TLook() = default;
  // The global adjustments, without grain.
  virtual void Process(float& r, float& g, float& b) const = 0;
  // The whole look at native source position (x, y). viewZoom is the display pixels per native
  // pixel of this render; it only weakens grain cells smaller than a display pixel, and renders
  // that show no view (export, thumbnails, stored pictures) keep 1.
  virtual void ProcessAt(float x, float y, float& r, float& g, float& b,
                         float viewZoom = 1) const = 0;
  // A row of count pixels developed in place: pixel k at native position (x[k], y[k]). Bit for
  // bit what ProcessAt gives each pixel, only cheaper per pixel; renderers call it once per row.
  // The arrays may not overlap one another.
  virtual void ProcessRow(const float* x, const float* y, float* r, float* g, float* b, int count,
                          float viewZoom = 1) const;
};
using IDevelopLook = std::shared_ptr<const TLook>;

// The global look of one target. Everything is fixed by the constructor; the five tables take
// about 80 KB.
class TDevelopLook final : public TLook, public TGpuLook {
 public:
  explicit TDevelopLook(const TLookSettings& settings);

  void Process(float& r, float& g, float& b) const override;
  void ProcessAt(float x, float y, float& r, float& g, float& b, float viewZoom = 1) const override;
  // Stage by stage over the whole row, each stage a tight loop.
  void ProcessRow(const float* x, const float* y, float* r, float* g, float* b, int count,
                  float viewZoom = 1) const override;

  // Never refused: the card draws every global look.
  bool GpuDescribe(TGpuLookDesc& desc) const override;
  bool GpuAddLook(TGpuLookDesc& desc, int& index) const override;

 private:
  // The whole look, with grain when asked.
  void Develop(float& r, float& g, float& b, float x, float y, float viewZoom, bool grain) const;

  const TLumTables* fTables;
  bool fGrain;
  float fGrainAmp, fGrainCell;
  float fGainR, fGainG, fGainB;
  bool fGains;
  bool fStages;  // any step after the gains but grain: Develop is needed
  bool fTone;
  TLut fLut;
  bool fColor;
  float fSaturation, fVibrance;
  bool fLumaCurve;
  TLut fLumaLut;
  bool fChannelCurves;
  std::array<TLut, 3> fChannelLut;
  std::array<bool, 3> fChannelIdentity;  // the table is FillIdentity's: rows skip reading it
  std::optional<TMixerStage> fMixer;     // none when default
  std::optional<TGradeStage> fGrade;
  // The mixer's and grading stage's numbers, for the wide row kernels.
  TMixerGpuBlock fMixerBlock{};
  TGradeGpuBlock fGradeBlock{};
  TMixerSettings fMixerSettings;
  TGradeSettings fGradeSettings;
};

// One target's settings from an edit state (may be none). Every value goes through the clamping
// reader: absent, not a number or not finite means the default. A section whose id is in disabled
// reads as its defaults ("wb" also drops temperature and tint). White balance is read for target
// "g" only, against the shot white balance; masks never get white-balance gains.
TLookSettings LookSettingsFromState(const IEditState& state, const QString& target,
                                    const QStringList& disabled, const TWhiteBalanceInfo& shot);
// The same with DefaultWhiteBalance.
TLookSettings LookSettingsFromState(const IEditState& state, const QString& target,
                                    const QStringList& disabled);

// True when the look would change nothing. GrainSize does not count; NaN is not 0.
bool LookSettingsAreDefault(const TLookSettings& settings);
// At least 2 points and not the identity.
bool CurveActive(const TCurve& curve);

// No look for default settings.
IDevelopLook CreateLook(const TLookSettings& settings);
// The look of a target without shot white balance (mask looks).
IDevelopLook CreateLookFromState(const IEditState& state, const QString& target,
                                 const QStringList& disabled);

// A table at perceptual value p: entry 0 at or below 0, continued with slope 1 above 1, linear
// between entries otherwise.
[[gnu::always_inline]] inline float LutAt(const TLut& table, float p) {
  constexpr int steps = GpuLutSize - 1;
  if (!(p > 0)) return table[0];
  if (p >= 1) return table[steps] + (p - 1);
  const float u = p * float(steps);
  const int64_t j = int64_t(u);  // p < 1, so j <= 4095
  const float* e = table.data() + j;
  return e[0] + (e[1] - e[0]) * (u - float(j));
}
// Changes the luminance through a table keeping the colour ratios; where the gain would pass 64,
// and for black or negative luminance, the missing luminance is added as neutral grey.
void ApplyLuma(const TLut& table, float& r, float& g, float& b);
