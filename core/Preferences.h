#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "core/Json.h"
#include "core/KelvoError.h"

enum TPrefKind {
  pkSwitch,  // on or off, stored as 1 or 0
  pkNumber,  // a whole number in a range
  pkChoice   // an index into the choice names
};

// One registered preference. The preferences window builds its rows from these.
struct TPrefDef {
  QString Key;  // also the name under which the value is stored
  QString Section;
  TPrefKind Kind = pkNumber;
  qint32 Default = 0;
  qint32 Min = 0;
  qint32 Max = 0;
  qint32 Step = 0;
  QStringList Choices;  // the choice names of a pkChoice
  bool RestartNeeded = false;

  // Limited to Min..Max; not rounded to Step.
  qint32 Clamp(qint32 value) const;
  // "prefs.item." + key, its ".hint", and its "." + choice name (an index outside the choices
  // raises EArgumentError).
  QString LabelKey() const;
  QString HintKey() const;
  QString ChoiceKey(int index) const;
};

// True with the value when a JSON number is a whole decimal number in the 32-bit range as
// written (so 1.5, 1E3 and 2147483648 are not).
bool TryJsonInt32(const TJson& value, qint32& out);

// The built-in keys.
inline constexpr const char* PrefLibraryWriteXmp = "library.writeXmp";
inline constexpr const char* PrefImageBackground = "image.background";
inline constexpr const char* PrefThumbWorkers = "performance.thumbWorkers";
inline constexpr const char* PrefThumbMemory = "performance.thumbMemory";  // megabytes
inline constexpr const char* PrefPhotoCache = "performance.photoCache";    // megabytes
inline constexpr const char* PrefUseGpu = "performance.useGpu";
inline constexpr const char* PrefGpuPreference = "performance.gpuPreference";

// The registry: one process-wide list in registration order, holding the seven built-in
// preferences from the first use on.

// A switch gets 0..1, a choice 0..number of choices - 1, a step of 0 or less becomes 1 and the
// default is clamped to the range.
TPrefDef NormalizePref(TPrefDef def);
// Normalises and appends; duplicate keys are not checked.
void RegisterPref(const TPrefDef& def);
void AddSwitch(const QString& key, const QString& section, bool defaultOn);
void AddNumber(const QString& key, const QString& section, qint32 defaultValue, qint32 min,
               qint32 max, qint32 step, bool restartNeeded);
void AddChoice(const QString& key, const QString& section, qint32 defaultIndex,
               const QStringList& choices);
// The first definition whose key equals the given one with A to Z folded; null when none.
const TPrefDef* FindPref(const QString& key);
bool FindPref(const QString& key, TPrefDef& def);
// Distinct section names in order of first registration.
QStringList PrefSections();
// The definitions of one section (exact comparison) in registration order.
QList<TPrefDef> PrefsOfSection(const QString& section);

// Preference values. Only values that differ from their defaults are held, together with any value
// of an unregistered key read from a file (kept so that a newer program's settings survive).
class TPreferences {
 public:
  // The stored value or the default. An unregistered key raises EArgumentError
  // "Unknown preference \"key\"".
  qint32 Int(const QString& key) const;
  bool Bool(const QString& key) const { return Int(key) != 0; }
  // Clamped to the range; the default removes the stored value. Unregistered keys raise.
  void SetInt(const QString& key, qint32 value);
  void SetBool(const QString& key, bool flag) { SetInt(key, flag ? 1 : 0); }

  // These three use the key exactly as given (same letter case).
  bool IsDefault(const QString& key) const;
  void Reset(const QString& key);
  void Clear();

  void Assign(const TPreferences& source);
  bool SameAs(const TPreferences& other) const;
  int Count() const { return int(fValues.size()); }

  // Replaces every value by the members of a JSON object (a null tree clears only). A number that
  // is not a whole 32-bit integer (1.5, 1E3) raises EConvertError and ends the load.
  void LoadFrom(const TJson& object);
  // One integer member per stored value.
  TJson ToJson() const;

 private:
  void Store(const QString& key, qint32 value);
  qsizetype IndexOf(const QString& key) const;

  // In order of storing, so a file read and written again keeps its order.
  QList<std::pair<QString, qint32>> fValues;
  // The position of each key in fValues: a file may hold any number of unregistered keys.
  QHash<QString, qsizetype> fPositions;
};
