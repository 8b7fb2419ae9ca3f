/*
 * Holds the parameter rows and the one way of reading a parameter from an edit state. ParamValue
 * builds the key from target and name, then passes the row's default and range to ClampedNum,
 * which looks the key up. FindParamDef searches the same rows by name, through the list that
 * AllParamTables gives.
 */
#include "engine/EditParams.h"

#include <algorithm>
#include <cmath>

#include "engine/EditState.h"

namespace {
// Blue to amber for temperature (and the filter's mired shift), green to magenta for tint.
constexpr quint32 Blue = 0xFF4A90D9, Amber = 0xFFF2A93B, Green = 0xFF4FB26B, Magenta = 0xFFC251B8;
}  // namespace

// Each row reads name, tab, section, minimum, maximum, default, step, decimals and the two track
// colours. Exposure thus runs from -5 to 5 in steps of 0.01, shown with two decimals.
const std::array<TEditParamDef, 16> BaseParams = {{
    {"temperature", dtBase, "wb", -100, 100, 0, 1, 0, Blue, Amber},
    {"tint", dtBase, "wb", -100, 100, 0, 1, 0, Green, Magenta},
    {"exposure", dtBase, "tone", -5, 5, 0, 0.01, 2, 0, 0},
    {"contrast", dtBase, "tone", -100, 100, 0, 1, 0, 0, 0},
    {"highlights", dtBase, "tone", -100, 100, 0, 1, 0, 0, 0},
    {"shadows", dtBase, "tone", -100, 100, 0, 1, 0, 0, 0},
    {"whites", dtBase, "tone", -100, 100, 0, 1, 0, 0, 0},
    {"blacks", dtBase, "tone", -100, 100, 0, 1, 0, 0, 0},
    {"vibrance", dtBase, "color", -100, 100, 0, 1, 0, 0, 0},
    {"saturation", dtBase, "color", -100, 100, 0, 1, 0, 0, 0},
    {"filterMired", dtBase, "filter", -150, 150, 0, 1, 0, Blue, Amber},
    {"filterHue", dtBase, "filter", 0, 360, 0, 1, 0, 0, 0},
    {"filterDensity", dtBase, "filter", 0, 100, 0, 1, 0, 0, 0},
    {"filterNd", dtBase, "filter", 0, 3, 0, 0.1, 1, 0, 0},
    {"grainAmount", dtBase, "grain", 0, 100, 0, 1, 0, 0, 0},
    {"grainSize", dtBase, "grain", 0, 100, 25, 1, 0, 0, 0},
}};

const std::array<TEditParamDef, 3> GeoParams = {{
    {"angle", dtGeometry, "crop", -45, 45, 0, 0.1, 1, 0, 0},
    {"perspV", dtGeometry, "perspective", -100, 100, 0, 1, 0, 0, 0},
    {"perspH", dtGeometry, "perspective", -100, 100, 0, 1, 0, 0, 0},
}};

// A default need not be the minimum or zero: without a stored value sharpRadius reads as 1, though
// its range starts at 0.5.
const std::array<TEditParamDef, 5> DetailParams = {{
    {"sharpAmount", dtDetail, "sharpen", 0, 150, 0, 1, 0, 0, 0},
    {"sharpRadius", dtDetail, "sharpen", 0.5, 3, 1, 0.1, 1, 0, 0},
    {"sharpMasking", dtDetail, "sharpen", 0, 100, 0, 1, 0, 0, 0},
    {"noiseLum", dtDetail, "noise", 0, 100, 0, 1, 0, 0, 0},
    {"noiseColor", dtDetail, "noise", 0, 100, 0, 1, 0, 0, 0},
}};

const std::array<TEditParamDef, 3> PresenceParams = {{
    {"texture", dtBase, "presence", -100, 100, 0, 1, 0, 0, 0},
    {"clarity", dtBase, "presence", -100, 100, 0, 1, 0, 0, 0},
    {"dehaze", dtBase, "presence", -100, 100, 0, 1, 0, 0, 0},
}};

// The spans refer to the arrays above and copy no rows, so a row pointer from FindParamDef stays
// valid as long as the program runs.
const std::array<std::span<const TEditParamDef>, 4>& AllParamTables() {
  static const std::array<std::span<const TEditParamDef>, 4> tables = {
      BaseParams, GeoParams, DetailParams, PresenceParams};
  return tables;
}

const TEditParamDef* FindParamDef(const QString& name) {
  for (const auto& table : AllParamTables())
    for (const TEditParamDef& def : table)
      if (name == QLatin1String(def.Name)) return &def;
  return nullptr;
}

// The caller must pass lo no greater than hi, as std::clamp requires.
double ClampedNum(const TEditState* state, const QString& key, double defaultValue, double lo,
                  double hi) {
  TEditValue value;
  // The finite test comes before the clamp because std::clamp would let a NaN through.
  if (!state || !state->ValueOf(key, value) || value.Kind != evNumber || !std::isfinite(value.Num))
    return defaultValue;
  return std::clamp(value.Num, lo, hi);
}

// A stored g.exposure of 7.5 reads as 5; the state itself keeps 7.5.
double ParamValue(const TEditState* state, const QString& target, const TEditParamDef& def) {
  return ClampedNum(state, ParamKey(target, def.Name), def.Default, def.Min, def.Max);
}

QString ParamKey(const QString& target, const QString& name) { return target + u'.' + name; }

QString ParamLabelKey(const QString& name) { return QStringLiteral("develop.param.") + name; }
