/*
 * Holds the fixed tables that describe the develop tabs and their sections, and converts between
 * tabs, edit targets and their string forms. The tab arrays are indexed by TDevelopTab, so their
 * entries must keep the order of that enum. A target is "g" for the whole photo or "m" and a
 * number for a mask, and a focus is a tab id and a section id joined by a slash.
 */
#include "engine/DevelopTypes.h"

#include <limits>

const std::array<const char*, DevelopTabCount> DevelopTabIds = {
    "base", "curve", "color", "detail", "geometry", "masks", "retouch"};

const std::array<const char*, DevelopTabCount> DevelopTabKeys = {
    "develop.tab.base",     "develop.tab.curve", "develop.tab.color",  "develop.tab.detail",
    "develop.tab.geometry", "develop.tab.masks", "develop.tab.retouch"};

// By position these are color, detail and geometry; DevelopTargetFor sends them to "g" even while
// a mask is selected.
const std::array<bool, DevelopTabCount> DevelopTabGlobalOnly = {false, false, true, true,
                                                                true,  false, false};
const std::array<bool, DevelopTabCount> DevelopTabUsesTarget = {true,  true,  false, false,
                                                                false, false, false};

namespace {
constexpr TDevelopSectionFlags ResetEye = TDevelopSectionFlags(sfReset | sfEye);
constexpr TDevelopSectionFlags ResetOnly = TDevelopSectionFlags(sfReset);
constexpr TDevelopSectionFlags NoFlags = TDevelopSectionFlags();
}  // namespace

// The ids are also matched as text elsewhere, such as "sharpen", "noise" and "presence" in the
// list of disabled sections, so renaming one here alone breaks that match.
const std::array<TDevelopSectionDef, DevelopSectionCount> DevelopSectionDefs = {{
    {dtBase, "wb", "develop.section.wb", true, ResetEye},
    {dtBase, "tone", "develop.section.tone", true, ResetEye},
    {dtBase, "presence", "develop.section.presence", true, ResetEye},
    {dtBase, "color", "develop.section.baseColor", true, ResetEye},
    {dtBase, "filter", "develop.section.filter", false, ResetEye},
    {dtBase, "grain", "develop.section.grain", false, ResetEye},
    {dtCurve, "curve", "develop.section.curve", true, ResetEye},
    {dtColor, "grading", "develop.section.grading", true, ResetEye},
    {dtColor, "mixer", "develop.section.mixer", false, ResetEye},
    {dtDetail, "sharpen", "develop.section.sharpen", true, ResetEye},
    {dtDetail, "noise", "develop.section.noise", true, ResetEye},
    {dtGeometry, "crop", "develop.section.crop", true, ResetOnly},
    {dtGeometry, "perspective", "develop.section.perspective", false, ResetEye},
    {dtMasks, "tools", "develop.section.maskTools", true, NoFlags},
    {dtMasks, "list", "develop.section.maskList", true, NoFlags},
    {dtMasks, "components", "develop.section.maskComponents", true, NoFlags},
    {dtRetouch, "redeye", "develop.section.redeye", true, ResetOnly},
}};

QString DevelopTargetFor(TDevelopTab tab, const QString& selectedTarget) {
  if (DevelopTabGlobalOnly[tab] || selectedTarget.isEmpty()) return QStringLiteral("g");
  return selectedTarget;
}

QString MaskTargetKey(int maskId) { return QStringLiteral("m") + QString::number(maskId); }

// Reads back what MaskTargetKey writes, and also takes a plus sign. "m-5" gives -5, while "m",
// "m-" and "m5x" fail with maskId at 0; as 0 is a valid id too, only the return value tells them
// apart.
bool MaskIdOfTarget(const QString& target, int& maskId) {
  maskId = 0;
  if (target.size() < 2 || target[0] != u'm') return false;
  qsizetype i = 1;
  const bool negative = target[i] == u'-';
  if (target[i] == u'-' || target[i] == u'+') ++i;
  if (i == target.size()) return false;
  // Accumulate towards the negative side, which holds the larger magnitude of a 32-bit integer.
  qint64 value = 0;
  for (; i < target.size(); ++i) {
    const char16_t c = target[i].unicode();
    if (c < u'0' || c > u'9') return false;
    value = value * 10 - (c - u'0');
    // Tested at each digit, so a long run of digits ends here before the 64-bit value can
    // overflow.
    if (value < std::numeric_limits<int>::min()) return false;
  }
  if (!negative) {
    // "m2147483648" passes the loop, as its negative fits, but has no positive int and is refused
    // here; "m-2147483648" is accepted.
    if (value < -qint64(std::numeric_limits<int>::max())) return false;
    value = -value;
  }
  maskId = int(value);
  return true;
}

// Matches the exact id, case included, and leaves tab untouched when nothing matches.
bool DevelopTabOfId(const QString& id, TDevelopTab& tab) {
  for (int i = 0; i < DevelopTabCount; ++i) {
    if (id == QLatin1String(DevelopTabIds[i])) {
      tab = TDevelopTab(i);
      return true;
    }
  }
  return false;
}

QString DevelopFocus(TDevelopTab tab, const QString& sectionId) {
  return QLatin1String(DevelopTabIds[tab]) + u'/' + sectionId;
}

// Splits at the first slash, so "base/tone" gives "base" and "tone". Without a slash the whole
// text is the tab id and the section is empty.
void SplitFocus(const QString& focus, QString& tabId, QString& sectionId) {
  const qsizetype slash = focus.indexOf(u'/');
  tabId = slash < 0 ? focus : focus.left(slash);
  sectionId = slash < 0 ? QString() : focus.mid(slash + 1);
}
