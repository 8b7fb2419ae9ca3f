#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

#include "engine/EditState.h"

// The thirteen families of edit keys that copy, paste, sync and presets choose from. A snapshot is
// the part of a state that belongs to the chosen groups; applying its changes makes those groups of
// another state equal to it and leaves every other group as it was.

enum TEditGroup {
  egWhiteBalance,
  egTone,
  egPresence,
  egColor,
  egCurve,
  egGrading,
  egMixer,
  egFilter,
  egGrain,
  egDetail,
  egGeometry,
  egMasks,
  egRedEye
};
inline constexpr int EditGroupCount = 13;

// Also the group's name in preset files and, after "edit.group.", its language key.
extern const std::array<const char*, EditGroupCount> EditGroupKeys;

// A set of groups; bit n stands for member n.
struct TEditGroups {
  quint16 Bits = 0;

  constexpr bool Contains(TEditGroup group) const { return Bits & (1u << group); }
  constexpr TEditGroups With(TEditGroup group) const { return {quint16(Bits | (1u << group))}; }
  constexpr TEditGroups Without(TEditGroup group) const { return {quint16(Bits & ~(1u << group))}; }
  constexpr bool operator==(const TEditGroups&) const = default;
};

// Every group but geometry, masks and red eye: where copy and sync start.
inline constexpr TEditGroups DefaultCopyGroups{0x3FF};
// Presets leave out white balance as well.
inline constexpr TEditGroups DefaultPresetGroups = DefaultCopyGroups.Without(egWhiteBalance);

struct TSnapshotValue {
  QString Key;
  TEditValue Value;
};

struct TEditSnapshot {
  TEditGroups Groups;                  // the groups it stands for
  std::vector<TSnapshotValue> Values;  // in ordinal key order
  QString Source;                      // file name (without folder) of the photo it came from
};

// The process-wide edit clipboard, filled by the copy command and applied by paste (main thread).
inline TEditSnapshot EditClipboard;
inline bool EditClipboardFilled = false;

// The group of an edit key; false for keys of no group, which snapshots never take or clear.
bool EditGroupOfKey(const QString& key, TEditGroup& group);

// The values of the state whose keys belong to the groups.
TEditSnapshot SnapshotOf(const IEditState& state, TEditGroups groups,
                         const QString& sourceFileName);

// Deletions of the target's keys in the snapshot's groups that the snapshot does not hold, then the
// snapshot's values. Without a target, only the values.
TEditChanges SnapshotChanges(const IEditState& target, const TEditSnapshot& snapshot);
