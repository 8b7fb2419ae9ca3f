// Reading a target's look settings from an edit state, and telling default settings.

#include <cmath>
#include <limits>

#include "engine/DevelopLook.h"
#include "engine/EditParams.h"

namespace {

// Given as both limits, so the range passed to ClampedNum cuts off no finite value.
constexpr double Unbounded = std::numeric_limits<double>::infinity();
// Differences up to this size in kelvin or tint count as the shot's own white balance, so rounding
// in a stored value does not switch the gains on.
constexpr double ShotTolerance = 1e-6;

// The filter rows are gathered here rather than in the look, because they act together: the first
// three become one set of gains, and Nd shifts the exposure.
struct TFilterValues {
  double Mired = 0, Hue = 0, Density = 0, Nd = 0;
};

// Where a base-table row's value goes; null for a row the look does not read.
double* FieldOf(const char* name, TLookSettings& s, TFilterValues& f) {
  const QLatin1String n(name);
  // Entry i here belongs to entry i of names, so a new row has to go in at the same position in
  // both arrays.
  double* const fields[] = {&s.Temperature, &s.Tint,       &s.Exposure,    &s.Contrast,
                            &s.Highlights,  &s.Shadows,    &s.Whites,      &s.Blacks,
                            &s.Vibrance,    &s.Saturation, &f.Mired,       &f.Hue,
                            &f.Density,     &f.Nd,         &s.GrainAmount, &s.GrainSize};
  const char* const names[] = {"temperature",   "tint",       "exposure",    "contrast",
                               "highlights",    "shadows",    "whites",      "blacks",
                               "vibrance",      "saturation", "filterMired", "filterHue",
                               "filterDensity", "filterNd",   "grainAmount", "grainSize"};
  for (size_t i = 0; i < std::size(names); ++i)
    if (n == QLatin1String(names[i])) return fields[i];
  // Null tells the caller to skip the row.
  return nullptr;
}

}  // namespace

TLookSettings LookSettingsFromState(const IEditState& state, const QString& target,
                                    const QStringList& disabled, const TWhiteBalanceInfo& shot) {
  TLookSettings s;
  // With no state the look keeps the initial values of its fields.
  if (!state) return s;
  const TEditState* st = state.get();
  auto on = [&disabled](const char* section) { return !disabled.contains(QLatin1String(section)); };
  auto num = [&](const QString& name, double defaultValue) {
    return ClampedNum(st, ParamKey(target, name), defaultValue, -Unbounded, Unbounded);
  };

  // Only the target "g" takes kelvin white balance. For other targets KelvinGain stays as
  // initialised, and a first gain of 0 is read further down as no gains set.
  if (target == QLatin1String("g") && on("wb")) {
    // The shot's own values serve as defaults, so a photo whose white balance was never edited
    // shows no difference and gets no gains.
    const double kelvin = ClampedNum(st, ParamKey(target, QStringLiteral("wbKelvin")),
                                     shot.ShotKelvin, MinKelvin, MaxKelvin);
    const double tint =
        ClampedNum(st, ParamKey(target, QStringLiteral("wbTint")), shot.ShotTint, MinTint, MaxTint);
    if (std::abs(kelvin - shot.ShotKelvin) > ShotTolerance ||
        std::abs(tint - shot.ShotTint) > ShotTolerance)
      WhiteBalanceGains(shot, kelvin, tint, s.KelvinGain[0], s.KelvinGain[1], s.KelvinGain[2]);
  }

  if (on("grading")) {
    for (int z = 0; z < GradeZoneCount; ++z) {
      TGradeWheel& w = s.Grade.Wheels[z];
      w.Hue = num(GradeKey(TGradeZone(z), cpHue), 0);
      w.Sat = num(GradeKey(TGradeZone(z), cpSat), 0);
      w.Lum = num(GradeKey(TGradeZone(z), cpLum), 0);
    }
    s.Grade.Blend = num(QStringLiteral("gradeBlend"), 50);
    s.Grade.Balance = num(QStringLiteral("gradeBalance"), 0);
  }

  if (on("mixer")) {
    for (int b = 0; b < MixerBandCount; ++b) {
      s.Mixer.Hue[b] = num(MixerKey(TMixerBand(b), cpHue), 0);
      s.Mixer.Sat[b] = num(MixerKey(TMixerBand(b), cpSat), 0);
      s.Mixer.Lum[b] = num(MixerKey(TMixerBand(b), cpLum), 0);
    }
  }

  if (on("curve"))
    for (int c = 0; c < CurveChannelCount; ++c)
      s.Curves[c] = CurveFromJson(st->Text(ParamKey(target, CurveKeys[c]), QString()));

  TFilterValues filter;
  // A row in a disabled section is passed over, which leaves its field at the initial value.
  // Wheels, mixer bands and curves are read above because their keys are built per zone, band or
  // channel.
  for (const TEditParamDef& def : BaseParams) {
    if (!on(def.SectionId)) continue;
    if (double* field = FieldOf(def.Name, s, filter)) *field = ParamValue(st, target, def);
  }

  double fr, fg, fb;
  if (FilterGains(filter.Mired, filter.Hue, filter.Density, fr, fg, fb)) {
    // 0 stands for no gains, and a product with it would stay 0. Starting from 1 lets a filter
    // gain of 0.8 come out as 0.8, while an existing white balance gain of 1.5 becomes 1.2.
    if (s.KelvinGain[0] == 0) s.KelvinGain = {1, 1, 1};
    s.KelvinGain[0] *= fr;
    s.KelvinGain[1] *= fg;
    s.KelvinGain[2] *= fb;
  }
  // This stands outside the gains branch so that density applies even when the filter has no
  // colour effect: exposure 1 with Nd 2 gives -1.
  s.Exposure -= filter.Nd;
  return s;
}

TLookSettings LookSettingsFromState(const IEditState& state, const QString& target,
                                    const QStringList& disabled) {
  return LookSettingsFromState(state, target, disabled, DefaultWhiteBalance());
}

// GrainSize is not compared, so a changed size with a grain amount of 0 still counts as default.
// Gains count as absent both when the first is 0 and when all three are exactly 1.
bool LookSettingsAreDefault(const TLookSettings& s) {
  for (double v : {s.Temperature, s.Tint, s.Exposure, s.Contrast, s.Highlights, s.Shadows, s.Whites,
                   s.Blacks, s.Vibrance, s.Saturation, s.GrainAmount})
    if (v != 0) return false;  // NaN is not 0
  for (const TCurve& curve : s.Curves)
    if (CurveActive(curve)) return false;
  const auto& k = s.KelvinGain;
  const bool noGains = k[0] == 0 || (k[0] == 1 && k[1] == 1 && k[2] == 1);
  return MixerIsDefault(s.Mixer) && GradeIsDefault(s.Grade) && noGains;
}

IDevelopLook CreateLookFromState(const IEditState& state, const QString& target,
                                 const QStringList& disabled) {
  return CreateLook(LookSettingsFromState(state, target, disabled));
}
