/*
 * Keeps a process-wide list of preference definitions and reads and writes preference values
 * checked against it. Every definition passes through NormalizePref on its way into the list.
 * TPreferences holds the stored values twice over, as an ordered list for the file and as a hash
 * of positions for look-up, and the two must change together. Int and SetInt find the definition
 * first and then use its own spelling of the key, while IsDefault and Reset go straight to the
 * stored names.
 */
#include "core/Preferences.h"

#include <algorithm>
#include <deque>
#include <limits>

#include "core/TextFold.h"

namespace {

// Runs while Registry's static list is being initialised, so it must fill its own list:
// RegisterPref would call Registry again from inside that initialisation.
std::deque<TPrefDef> MakeDefaults() {
  std::deque<TPrefDef> defs;
  const auto add = [&defs](TPrefDef def) { defs.push_back(NormalizePref(std::move(def))); };
  add({PrefLibraryWriteXmp, "library", pkSwitch, 1, 0, 1, 1, {}, false});
  add({PrefImageBackground, "image", pkChoice, 0, 0, 2, 1, {"dark", "mid", "black"}, false});
  add({PrefThumbWorkers, "performance", pkNumber, 3, 1, 8, 1, {}, false});
  add({PrefThumbMemory, "performance", pkNumber, 256, 64, 2048, 64, {}, false});
  add({PrefPhotoCache, "performance", pkNumber, 600, 200, 4000, 100, {}, false});
  add({PrefUseGpu, "performance", pkSwitch, 0, 0, 1, 1, {}, false});
  add({PrefGpuPreference, "performance", pkChoice, 0, 0, 1, 1, {"high", "saving"}, false});
  return defs;
}

// A deque, so definitions found earlier stay where they are when more are registered.
std::deque<TPrefDef>& Registry() {
  static std::deque<TPrefDef> defs = MakeDefaults();
  return defs;
}

const TPrefDef& RegisteredOrRaise(const QString& key) {
  const TPrefDef* def = FindPref(key);
  if (!def) throw EArgumentError(QStringLiteral("Unknown preference \"%1\"").arg(key));
  return *def;
}

qint32 StrictInt32(const TJson& number) {
  qint32 value = 0;
  if (!TryJsonInt32(number, value))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value")
                            .arg(QString::fromStdString(JsonNumberText(number))));
  return value;
}

}  // namespace

bool TryJsonInt32(const TJson& value, qint32& out) {
  if (!JsonIsNumber(value)) return false;
  bool ok = false;
  // Parsed as 64 bits, so 2147483648 is read correctly and then refused by the range test instead
  // of wrapping; out is untouched on failure.
  const qlonglong number = QString::fromStdString(JsonNumberText(value)).toLongLong(&ok);
  if (!ok || number < std::numeric_limits<qint32>::min() ||
      number > std::numeric_limits<qint32>::max())
    return false;
  out = qint32(number);
  return true;
}

qint32 TPrefDef::Clamp(qint32 value) const {
  return std::clamp(value, Min, Max);
}

QString TPrefDef::LabelKey() const {
  return QStringLiteral("prefs.item.") + Key;
}

QString TPrefDef::HintKey() const {
  return LabelKey() + QStringLiteral(".hint");
}

QString TPrefDef::ChoiceKey(int index) const {
  if (index < 0 || index >= Choices.size())
    throw EArgumentError(QStringLiteral("Choice index %1 out of range").arg(index));
  return LabelKey() + u'.' + Choices[index];
}

TPrefDef NormalizePref(TPrefDef def) {
  if (def.Kind == pkSwitch) {
    def.Min = 0;
    def.Max = 1;
  } else if (def.Kind == pkChoice) {
    def.Min = 0;
    // Three names give 0..2. No names give 0..-1, and the default then becomes max(0, min(Default,
    // -1)) = 0.
    def.Max = qint32(def.Choices.size()) - 1;
  }
  if (def.Step <= 0) def.Step = 1;
  // Not Clamp(): a choice without names has Max below Min.
  def.Default = std::max(def.Min, std::min(def.Default, def.Max));
  return def;
}

void RegisterPref(const TPrefDef& def) {
  Registry().push_back(NormalizePref(def));
}

void AddSwitch(const QString& key, const QString& section, bool defaultOn) {
  // NormalizePref replaces the zero range and step given here by 0..1 and 1.
  RegisterPref({key, section, pkSwitch, defaultOn ? 1 : 0, 0, 0, 0, {}, false});
}

void AddNumber(const QString& key, const QString& section, qint32 defaultValue, qint32 min,
               qint32 max, qint32 step, bool restartNeeded) {
  RegisterPref({key, section, pkNumber, defaultValue, min, max, step, {}, restartNeeded});
}

void AddChoice(const QString& key, const QString& section, qint32 defaultIndex,
               const QStringList& choices) {
  RegisterPref({key, section, pkChoice, defaultIndex, 0, 0, 0, choices, false});
}

const TPrefDef* FindPref(const QString& key) {
  // The first match wins, so a key registered twice is served by its earlier definition, although
  // PrefsOfSection can list both.
  for (const TPrefDef& def : Registry())
    if (SameTextAscii(def.Key, key)) return &def;
  return nullptr;
}

bool FindPref(const QString& key, TPrefDef& def) {
  const TPrefDef* found = FindPref(key);
  if (found) def = *found;
  return found != nullptr;
}

QStringList PrefSections() {
  QStringList sections;
  for (const TPrefDef& def : Registry())
    if (!sections.contains(def.Section)) sections.append(def.Section);
  return sections;
}

QList<TPrefDef> PrefsOfSection(const QString& section) {
  QList<TPrefDef> defs;
  for (const TPrefDef& def : Registry())
    if (def.Section == section) defs.append(def);
  return defs;
}

qsizetype TPreferences::IndexOf(const QString& key) const {
  return fPositions.value(key, -1);
}

void TPreferences::Store(const QString& key, qint32 value) {
  const qsizetype i = IndexOf(key);
  if (i >= 0) {
    fValues[i].second = value;
    return;
  }
  // The size before the append is the position the new value is about to get.
  fPositions.insert(key, fValues.size());
  fValues.append({key, value});
}

void TPreferences::Clear() {
  fValues.clear();
  fPositions.clear();
}

void TPreferences::Assign(const TPreferences& source) {
  fValues = source.fValues;
  fPositions = source.fPositions;
}

qint32 TPreferences::Int(const QString& key) const {
  const TPrefDef& def = RegisteredOrRaise(key);
  // Uses the registered spelling: asked for "LIBRARY.WRITEXMP", it finds the value stored under
  // "library.writeXmp".
  const qsizetype i = IndexOf(def.Key);
  return i >= 0 ? fValues[i].second : def.Default;
}

void TPreferences::SetInt(const QString& key, qint32 value) {
  const TPrefDef& def = RegisteredOrRaise(key);
  value = def.Clamp(value);
  // Tested after clamping: for performance.thumbWorkers (1..8, default 3) a 20 is stored as 8, and
  // a 3 removes the stored entry.
  if (value == def.Default)
    Reset(def.Key);
  else
    Store(def.Key, value);
}

bool TPreferences::IsDefault(const QString& key) const {
  return IndexOf(key) < 0;
}

void TPreferences::Reset(const QString& key) {
  const qsizetype i = IndexOf(key);
  if (i < 0) return;
  fValues.removeAt(i);
  fPositions.remove(key);
  // Every value behind the removed one has moved down by one, so its position is written again:
  // after removing position 0 of three, 1 and 2 become 0 and 1.
  for (qsizetype k = i; k < fValues.size(); ++k)
    fPositions[fValues[k].first] = k;
}

bool TPreferences::SameAs(const TPreferences& other) const {
  if (fValues.size() != other.fValues.size()) return false;
  // Keys are unique on both sides, so equal counts and each value found in the other mean the same
  // set; the order of storing does not matter.
  for (const auto& [key, value] : fValues) {
    const qsizetype i = other.IndexOf(key);
    if (i < 0 || other.fValues[i].second != value) return false;
  }
  return true;
}

void TPreferences::LoadFrom(const TJson& object) {
  Clear();
  if (!object.is_object()) return;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (!JsonIsNumber(*it)) continue;
    // Raises before the name is looked up, so 1.5 under an unregistered key ends the load too; the
    // members stored before it stay.
    const qint32 value = StrictInt32(*it);
    const QString name = QString::fromStdString(it.key());
    const TPrefDef* def = FindPref(name);
    if (!def) {
      Store(name, value);
      continue;
    }
    // An out-of-range value is dropped, not clamped.
    if (value >= def->Min && value <= def->Max && value != def->Default) Store(def->Key, value);
  }
}

TJson TPreferences::ToJson() const {
  TJson object = TJson::object();
  // SetInt and LoadFrom leave defaults out of the list, so none are written; values kept under
  // unregistered names are written back as well.
  for (const auto& [key, value] : fValues)
    JsonAppendMember(object, key.toStdString(), value);
  return object;
}
