#pragma once

#include <QString>

#include "core/Preferences.h"

// The main window's placement: the restored (not maximized) rectangle and whether it was maximized.
struct TSavedWindow {
  bool Valid = false;
  qint32 Left = 0;
  qint32 Top = 0;
  qint32 Width = 0;
  qint32 Height = 0;
  bool Maximized = false;
};

// A settings file larger than this is damage, not settings.
inline constexpr qint64 MaxSettingsFileSize = 16 * 1024 * 1024;

// The user settings and their file, "settings.json" in the data folder. Changed in memory by its
// users and written only by Save.
class TAppSettings {
 public:
  explicit TAppSettings(const QString& fileName) : fFileName(fileName) {}

  // KelvoDataFolder joined with "settings.json".
  static QString DefaultFileName();

  const QString& FileName() const { return fFileName; }
  const QString& LanguageCode() const { return fLanguageCode; }
  void SetLanguageCode(const QString& code) { fLanguageCode = code; }
  const QString& CatalogName() const { return fCatalogName; }
  void SetCatalogName(const QString& name) { fCatalogName = name; }
  qint32 ThumbSize() const { return fThumbSize; }  // 0 when never set
  void SetThumbSize(qint32 size) { fThumbSize = size; }
  const TSavedWindow& Window() const { return fWindow; }
  void SetWindow(const TSavedWindow& window) { fWindow = window; }
  TPreferences& Prefs() { return fPrefs; }
  const TPreferences& Prefs() const { return fPrefs; }

  // Never raises. A missing file gives the defaults. A file that is no JSON object is copied to
  // its name + ".bad" and gives the defaults; a failure part-way (a preference number that is not
  // an integer) also makes the ".bad" copy, keeps what was read before it and clears the language,
  // so that the next start chooses and writes one again.
  void Load();
  // Writes the file atomically with a byte-order mark, the previous file kept as ".bak". Raises
  // EInOutError.
  void Save() const;

 private:
  void ReadFrom(const TJson& root);

  QString fFileName;
  QString fLanguageCode;
  QString fCatalogName;
  qint32 fThumbSize = 0;
  TSavedWindow fWindow;
  TPreferences fPrefs;
};

// The settings file of older versions: UserHomeFolder joined with "Kelvo-settings.json".
QString LegacySettingsFileName();

// When the settings file does not exist and the legacy file does, moves the legacy file into its
// place (creating the folder) and deletes the legacy ".bak". Never raises: on any failure the
// legacy file stays where it was.
void MoveLegacySettings(const QString& settingsFile, const QString& legacyFile);

// The process-wide settings: on the first call made with the default file name, the legacy file
// moved into place and loaded. Main thread only.
TAppSettings& AppSettings();
