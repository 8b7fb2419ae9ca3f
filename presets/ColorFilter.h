#pragma once

#include <QString>
#include <array>
#include <vector>

#include "engine/EditState.h"
#include "presets/Presets.h"

// The 32 photographic colour filters, offered like presets. A solid filter sets the filter keys of
// the whole photo; a graduated one adds a mask with a linear gradient across the top of the photo
// as it comes from the camera and sets the filter keys on that mask.

enum TColorFilterKind { cfSolid, cfGraduated };
// How tall a graduated filter's gradient is.
enum TFilterTransition { ftSoft, ftMedium, ftHard };

// Where a graduated filter has its full effect and where none, as fractions of the source image's
// height from the top.
inline constexpr std::array<double, 3> TransitionTop = {0.18, 0.30, 0.42};
inline constexpr std::array<double, 3> TransitionBottom = {0.68, 0.56, 0.50};

inline constexpr int ColorFilterCount = 32;

struct TColorFilterDef {
  QString Id;
  QString Group;  // "warm", "cool", "special", "sky", "nd" or "color"
  TColorFilterKind Kind = cfSolid;
  double Mired = 0;                       // shift in mired; positive warms
  double Hue = 0;                         // degrees
  double Density = 0;                     // 0..100
  double Nd = 0;                          // neutral density in stops
  TFilterTransition Transition = ftSoft;  // graduated filters only
  QString Extra;  // further settings: name (without target) "=" number, separated by ";"
};

// The filter of this id, compared exactly ("skylight" and "skyLight" are two filters); false and
// an empty record when there is none.
bool FindColorFilter(const QString& id, TColorFilterDef& def);

// The filters as pseudo presets in table order: FilterId, Id and Name the filter's id, NameKey
// "filter." and the id, Collection its group, Order 1..32, no file and no snapshot.
std::vector<TPreset> ColorFilterPresets();

// The changes that put the filter on a target ("g" or "m" and a mask id): its four filter keys set
// or, when zero, removed; its extra settings only ever set.
TEditChanges FilterKeys(const QString& target, const TColorFilterDef& def);

// The changes that apply the filter to the state. A graduated filter adds a mask named maskName;
// with 32 masks present, and for an unknown id, there are none.
TEditChanges ColorFilterChanges(const QString& filterId, const IEditState& state,
                                const QString& maskName);

// The changes that apply a preset or (FilterId set) a colour filter to the state.
TEditChanges PresetChanges(const TPreset& preset, const IEditState& state, const QString& maskName);
