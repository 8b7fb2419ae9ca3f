/*
 * Turns a fixed table of filters into pseudo presets for listing and, when one is applied, into a
 * list of edit changes. PresetChanges is the common entry: it sends a preset with a FilterId to
 * ColorFilterChanges and any other to SnapshotChanges. A solid filter becomes keys on the whole
 * photo, while a graduated one first rewrites the mask list with a new gradient mask and then sets
 * the same kind of keys on that mask. The functions return the changes and leave applying them to
 * the caller.
 */
#include "presets/ColorFilter.h"

#include <cmath>

#include "engine/DevelopTypes.h"
#include "engine/EditGroups.h"
#include "engine/Masks.h"
#include "engine/MasksJson.h"
#include "presets/DecimalText.h"

namespace {

// Extra settings of the darker-sky filters: darker, a little more saturated blue and aqua.
const QString SkyLight = QStringLiteral("mixBlueLum=-22;mixAquaLum=-16;mixBlueSat=12;mixAquaSat=8");
const QString SkyMedium =
    QStringLiteral("mixBlueLum=-40;mixAquaLum=-30;mixBlueSat=24;mixAquaSat=16");
const QString SkyStrong =
    QStringLiteral("mixBlueLum=-60;mixAquaLum=-45;mixBlueSat=34;mixAquaSat=24");

// The record is filled by position, so the values must follow the field order of TColorFilterDef.
// Nd stays 0, and the soft transition is a filler that ColorFilterChanges does not read for a
// solid filter.
TColorFilterDef Solid(const char* id, const char* group, double mired, double hue, double density,
                      const QString& extra = {}) {
  return {QString::fromLatin1(id),
          QString::fromLatin1(group),
          cfSolid,
          mired,
          hue,
          density,
          0,
          ftSoft,
          extra};
}

// Also filled by position. Mired is fixed at 0, so tobacco06, for example, consists of hue 28,
// density 45 and 1.3 stops, without a shift in mired.
TColorFilterDef Graduated(const char* id, const char* group, double hue, double density, double nd,
                          TFilterTransition transition, const QString& extra = {}) {
  return {QString::fromLatin1(id),
          QString::fromLatin1(group),
          cfGraduated,
          0,
          hue,
          density,
          nd,
          transition,
          extra};
}

// In the order the filter panel shows them.
const std::vector<TColorFilterDef>& Defs() {
  // Built on the first call and shared by later ones. The row position becomes the preset's Order,
  // so a row inserted in the middle renumbers those after it: skyGrad, the 18th row, would become
  // 19.
  static const std::vector<TColorFilterDef> defs = {
      Solid("w81a", "warm", 18, 0, 0),
      Solid("w81b", "warm", 27, 0, 0),
      Solid("w81c", "warm", 35, 0, 0),
      Solid("w85", "warm", 112, 0, 0),
      Solid("w85b", "warm", 131, 0, 0),
      Solid("c82a", "cool", -18, 0, 0),
      Solid("c82b", "cool", -32, 0, 0),
      Solid("c82c", "cool", -45, 0, 0),
      Solid("c80c", "cool", -81, 0, 0),
      Solid("c80b", "cool", -112, 0, 0),
      Solid("c80a", "cool", -131, 0, 0),
      Solid("skylight", "special", 0, 350, 12),
      Solid("flD", "special", 0, 315, 25),
      Solid("flW", "special", 0, 320, 15),
      Solid("skyLight", "sky", 0, 0, 0, SkyLight),
      Solid("skyMedium", "sky", 0, 0, 0, SkyMedium),
      Solid("skyStrong", "sky", 0, 0, 0, SkyStrong),
      Graduated("skyGrad", "sky", 0, 0, 0, ftSoft, SkyMedium),
      Graduated("nd03", "nd", 0, 0, 1, ftSoft),
      Graduated("nd06", "nd", 0, 0, 2, ftSoft),
      Graduated("nd09", "nd", 0, 0, 3, ftSoft),
      Graduated("nd06hard", "nd", 0, 0, 2, ftHard),
      Graduated("nd09hard", "nd", 0, 0, 3, ftHard),
      Graduated("blueGrad", "color", 215, 45, 0, ftMedium),
      Graduated("tobacco06", "color", 28, 45, 1.3, ftMedium),
      Graduated("tobacco09", "color", 28, 62, 2, ftMedium),
      Graduated("sunset", "color", 24, 55, 0, ftSoft),
      Graduated("yellowGrad", "color", 55, 40, 0, ftMedium),
      Graduated("redGrad", "color", 0, 40, 0, ftMedium),
      Graduated("magentaGrad", "color", 310, 40, 0, ftMedium),
      Graduated("greenGrad", "color", 125, 35, 0, ftMedium),
      Graduated("purpleGrad", "color", 275, 40, 0, ftMedium),
  };
  return defs;
}

// Below this a filter parameter counts as zero and its key is removed.
constexpr double ZeroParameter = 0.0005;

}  // namespace

bool FindColorFilter(const QString& id, TColorFilterDef& def) {
  for (const TColorFilterDef& row : Defs())
    if (row.Id == id) {
      def = row;
      return true;
    }
  def = TColorFilterDef{};
  return false;
}

std::vector<TPreset> ColorFilterPresets() {
  std::vector<TPreset> presets;
  presets.reserve(Defs().size());
  for (const TColorFilterDef& def : Defs()) {
    TPreset preset;
    preset.Category = pcBuiltIn;
    preset.Id = def.Id;
    preset.Name = def.Id;
    preset.FilterId = def.Id;
    preset.NameKey = QStringLiteral("filter.") + def.Id;
    preset.Collection = def.Group;
    // Read before the push, so the first row gets 1 and not 0.
    preset.Order = qint32(presets.size()) + 1;
    presets.push_back(std::move(preset));
  }
  return presets;
}

// Covers the four filter keys on each call, so values that an earlier filter left on the same
// target are overwritten or deleted. For nd03 on target "m3" the result is m3.filterNd = 1 and
// deletions of m3.filterMired, m3.filterHue and m3.filterDensity.
TEditChanges FilterKeys(const QString& target, const TColorFilterDef& def) {
  const struct {
    const char* Name;
    double Value;
  } parameters[] = {{"filterMired", def.Mired},
                    {"filterHue", def.Hue},
                    {"filterDensity", def.Density},
                    {"filterNd", def.Nd}};
  TEditChanges changes;
  const QString prefix = target + u'.';
  for (const auto& parameter : parameters) {
    const QString key = prefix + QLatin1StringView(parameter.Name);
    // The magnitude is compared, so negative values such as the -18 mired of c82a are written and
    // not deleted.
    changes.push_back(std::abs(parameter.Value) > ZeroParameter
                          ? TEditChange::Number(key, parameter.Value)
                          : TEditChange::Delete(key));
  }
  if (def.Extra.isEmpty()) return changes;
  for (const QString& part : def.Extra.split(u';')) {
    const qsizetype equals = part.indexOf(u'=');
    double value = 0;
    // A part without "=", with nothing before it or without a readable number is skipped, and the
    // rest still count. In "mixBlueLum=-40" the sign is at index 10, so target "g" gets
    // g.mixBlueLum = -40.
    if (equals <= 0 || !ReadDecimal(QStringView(part).mid(equals + 1), value)) continue;
    changes.push_back(TEditChange::Number(prefix + part.left(equals), value));
  }
  return changes;
}

TEditChanges ColorFilterChanges(const QString& filterId, const IEditState& state,
                                const QString& maskName) {
  TColorFilterDef def;
  if (!FindColorFilter(filterId, def)) return {};
  if (def.Kind == cfSolid) return FilterKeys(QStringLiteral("g"), def);

  const QString masksKey = QString::fromLatin1(MasksKey);
  // Without a state the list is parsed from an empty string. Existing masks must be read because
  // the change below replaces the whole list, and because the new id and the limit depend on them.
  TMasks masks = MasksFromJson(state ? state->Text(masksKey, QString()) : QString());
  if (int(masks.size()) >= MaxMasks) return {};
  // Both ends lie at 0.5 across the width, so the gradient runs straight down. With ftMedium it
  // goes from full effect at 0.30 of the height to none at 0.56.
  TMask mask =
      NewMask(NextMaskId(masks), NewLinearComponent(0.5, TransitionTop[def.Transition], 0.5,
                                                    TransitionBottom[def.Transition], moAdd));
  mask.Name = maskName;
  // Taken before the mask is moved into the list, since the keys below need it.
  const int id = mask.Id;
  masks.push_back(std::move(mask));
  // The mask list comes first and the keys of the new mask after it, so the mask they belong to is
  // already in the list when the changes are applied in order.
  TEditChanges changes = {TEditChange::Json(masksKey, MasksToJson(masks))};
  const TEditChanges keys = FilterKeys(MaskTargetKey(id), def);
  changes.insert(changes.end(), keys.begin(), keys.end());
  return changes;
}

// A set FilterId takes precedence, and the snapshot is then not looked at. The mask name matters
// for a graduated filter alone.
TEditChanges PresetChanges(const TPreset& preset, const IEditState& state,
                           const QString& maskName) {
  if (!preset.FilterId.isEmpty()) return ColorFilterChanges(preset.FilterId, state, maskName);
  return SnapshotChanges(state, preset.Snapshot);
}
