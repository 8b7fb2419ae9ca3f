/*
 * Turns the settings of one target into gains and lookup tables, then develops linear pixels with
 * them. The constructor does the costly work once: it folds the colour and exposure sliders into
 * three gains, fills the tables and sets a flag for each step that has an effect. Develop runs the
 * flagged steps on a single pixel, ProcessRow runs them one after another over a row, and
 * GpuAddLook copies the same numbers into a description for the graphics card. The pixel methods
 * just read the members, so threads can share a look. A change to a step or to their order belongs
 * in Develop and ProcessRow alike, as both must give the same bits.
 */
#include "engine/DevelopLook.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Grain.h"
#include "engine/LutMemo.h"
#include "engine/LookRowsAvx2.h"

namespace {

constexpr float LumRF = float(LumR), LumGF = float(LumG), LumBF = float(LumB);
constexpr int LutSteps = GpuLutSize - 1;

// Settings built by hand may hold anything; a value that is not finite counts as its default, so
// no table or gain ever carries a NaN.
double Finite(double v, double fallback = 0) {
  return std::isfinite(v) ? v : fallback;
}

inline float Luminance(float r, float g, float b) {
  return LumRF * r + LumGF * g + LumBF * b;
}

// The tone operator: an S-curve around 0.4614 for contrast on a power scale, then the four range
// sliders as bumps, limited to 0..1.6 and made non-decreasing.
void FillToneLut(const TLookSettings& s, TLut& lut) {
  const double c = Finite(s.Contrast) / 100, hl = Finite(s.Highlights) / 100,
               sh = Finite(s.Shadows) / 100, wh = Finite(s.Whites) / 100,
               bk = Finite(s.Blacks) / 100;
  // The power that takes 0.4614 to 0.5, about 0.896. The S-curve below is symmetric about 0.5, so
  // this puts its fixed point at 0.4614 on the table's own scale.
  const double t = std::log(0.5) / std::log(0.4614);
  for (int i = 0; i <= LutSteps; ++i) {
    const double x = double(i) / LutSteps;
    double y = std::pow(x, t);
    // The added term is 0 at y = 0, 0.5 and 1, so contrast moves neither the ends nor the pivot.
    // With c = 1, y = 0.75 rises by 1.8 * 0.75 * 0.25 * 0.5 to about 0.919.
    y = y + 1.8 * c * y * (1 - y) * (2 * y - 1);
    // Strong contrast pushes small y below 0 (near black the slope is 1 - 1.8 at c = 1), and a
    // fractional power of a negative number is NaN, hence the max.
    double v = std::pow(std::max(y, 0.0), 1 / t);
    const double ix = 1 - x;
    // Blacks and whites act most at the ends, by 0.15 at full slider. Shadows and highlights leave
    // both ends alone and peak at x = 0.2 and x = 0.8, where 3.05 * 0.2 * 0.8^4 is about 0.25.
    v = v + 0.15 * bk * ix * ix * ix + 0.15 * wh * x * x * x + 3.05 * sh * x * ix * ix * ix * ix +
        3.05 * hl * x * x * x * x * ix;
    float e = float(std::clamp(v, 0.0, 1.6));
    // Opposing sliders can make the sum fall as x rises. Holding the previous entry gives a flat
    // stretch there, so a brighter input is not mapped below a darker one.
    if (i > 0 && e < lut[i - 1]) e = lut[i - 1];
    lut[i] = e;
  }
}

// FillToneLut through the memo: the table depends on the five range values alone.
void ToneLut(const TLookSettings& s, TLut& lut) {
  static TLutMemo<TLut> memo;
  // The key has to hold each setting FillToneLut reads, after the same Finite; one left out would
  // bring back a table made for other settings.
  memo.Get({Finite(s.Contrast), Finite(s.Highlights), Finite(s.Shadows), Finite(s.Whites),
            Finite(s.Blacks)},
           lut, [&](TLut& table) { FillToneLut(s, table); });
}

// With 4096 steps each i / 4096 is exact as a float, which the bitwise identity test in the
// constructor relies on.
void FillIdentity(TLut& lut) {
  for (int i = 0; i <= LutSteps; ++i)
    lut[i] = float(double(i) / LutSteps);
}

void FillCurve(const TCurve& curve, TLut& lut) {
  if (!CurveActive(curve)) {
    FillIdentity(lut);
    return;
  }
  // One memo serves the luma, RGB and single channel curves, which works because the table depends
  // on nothing but the points that make up the key.
  static TLutMemo<TLut> memo;
  std::vector<double> key;
  key.reserve(curve.size() * 2);
  for (const TCurvePoint& p : curve)
    key.insert(key.end(), {p.X, p.Y});
  memo.Get(key, lut, [&](TLut& table) { FillCurveLut(NormalizeCurve(curve), table); });
}

bool ExactlyOnes(const std::array<double, 3>& g) {
  return g[0] == 1 && g[1] == 1 && g[2] == 1;
}

bool HasKelvinGain(const std::array<double, 3>& g) {
  return g[0] != 0;
}

// Looks up the new luminance y2 on the perceptual scale and multiplies the channels by y2 / y,
// which keeps their ratios. With y = 0.001 and y2 = 0.1 the ratio of 100 is cut to 64; that
// reaches 0.064, and d adds the remaining 0.036 to each channel.
[[gnu::always_inline]] inline void ApplyLuma(const TLumTables& tables, const TLut& table, float& r,
                                             float& g, float& b) {
  const float y = Luminance(r, g, b);
  float y2, k;
  if (y > 1e-6f) {
    y2 = DecodeLum(tables, LutAt(table, EncodeLum(tables, y)));
    k = std::min(y2 / y, 64.0f);
  } else {
    // Too dark to divide by: with k = 0 the pixel's colour is dropped and the three channels get
    // the luminance of the first table entry, so lifted blacks come out grey.
    y2 = DecodeLum(tables, table[0]);
    k = 0;
  }
  const float d = y2 - y * k;
  r = r * k + d;
  g = g * k + d;
  b = b * k + d;
}

// A channel through its table; negative values read as 0.
[[gnu::always_inline]] inline float ChannelCurve(const TLumTables& tables, const TLut& table,
                                                 float v) {
  return DecodeLum(tables, LutAt(table, EncodeLum(tables, std::max(v, 0.0f))));
}

// Moves each channel away from or towards the luminance. Vibrance counts less the more saturated
// the pixel is: for 0.8, 0.6, 0.4 s is 0.5, so saturation 0.1 and vibrance 0.4 give a factor of
// 1.3. The floor of 0 stops at grey; a negative factor would flip the hue.
[[gnu::always_inline]] inline void SaturationVibrance(float saturation, float vibrance, float& r,
                                                      float& g, float& b) {
  const float y = Luminance(r, g, b);
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float s = mx > 1e-6f ? (mx - mn) / mx : 0;
  const float factor = std::max(0.0f, 1 + saturation + vibrance * (1 - s));
  r = y + (r - y) * factor;
  g = y + (g - y) * factor;
  b = y + (b - y) * factor;
}

[[gnu::always_inline]] inline void ChannelCurves(const TLumTables& tables,
                                                 const std::array<TLut, 3>& luts, float& r,
                                                 float& g, float& b) {
  r = ChannelCurve(tables, luts[0], r);
  g = ChannelCurve(tables, luts[1], g);
  b = ChannelCurve(tables, luts[2], b);
}

// One step over a row, the pixel in locals as in the single-pixel path.
template <typename TStep>
[[gnu::always_inline]] inline void EachPixel(float* r, float* g, float* b, int count,
                                             const TStep& step) {
  for (int k = 0; k < count; ++k) {
    float pr = r[k], pg = g[k], pb = b[k];
    // k counts from the pointers passed in, not from the start of the row; a step that needs a
    // position must add its own offset.
    step(pr, pg, pb, k);
    r[k] = pr;
    g[k] = pg;
    b[k] = pb;
  }
}

}  // namespace

void ApplyLuma(const TLut& table, float& r, float& g, float& b) {
  float pr = r, pg = g, pb = b;  // in registers, apart from anything the tables might alias
  ApplyLuma(LumTables(), table, pr, pg, pb);
  r = pr;
  g = pg;
  b = pb;
}

// The plain fallback for looks without a row path of their own: one virtual ProcessAt per pixel.
void TLook::ProcessRow(const float* x, const float* y, float* r, float* g, float* b, int count,
                       float viewZoom) const {
  for (int k = 0; k < count; ++k)
    ProcessAt(x[k], y[k], r[k], g[k], b[k], viewZoom);
}

bool CurveActive(const TCurve& curve) {
  return curve.size() >= 2 && !CurveIsIdentity(curve);
}

TDevelopLook::TDevelopLook(const TLookSettings& s) : fTables(&LumTables()) {
  // Finite has to come before the clamp, since std::clamp hands a NaN straight through.
  const double grainAmount = std::clamp(Finite(s.GrainAmount), 0.0, 100.0);
  const double grainSize = std::clamp(Finite(s.GrainSize, 25), 0.0, 100.0);
  fGrain = grainAmount > 0;
  fGrainAmp = float(grainAmount / 100 * 0.22);
  // The cell runs from 1 at size 0 to 4 at size 100; the default of 25 gives 1.75.
  fGrainCell = float(grainSize / 100 * 3 + 1);

  // Gains: temperature and tint, times white balance and filter, normalised so that a neutral grey
  // keeps its luminance, then scaled by the exposure.
  const double t = Finite(s.Temperature) / 100, n = Finite(s.Tint) / 100;
  const double exposure = Finite(s.Exposure);
  // Temperature moves red and blue in opposite directions: 100 gives red 2^0.45, about 1.37, and
  // blue about 0.73. Positive tint lowers green.
  double gain[3] = {std::exp2(0.45 * t), std::exp2(-0.3 * n), std::exp2(-0.45 * t)};
  bool kelvin = HasKelvinGain(s.KelvinGain);
  // A single gain that is not finite discards the whole set, so the picture is not tinted by the
  // remaining two.
  for (int c = 0; c < 3; ++c)
    kelvin = kelvin && std::isfinite(s.KelvinGain[c]);
  if (kelvin)
    for (int c = 0; c < 3; ++c)
      gain[c] *= s.KelvinGain[c];
  const double v = LumR * gain[0] + LumG * gain[1] + LumB * gain[2];
  // The exposure is multiplied in after the division by v; as part of the gains it would cancel
  // out.
  for (double& g : gain)
    g = g / v * std::exp2(exposure);
  fGainR = float(gain[0]);
  fGainG = float(gain[1]);
  fGainB = float(gain[2]);
  // Decided from the settings rather than the gains, because the division by v may leave a neutral
  // gain a rounding step away from 1.
  fGains = t != 0 || n != 0 || exposure != 0 || (kelvin && !ExactlyOnes(s.KelvinGain));

  fTone = Finite(s.Contrast) != 0 || Finite(s.Highlights) != 0 || Finite(s.Shadows) != 0 ||
          Finite(s.Whites) != 0 || Finite(s.Blacks) != 0;
  ToneLut(s, fLut);

  fSaturation = float(Finite(s.Saturation) / 100);
  fVibrance = float(Finite(s.Vibrance) / 100);
  fColor = fSaturation != 0 || fVibrance != 0;

  fLumaCurve = CurveActive(s.Curves[ccLuma]);
  FillCurve(s.Curves[ccLuma], fLumaLut);

  // Each channel table is the channel's curve applied after the RGB curve.
  fChannelCurves = CurveActive(s.Curves[ccRgb]) || CurveActive(s.Curves[ccRed]) ||
                   CurveActive(s.Curves[ccGreen]) || CurveActive(s.Curves[ccBlue]);
  if (fChannelCurves) {
    TLut m, k;
    FillCurve(s.Curves[ccRgb], m);
    for (int c = 0; c < 3; ++c) {
      // ccRed + c needs the red, green and blue curves to follow one another in that order in the
      // enum.
      FillCurve(s.Curves[ccRed + c], k);
      for (int i = 0; i <= LutSteps; ++i) {
        const float u = m[i] * float(LutSteps);
        // The cap keeps j + 1 inside the table: m[i] = 1 gives u = 4096, j = 4095 and a fraction
        // of 1, which reads exactly the last entry.
        const int j = std::min(int(u), LutSteps - 1);
        fChannelLut[c][i] = k[j] + (k[j + 1] - k[j]) * (u - float(j));
      }
    }
  } else {
    for (TLut& lut : fChannelLut)
      FillIdentity(lut);
  }
  TLut identity;
  FillIdentity(identity);
  // Compared after composing, so with a blue curve alone the red and green tables still match bit
  // for bit: their u is exactly i and the fraction adds nothing.
  for (int c = 0; c < 3; ++c)
    fChannelIdentity[size_t(c)] =
        std::memcmp(fChannelLut[size_t(c)].data(), identity.data(), sizeof(TLut)) == 0;

  // Kept because GpuAddLook builds its parameter blocks from these settings again.
  fMixerSettings = s.Mixer;
  fGradeSettings = s.Grade;
  if (!MixerIsDefault(s.Mixer)) {
    fMixer.emplace(s.Mixer);
    fMixerBlock = MixerGpuParams(s.Mixer);
  }
  if (!GradeIsDefault(s.Grade)) {
    fGrade.emplace(s.Grade);
    fGradeBlock = GradeGpuParams(s.Grade);
  }
  fStages = fTone || fColor || fLumaCurve || fChannelCurves || fMixer || fGrade;
}

void TDevelopLook::Develop(float& red, float& green, float& blue, float x, float y, float viewZoom,
                           bool grain) const {
  // Locals, not the caller's floats: a store through a reference might change a table, so the
  // compiler would otherwise write each step back to memory and read it again.
  float r = red, g = green, b = blue;
  const TLumTables& tables = *fTables;
  if (fGains) {
    r *= fGainR;
    g *= fGainG;
    b *= fGainB;
  }
  if (fTone) ApplyLuma(tables, fLut, r, g, b);
  if (fColor) SaturationVibrance(fSaturation, fVibrance, r, g, b);
  if (fLumaCurve) ApplyLuma(tables, fLumaLut, r, g, b);
  if (fChannelCurves) ChannelCurves(tables, fChannelLut, r, g, b);
  if (fMixer) fMixer->Process(tables, r, g, b);
  if (fGrade) fGrade->Process(tables, r, g, b);
  if (grain) GrainApply(tables, r, g, b, x, y, fGrainAmp, fGrainCell, viewZoom);
  red = r;
  green = g;
  blue = b;
}

// A look of gains only pays for no call.
void TDevelopLook::Process(float& r, float& g, float& b) const {
  if (fStages) {
    // Position and zoom matter to grain alone, which is switched off here, so 0, 0 and 1 are mere
    // fillers.
    Develop(r, g, b, 0, 0, 1, false);
  } else if (fGains) {
    r *= fGainR;
    g *= fGainG;
    b *= fGainB;
  }
}

void TDevelopLook::ProcessAt(float x, float y, float& r, float& g, float& b, float viewZoom) const {
  if (fStages || fGrain) {
    Develop(r, g, b, x, y, viewZoom, fGrain);
  } else if (fGains) {
    r *= fGainR;
    g *= fGainG;
    b *= fGainB;
  }
}

// Every pixel goes through the same steps in the same order as in Develop; only the loops are
// turned inside out, so each step's tables stay in cache and its loop runs without the others'
// branches.
void TDevelopLook::ProcessRow(const float* x, const float* y, float* r, float* g, float* b,
                              int count, float viewZoom) const {
  // A long row in blocks that stay in the first-level cache from one step to the next.
  constexpr int block = 512;
  if (count > block) {
    // No step looks at neighbouring pixels, so the split does not change the result: 1300 pixels
    // run as 512, 512 and 276. x and y advance with the colours to keep grain in place.
    for (int first = 0; first < count; first += block)
      ProcessRow(x + first, y + first, r + first, g + first, b + first,
                 std::min(block, count - first), viewZoom);
    return;
  }
  if (fGains) {
    const float gr = fGainR, gg = fGainG, gb = fGainB;
    for (int k = 0; k < count; ++k) {
      r[k] *= gr;
      g[k] *= gg;
      b[k] *= gb;
    }
  }
  const TLumTables& tables = *fTables;
  // Without AVX2 each done below is 0 and the scalar loop takes the whole row. Both kinds of code
  // can meet within one row, so a kernel has to match its scalar step bit for bit.
  const bool avx2 = LookRowsAvx2();
  // The wide kernels do the leading pixels, the scalar loops the rest.
  const auto luma = [&](const TLut& table) {
    const int done = avx2 ? ApplyLumaRowAvx2(tables, table, r, g, b, count) : 0;
    EachPixel(r + done, g + done, b + done, count - done,
              [&](float& pr, float& pg, float& pb, int) { ApplyLuma(tables, table, pr, pg, pb); });
  };
  if (fTone) luma(fLut);
  if (fColor) {
    const float saturation = fSaturation, vibrance = fVibrance;
    const int done = avx2 ? SaturationVibranceRowAvx2(saturation, vibrance, r, g, b, count) : 0;
    EachPixel(r + done, g + done, b + done, count - done,
              [=](float& pr, float& pg, float& pb, int) {
                SaturationVibrance(saturation, vibrance, pr, pg, pb);
              });
  }
  if (fLumaCurve) luma(fLumaLut);
  if (fChannelCurves) {
    const int done =
        avx2 ? ChannelCurvesRowAvx2(tables, fChannelLut, fChannelIdentity, r, g, b, count) : 0;
    EachPixel(r + done, g + done, b + done, count - done,
              [&](float& pr, float& pg, float& pb, int) {
                ChannelCurves(tables, fChannelLut, pr, pg, pb);
              });
  }
  if (fMixer) {
    // The kernel reads fMixerBlock and the scalar rest uses fMixer; the constructor makes both
    // from the same settings, and they must stay in agreement.
    const int done = avx2 ? MixerRowAvx2(tables, fMixerBlock, r, g, b, count) : 0;
    EachPixel(r + done, g + done, b + done, count - done,
              [&](float& pr, float& pg, float& pb, int) { fMixer->Process(tables, pr, pg, pb); });
  }
  if (fGrade) {
    const int done = avx2 ? GradeRowAvx2(tables, fGradeBlock, r, g, b, count) : 0;
    EachPixel(r + done, g + done, b + done, count - done,
              [&](float& pr, float& pg, float& pb, int) { fGrade->Process(tables, pr, pg, pb); });
  }
  if (fGrain) {
    const int done =
        avx2 ? GrainRowAvx2(tables, x, y, r, g, b, count, fGrainAmp, fGrainCell, viewZoom) : 0;
    EachPixel(
        r + done, g + done, b + done, count - done, [&](float& pr, float& pg, float& pb, int k) {
          // k restarts at 0 after the wide part, so done is added back: with 8 pixels done, the
          // first one here sits at x[8].
          GrainApply(tables, pr, pg, pb, x[done + k], y[done + k], fGrainAmp, fGrainCell, viewZoom);
        });
  }
}

bool TDevelopLook::GpuDescribe(TGpuLookDesc& desc) const {
  // Clearing comes first, because GpuAddLook appends to whatever the description already holds.
  GpuClearDesc(desc);
  int index;
  GpuAddLook(desc, index);
  desc.GlobalLook = index;
  return true;
}

bool TDevelopLook::GpuAddLook(TGpuLookDesc& desc, int& index) const {
  TGpuLookCfg cfg;
  cfg.GainR = fGainR;
  cfg.GainG = fGainG;
  cfg.GainB = fGainB;
  cfg.Saturation = fSaturation;
  cfg.Vibrance = fVibrance;
  cfg.ToneOffset = cfg.LumaOffset = cfg.ChannelOffset = -1;
  // Returns where the block starts, taken before the insert moves the end. In an empty description
  // with tone and luma active, tone starts at 0 and luma at 4097.
  auto append = [&desc](const float* first, const float* last) {
    const int32_t offset = int32_t(desc.Luts.size());
    desc.Luts.insert(desc.Luts.end(), first, last);
    return offset;
  };
  if (fGains) cfg.Flags |= GpuLookGains;
  if (fTone) {
    cfg.Flags |= GpuLookTone;
    cfg.ToneOffset = append(fLut.data(), fLut.data() + fLut.size());
  }
  if (fColor) cfg.Flags |= GpuLookColor;
  if (fLumaCurve) {
    cfg.Flags |= GpuLookLuma;
    cfg.LumaOffset = append(fLumaLut.data(), fLumaLut.data() + fLumaLut.size());
  }
  if (fChannelCurves) {
    cfg.Flags |= GpuLookChannels;
    // One offset covers three tables laid end to end in the order red, green, blue; green starts
    // GpuLutSize entries further on.
    cfg.ChannelOffset = int32_t(desc.Luts.size());
    for (const TLut& lut : fChannelLut)
      append(lut.data(), lut.data() + lut.size());
  }
  if (fMixer) {
    cfg.Flags |= GpuLookMixer;
    const TMixerGpuBlock block = MixerGpuParams(fMixerSettings);
    cfg.MixerOffset = append(block.data(), block.data() + block.size());
  }
  if (fGrade) {
    cfg.Flags |= GpuLookGrade;
    const TGradeGpuBlock block = GradeGpuParams(fGradeSettings);
    cfg.GradeOffset = append(block.data(), block.data() + block.size());
  }
  if (fGrain) {
    cfg.Flags |= GpuLookGrain;
    const float grain[GpuGrainFloats] = {fGrainAmp, fGrainCell};
    cfg.GrainOffset = append(grain, grain + GpuGrainFloats);
  }
  // Read before the push, so it is the index of the entry about to be added.
  index = int(desc.Looks.size());
  desc.Looks.push_back(cfg);
  return true;
}

IDevelopLook CreateLook(const TLookSettings& settings) {
  if (LookSettingsAreDefault(settings)) return nullptr;
  return std::make_shared<const TDevelopLook>(settings);
}
