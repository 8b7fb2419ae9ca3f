#pragma once

#include <QFlags>
#include <QString>
#include <array>

// The develop tabs and the develop panel's sections, and the edit targets they work on: "g" is the
// whole photo, "m" and a mask id one mask's local adjustments.

enum TDevelopTab { dtBase, dtCurve, dtColor, dtDetail, dtGeometry, dtMasks, dtRetouch };
inline constexpr int DevelopTabCount = 7;

extern const std::array<const char*, DevelopTabCount> DevelopTabIds;
extern const std::array<const char*, DevelopTabCount> DevelopTabKeys;  // language key of the name
// Global-only tabs always edit "g"; tabs that use a target edit the target chosen in the panel.
// Masks and Retouch are neither: they edit the top-level keys "masks" and "redeye".
extern const std::array<bool, DevelopTabCount> DevelopTabGlobalOnly;
extern const std::array<bool, DevelopTabCount> DevelopTabUsesTarget;

enum TDevelopSectionFlag { sfReset = 0x1, sfEye = 0x2 };
Q_DECLARE_FLAGS(TDevelopSectionFlags, TDevelopSectionFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDevelopSectionFlags)

struct TDevelopSectionDef {
  TDevelopTab Tab;
  const char* Id;  // also what the look builder receives for a section whose eye is off
  const char* TitleKey;
  bool OpenByDefault;
  TDevelopSectionFlags Flags;
};
inline constexpr int DevelopSectionCount = 17;
extern const std::array<TDevelopSectionDef, DevelopSectionCount> DevelopSectionDefs;

// One mask as the develop panel lists it.
struct TMaskInfo {
  int Id = 0;
  QString Name;  // may be empty
};

// "g" when the tab is global-only or nothing is selected, else the selected target.
QString DevelopTargetFor(TDevelopTab tab, const QString& selectedTarget);
// "m" and the id in decimal.
QString MaskTargetKey(int maskId);
// True for "m" followed by an optional sign and ASCII digits that fit a 32-bit integer; otherwise
// false with the id 0.
bool MaskIdOfTarget(const QString& target, int& maskId);

// The tab with this id; false when there is none.
bool DevelopTabOfId(const QString& id, TDevelopTab& tab);

// A focus is a tab id, "/" and a section id ("base/tone"); one without "/" is a tab id alone.
QString DevelopFocus(TDevelopTab tab, const QString& sectionId);
void SplitFocus(const QString& focus, QString& tabId, QString& sectionId);
