/*
 * Tests how the language is chosen at start and how a change is stored. InitLocalization takes the
 * first usable source: the -lang switch, the settings file, the system locale, then English. Just
 * the last two write their result to the file. Each start case gets its own temporary folder,
 * settings and localizer, so no case sees the outcome of another.
 */
#include "core/AppLocalization.h"

#include <gtest/gtest.h>

#include "core/Localizer.h"
#include "core/Settings.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(AppLocalization, CommandLineLanguage) {
  // Letter case doesn't matter in the switch or its value, and de_CH counts as de. The form is
  // strict, though: a slash, a longer name or a missing value is not found.
  const struct {
    QStringList parameters;
    bool found;
    TAppLanguage language;
  } cases[] = {
      {{}, false, alEnglish},
      {{"-LANG=Fr"}, true, alFrench},
      {{"gallery", "-lang=de_CH"}, true, alGerman},
      {{"-lang=xx", "-lang=de"}, false, alEnglish},  // the first one decides
      {{"/lang=de"}, false, alEnglish},
      {{"-language=de"}, false, alEnglish},
      {{"-lang"}, false, alEnglish},
  };
  for (const auto& c : cases) {
    // This start value is also what the refused cases expect afterwards.
    TAppLanguage language = alEnglish;
    EXPECT_EQ(CommandLineLanguage(c.parameters, language), c.found)
        << c.parameters.join(' ').toStdString();
    EXPECT_EQ(language, c.language);
  }
}

TEST(AppLocalization, StartChoosesLanguageInOrder) {
  // In the damaged case both the file and the locale say German. The written file shows that the
  // locale decided, as a choice taken from the settings writes nothing.
  const struct {
    const char* name;
    QStringList parameters;
    const char* settingsFile;  // null: no file
    const char* systemCode;
    TAppLanguage language;
    const char* storedAfter;  // null: the file is not written
  } cases[] = {
      {"switch wins, nothing written",
       {"-LANG=Fr"},
       R"({"language":"de"})",
       "es_ES",
       alFrench,
       nullptr},
      {"switch without file", {"-lang=it"}, nullptr, "es_ES", alItalian, nullptr},
      {"bad switch, settings decide",
       {"-lang=xx", "-lang=fr"},
       R"({"language":"de"})",
       "es_ES",
       alGerman,
       nullptr},
      {"settings decide", {}, R"({"language":" IT "})", "es_ES", alItalian, nullptr},
      {"system locale", {}, nullptr, "es_ES", alSpanish, "es"},
      {"unknown locale", {}, nullptr, "pt_PT", alEnglish, "en"},
      {"no locale", {}, R"({"language":"xx","catalog":"Kept"})", "", alEnglish, "en"},
      {"damaged settings", {}, R"({"language":"de","prefs":{"a":1.5}})", "de_DE", alGerman, "de"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder dir;
    if (c.settingsFile) dir.Write("settings.json", c.settingsFile);
    const QByteArray before = c.settingsFile ? QByteArray(c.settingsFile) : QByteArray();
    TAppSettings settings(dir.File("settings.json"));
    settings.Load();
    TLocalizer localizer;
    InitLocalization(localizer, settings, c.parameters, c.systemCode);
    EXPECT_EQ(localizer.Language(), c.language);
    EXPECT_TRUE(bool(localizer.TextProvider()));
    if (c.storedAfter) {
      // Read back by a second object, so the check covers the disk and not the memory of the
      // first.
      TAppSettings written(dir.File("settings.json"));
      written.Load();
      EXPECT_EQ(written.LanguageCode(), c.storedAfter);
      if (c.settingsFile) {
        // Storing a language must not lose the other settings, such as the catalog in the "no
        // locale" case.
        EXPECT_EQ(written.CatalogName(), settings.CatalogName());
      }
    } else if (c.settingsFile) {
      // Compared byte by byte, so even a rewrite with the same meaning would fail.
      EXPECT_EQ(dir.Read("settings.json"), before);
    } else {
      EXPECT_FALSE(dir.Exists("settings.json"));
    }
  }
}

TEST(AppLocalization, ReadsTheCompiledTables) {
  TLocalizer localizer;
  localizer.SetTextProvider(LoadLanguageText);
  for (int i = 0; i < AppLanguageCount; ++i) {
    SCOPED_TRACE(LanguageCodes[i]);
    localizer.SetLanguage(TAppLanguage(i));
    // Equal counts reveal a table with missing or surplus entries.
    EXPECT_EQ(localizer.Keys(TAppLanguage(i)).size(), localizer.Keys(alEnglish).size());
    EXPECT_NE(localizer.Tr("module.library"), "module.library");
  }
  // Tables that were all empty would pass the equal counts above; this bound rules that out.
  EXPECT_GT(localizer.Keys(alEnglish).size(), 600);
}

TEST(AppLocalization, ChangeLanguageSavesAndReportsAFailedSave) {
  TTempFolder dir;
  TLocalizer localizer;
  int calls = 0;
  localizer.AddListener(&calls, [&calls](TLocalizer&) { ++calls; });
  TAppSettings settings(dir.File("settings.json"));
  EXPECT_TRUE(ChangeLanguage(localizer, settings, alGerman));
  EXPECT_EQ(calls, 1);
  TAppSettings written(dir.File("settings.json"));
  written.Load();
  EXPECT_EQ(written.LanguageCode(), "de");

  // A folder in the settings file's place makes the save fail.
  dir.Write("blocked/x", "");
  TAppSettings blocked(dir.File("blocked"));
  EXPECT_FALSE(ChangeLanguage(localizer, blocked, alSpanish));
  // The change stands although the save failed, and the listener has been told a second time.
  EXPECT_EQ(localizer.Language(), alSpanish);
  EXPECT_EQ(calls, 2);
}

}  // namespace
