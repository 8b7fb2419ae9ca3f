#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <span>

#include "engine/DevelopTypes.h"

class TEditState;

// One develop parameter. Sliders, clamping on read, presets and tests all read these rows; there is
// no second list of parameter names.
struct TEditParamDef {
  const char* Name;       // the part of the edit key after the full stop
  TDevelopTab Tab;
  const char* SectionId;  // its section in DevelopSectionDefs
  double Min;
  double Max;
  double Default;  // the value an absent key stands for
  double Step;
  int Decimals;
  quint32 TrackFrom;  // ARGB ends of a coloured slider track; both 0 for a plain track
  quint32 TrackTo;
};

extern const std::array<TEditParamDef, 16> BaseParams;
extern const std::array<TEditParamDef, 3> GeoParams;
extern const std::array<TEditParamDef, 5> DetailParams;
extern const std::array<TEditParamDef, 3> PresenceParams;

// The four tables in the order above.
const std::array<std::span<const TEditParamDef>, 4>& AllParamTables();

// The row of a parameter name from any of the four tables; null when there is none.
const TEditParamDef* FindParamDef(const QString& name);

// How every reader takes a number from an edit state (which may be null): the default when the key
// is absent, holds no number or holds one that is not finite; a stored number is clamped to
// lo..hi, the default is taken as it is.
double ClampedNum(const TEditState* state, const QString& key, double defaultValue, double lo,
                  double hi);
// A row's value for a target: ClampedNum with the row's key, default and range.
double ParamValue(const TEditState* state, const QString& target, const TEditParamDef& def);

// target + "." + name: "g.exposure", "m3.exposure".
QString ParamKey(const QString& target, const QString& name);
// "develop.param." + name.
QString ParamLabelKey(const QString& name);
