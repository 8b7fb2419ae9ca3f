#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <span>

#include "engine/DevelopTypes.h"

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

// target + "." + name: "g.exposure", "m3.exposure".
QString ParamKey(const QString& target, const QString& name);
// "develop.param." + name.
QString ParamLabelKey(const QString& name);
