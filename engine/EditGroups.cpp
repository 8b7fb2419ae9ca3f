/*
 * Sorts edit keys into groups and turns the chosen groups of one state into changes for another.
 * EditGroupOfKey decides the group from the key's text alone, and both SnapshotOf and
 * SnapshotChanges filter through it, so what is copied and what is cleared follow the same rule.
 * SnapshotOf collects the matching values; SnapshotChanges later compares them with a target and
 * returns a change list, which the caller applies.
 */
#include "engine/EditGroups.h"

#include <QSet>

// Indexed by TEditGroup, so the order must follow the enum.
const std::array<const char*, EditGroupCount> EditGroupKeys = {
    "wb",     "tone",  "presence", "color",    "curve", "grading", "mixer",
    "filter", "grain", "detail",   "geometry", "masks", "redeye"};

namespace {

struct TNameGroup {
  const char* Name;
  TEditGroup Group;
};

// Names of target "g" matched whole, then by their beginning, each list in the order it is tried.
const TNameGroup WholeNames[] = {
    {"wbKelvin", egWhiteBalance}, {"wbTint", egWhiteBalance}, {"temperature", egWhiteBalance},
    {"tint", egWhiteBalance},     {"exposure", egTone},       {"contrast", egTone},
    {"highlights", egTone},       {"shadows", egTone},        {"whites", egTone},
    {"blacks", egTone},           {"texture", egPresence},    {"clarity", egPresence},
    {"dehaze", egPresence},       {"vibrance", egColor},      {"saturation", egColor}};
// A prefix takes in a whole family: "sharpAmount", "sharpRadius" and "sharpMasking" all land in
// the detail group.
const TNameGroup NamePrefixes[] = {{"curve", egCurve},   {"grade", egGrading}, {"mix", egMixer},
                                   {"filter", egFilter}, {"grain", egGrain},   {"sharp", egDetail},
                                   {"noise", egDetail}};
const char* const GeometryNames[] = {"rot90", "flipH", "flipV", "angle", "perspV",    "perspH",
                                     "cropL", "cropT", "cropR", "cropB", "cropAspect"};

// "m", one or more decimal digits and a full stop: a mask-local key.
bool IsMaskLocalKey(const QString& key) {
  // The shortest match has three characters, as in "m1.".
  if (key.size() < 3 || key[0] != u'm') return false;
  qsizetype i = 1;
  while (i < key.size() && key[i] >= u'0' && key[i] <= u'9')
    ++i;
  // For "m12.exposure" the loop stops at 3, on the full stop, and the key matches. For
  // "m.exposure" it stops at 1, so there is no digit and no match.
  return i > 1 && i < key.size() && key[i] == u'.';
}

}  // namespace

// On false the group is left as the caller had it.
bool EditGroupOfKey(const QString& key, TEditGroup& group) {
  if (key == u"masks" || IsMaskLocalKey(key)) {
    group = egMasks;
    return true;
  }
  if (key == u"redeye") {
    group = egRedEye;
    return true;
  }
  if (!key.startsWith(u"g.")) return false;
  const QStringView name = QStringView(key).mid(2);
  for (const TNameGroup& entry : WholeNames)
    if (name == QLatin1StringView(entry.Name)) {
      group = entry.Group;
      return true;
    }
  for (const TNameGroup& entry : NamePrefixes)
    if (name.startsWith(QLatin1StringView(entry.Name))) {
      group = entry.Group;
      return true;
    }
  for (const char* geometryName : GeometryNames)
    if (name == QLatin1StringView(geometryName)) {
      group = egGeometry;
      return true;
    }
  return false;
}

namespace {

// The group has no value until EditGroupOfKey succeeds, so that call must stay on the left of the
// &&.
bool InGroups(const QString& key, TEditGroups groups) {
  TEditGroup group;
  return EditGroupOfKey(key, group) && groups.Contains(group);
}

}  // namespace

TEditSnapshot SnapshotOf(const IEditState& state, TEditGroups groups,
                         const QString& sourceFileName) {
  TEditSnapshot snapshot{groups, {}, sourceFileName};
  // A snapshot without values still names its groups, so applying it clears those groups in the
  // target.
  if (!state) return snapshot;
  for (const auto& [key, value] : state->Values())  // the map is in ordinal key order
    if (InGroups(key, groups)) snapshot.Values.push_back({key, value});
  return snapshot;
}

TEditChanges SnapshotChanges(const IEditState& target, const TEditSnapshot& snapshot) {
  TEditChanges changes;
  if (target) {
    QSet<QString> taken;
    for (const TSnapshotValue& value : snapshot.Values)
      taken.insert(value.Key);
    // With the tone group, a target holding g.exposure and g.contrast and a snapshot holding only
    // g.exposure, this deletes g.contrast; g.exposure is then set below.
    for (const auto& item : target->Values())
      if (InGroups(item.first, snapshot.Groups) && !taken.contains(item.first))
        changes.push_back(TEditChange::Delete(item.first));
  }
  for (const TSnapshotValue& value : snapshot.Values)
    changes.push_back(TEditChange{value.Key, false, value.Value});
  return changes;
}
