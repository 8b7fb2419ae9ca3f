/*
 * Loads the settings from a JSON file and writes them back, tolerating missing or damaged members.
 * Load resets the values first, then ReadFrom overwrites only what it finds with the right type,
 * so a bad member costs just itself, except a non-integer preference number, which raises.
 * AppSettings ties the steps together on first use: it moves a legacy file into place and only
 * then loads, so the old settings are there to be read.
 */
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "core/FileUtils.h"

namespace {

// Leaves out alone when the member is missing or has another type, so the caller's earlier value
// stands.
bool ReadText(const TJson& object, const char* name, QString& out) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return false;
  out = JsonQString(*it);
  return true;
}

bool ReadInt(const TJson& object, const char* name, qint32& out) {
  const auto it = object.find(name);
  return it != object.end() && TryJsonInt32(*it, out);
}

TSavedWindow ReadWindow(const TJson& object) {
  TSavedWindow window;
  qint32 x = 0, y = 0, w = 0, h = 0;
  if (!ReadInt(object, "x", x) || !ReadInt(object, "y", y) || !ReadInt(object, "w", w) ||
      !ReadInt(object, "h", h))
    return window;
  // Only the size is limited, not the position: a width of 199 or 20001 gives a window with Valid
  // false, as a missing coordinate does.
  if (w < 200 || w > 20000 || h < 200 || h > 20000) return window;
  window = {true, x, y, w, h, false};
  const auto maximized = object.find("maximized");
  if (maximized != object.end() && maximized->is_boolean())
    window.Maximized = maximized->get<bool>();
  return window;
}

}  // namespace

QString TAppSettings::DefaultFileName() {
  return QDir(KelvoDataFolder()).filePath(QStringLiteral("settings.json"));
}

void TAppSettings::Load() {
  fLanguageCode.clear();
  fCatalogName.clear();
  fThumbSize = 0;
  fWindow = TSavedWindow();
  fPrefs.Clear();
  if (!QFileInfo::exists(fFileName)) return;
  try {
    const QByteArray bytes = ReadStoredFile(fFileName, MaxSettingsFileSize);
    TJson root;
    try {
      root = ParseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const EJsonError&) {
    }
    // A parse failure arrives here too, because root then never received an object.
    if (!root.is_object()) {
      KeepCorruptCopy(fFileName);
      return;
    }
    ReadFrom(root);
  } catch (const EKelvoError&) {
    KeepCorruptCopy(fFileName);
    fLanguageCode.clear();
  }
}

void TAppSettings::ReadFrom(const TJson& root) {
  ReadText(root, "language", fLanguageCode);
  ReadText(root, "catalog", fCatalogName);
  if (!ReadInt(root, "thumbSize", fThumbSize)) fThumbSize = 0;
  const auto window = root.find("window");
  if (window != root.end() && window->is_object()) fWindow = ReadWindow(*window);
  const auto prefs = root.find("prefs");
  // Must stay last: LoadFrom can raise on a number such as 1.5, and by then the language,
  // catalogue, thumbnail size and window have been read.
  if (prefs != root.end() && prefs->is_object()) fPrefs.LoadFrom(*prefs);
}

void TAppSettings::Save() const {
  TJson root = TJson::object();
  root["version"] = 1;
  root["language"] = fLanguageCode.toStdString();
  root["catalog"] = fCatalogName.toStdString();
  root["thumbSize"] = fThumbSize;
  // Left out when not valid, so the next Load finds no window and keeps Valid false.
  if (fWindow.Valid) {
    root["window"] = TJson::object({{"x", fWindow.Left},
                                    {"y", fWindow.Top},
                                    {"w", fWindow.Width},
                                    {"h", fWindow.Height},
                                    {"maximized", fWindow.Maximized}});
  }
  root["prefs"] = fPrefs.ToJson();
  WriteTextAtomic(fFileName, JsonToText(root, JsonIndentedCrLf), true, true);
}

QString LegacySettingsFileName() {
  return QDir(UserHomeFolder()).filePath(QStringLiteral("Kelvo-settings.json"));
}

void MoveLegacySettings(const QString& settingsFile, const QString& legacyFile) {
  if (QFileInfo::exists(settingsFile) || !QFileInfo::exists(legacyFile)) return;
  if (!QDir().mkpath(QFileInfo(settingsFile).absolutePath())) return;
  // QFile::rename never replaces an existing file.
  if (!QFile::rename(legacyFile, settingsFile)) return;
  // Reached only after the move succeeded, so a failed move leaves the old backup beside its file.
  QFile::remove(legacyFile + QStringLiteral(".bak"));
}

TAppSettings& AppSettings() {
  static std::unique_ptr<TAppSettings> settings;
  if (!settings) {
    settings = std::make_unique<TAppSettings>(TAppSettings::DefaultFileName());
    MoveLegacySettings(settings->FileName(), LegacySettingsFileName());
    settings->Load();
  }
  return *settings;
}
