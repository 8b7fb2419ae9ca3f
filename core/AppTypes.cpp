/*
 * Holds the constant tables behind the enums and checks whether a file name has a raw extension.
 * The enum tables must keep the order of their enum's values.
 */
#include "core/AppTypes.h"

#include <QFileInfo>

#include "core/TextFold.h"

const std::array<const char*, AppModuleCount> ModuleCaptionKeys = {
    "module.library", "module.develop", "module.lab"};

const std::array<const char*, AppLanguageCount> LanguageCodes = {"en", "it", "fr", "es", "de"};

const std::array<const char*, AppLanguageCount> LanguageNativeNames = {
    "English (UK)", "Italiano", "Fran\u00e7ais", "Espa\u00f1ol", "Deutsch"};

const std::array<const char*, CatalogNameErrorCount> CatalogNameErrorKeys = {
    "",
    "catalog.error.empty",
    "catalog.error.tooLong",
    "catalog.error.invalidChars",
    "catalog.error.reserved",
    "catalog.error.exists"};

const std::array<const char*, 2> RawFileExtensions = {".nef", ".raf"};

bool IsRawFileName(const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  // Only the last dot counts and it stays in the extension: "a.b.NEF" gives ".nef" and matches,
  // while a name without a dot never does.
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QString ext = AsciiLower(name.mid(dot));
  for (const char* raw : RawFileExtensions)
    if (ext == QLatin1String(raw)) return true;
  return false;
}
