/*
 * Reads the geometry out of an edit state and turns it back into changes for one. Reading wraps or
 * clamps the turns, angle and perspective, while writing gives one change per key, a number or a
 * deletion, so that applying them replaces all the stored geometry. Both directions build their
 * keys with GeoKey.
 */
#include "engine/GeometrySettings.h"

#include <algorithm>
#include <cmath>

#include "engine/EditParams.h"

namespace {

QString GeoKey(const char* name) {
  return ParamKey(QStringLiteral("g"), QLatin1String(name));
}

// Rounds halves to even and wraps into 0..3; -1 reads as 3.
int QuarterTurns(double value) {
  // Wrapping while still a double keeps huge values within int range; fmod keeps the sign, so 5
  // gives 1, and -1 needs the added 4 to give 3.
  double turns = std::fmod(std::nearbyint(value), 4.0);
  if (turns < 0) turns += 4;
  return int(turns);
}

}  // namespace

TGeometrySettings GeometrySettingsFromState(const IEditState& state, const QStringList& disabled) {
  TGeometrySettings s;
  if (!state) return s;
  const auto num = [&](const char* name, double defaultValue) {
    return state->Num(GeoKey(name), defaultValue);
  };
  s.Rot90 = QuarterTurns(num("rot90", 0));
  s.FlipH = num("flipH", 0) != 0;
  s.FlipV = num("flipV", 0) != 0;
  const TEditParamDef* angle = FindParamDef(QStringLiteral("angle"));
  s.Angle = std::clamp(num("angle", 0), angle->Min, angle->Max);
  // The stored perspective stays in the state, but settings read this way carry zeros, which
  // GeometryChanges would turn into deletions.
  if (!disabled.contains(QStringLiteral("perspective"), Qt::CaseSensitive)) {
    s.PerspV = std::clamp(num("perspV", 0), -100.0, 100.0);
    s.PerspH = std::clamp(num("perspH", 0), -100.0, 100.0);
  }
  s.Aspect = int(std::clamp(std::nearbyint(num("cropAspect", 0)), 0.0, 5.0));
  // One key is enough, since edges at their defaults are not stored: cropL = 0.2 alone reads as
  // (0.2, 0, 1, 1).
  s.HasCrop = state->Has(GeoKey("cropL")) || state->Has(GeoKey("cropT")) ||
              state->Has(GeoKey("cropR")) || state->Has(GeoKey("cropB"));
  if (s.HasCrop) s.Crop = Rect(num("cropL", 0), num("cropT", 0), num("cropR", 1), num("cropB", 1));
  return s;
}

TEditChanges GeometryChanges(const TGeometrySettings& s) {
  TEditChanges changes;
  const auto put = [&](const char* name, double value, double defaultValue) {
    changes.push_back(std::abs(value - defaultValue) <= 1e-9
                          ? TEditChange::Delete(GeoKey(name))
                          : TEditChange::Number(GeoKey(name), value));
  };
  put("rot90", s.Rot90, 0);
  put("flipH", s.FlipH ? 1 : 0, 0);
  put("flipV", s.FlipV ? 1 : 0, 0);
  put("angle", s.Angle, 0);
  put("perspV", s.PerspV, 0);
  put("perspH", s.PerspH, 0);
  put("cropAspect", s.Aspect, 0);
  const TRectD& c = s.Crop;
  const bool wholeCanvas =
      !s.HasCrop || (c.L < 1e-6 && c.T < 1e-6 && c.R > 0.999999 && c.B > 0.999999);
  // Passing each default makes put delete the key, so no key remains to set HasCrop on the next
  // read.
  put("cropL", wholeCanvas ? 0 : c.L, 0);
  put("cropT", wholeCanvas ? 0 : c.T, 0);
  put("cropR", wholeCanvas ? 1 : c.R, 1);
  put("cropB", wholeCanvas ? 1 : c.B, 1);
  return changes;
}

bool GeometrySettingsAreDefault(const TGeometrySettings& s) {
  return s.Rot90 == 0 && !s.FlipH && !s.FlipV && s.Angle == 0 && s.PerspV == 0 && s.PerspH == 0 &&
         !s.HasCrop;
}
