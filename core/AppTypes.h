#pragma once

#include <QString>
#include <array>

enum TAppModule { amLibrary, amDevelop, amLab };
inline constexpr int AppModuleCount = 3;
// Language key of each module's caption.
extern const std::array<const char*, AppModuleCount> ModuleCaptionKeys;

enum TAppLanguage { alEnglish, alItalian, alFrench, alSpanish, alGerman };
inline constexpr int AppLanguageCount = 5;
// The code is also the suffix of the language table's resource name.
extern const std::array<const char*, AppLanguageCount> LanguageCodes;
// Each language's name in that language, shown untranslated in the language menu.
extern const std::array<const char*, AppLanguageCount> LanguageNativeNames;

enum TCatalogNameError {
  cneNone,
  cneEmpty,
  cneTooLong,
  cneInvalidChars,
  cneReserved,
  cneExists
};
inline constexpr int CatalogNameErrorCount = 6;
// Language key of each outcome's message; empty for cneNone.
extern const std::array<const char*, CatalogNameErrorCount> CatalogNameErrorKeys;

// In small letters, in this order.
extern const std::array<const char*, 2> RawFileExtensions;

// True when the file name's extension, lowered, is one of RawFileExtensions.
bool IsRawFileName(const QString& fileName);
