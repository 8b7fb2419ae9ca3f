/*
 * Runs settings files through Load, Save and the move from the legacy place, mostly in temporary
 * folders, and compares the outcome with exact bytes. Load first drops what the object held, then
 * takes over the fields it finds valid. A file that is no JSON object, or whose prefs raise, is
 * copied unchanged to a .bad file beside it. Other fields of the wrong type or out of range just
 * fall back to their defaults.
 */
#include "core/Settings.h"

#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "tests/support/TempFolder.h"

namespace {

// Defined before FullFile because objects at namespace scope in one source file are initialised in
// the order they are written, and FullFile is built from this one.
const QByteArray Bom("\xEF\xBB\xBF");

// A file in exactly the layout Save writes.
const QByteArray FullFile =
    Bom +
    "{\r\n  \"version\": 1,\r\n  \"language\": \"it\",\r\n  \"catalog\": \"Viaggi \xC3\xA8\",\r\n"
    "  \"thumbSize\": 140,\r\n  \"window\": {\r\n    \"x\": -8,\r\n    \"y\": 20,\r\n"
    "    \"w\": 1600,\r\n    \"h\": 900,\r\n    \"maximized\": true\r\n  },\r\n"
    "  \"prefs\": {\r\n    \"performance.thumbWorkers\": 6,\r\n    \"future.key\": 9\r\n  }\r\n}";

TEST(Settings, SaveRoundTripIsByteExact) {
  TTempFolder dir;
  dir.Write("settings.json", FullFile);
  TAppSettings settings(dir.File("settings.json"));
  settings.Load();
  EXPECT_EQ(settings.LanguageCode(), "it");
  EXPECT_EQ(settings.CatalogName(), QStringLiteral("Viaggi \u00e8"));
  EXPECT_EQ(settings.ThumbSize(), 140);
  EXPECT_TRUE(settings.Window().Valid);
  EXPECT_TRUE(settings.Window().Maximized);
  EXPECT_EQ(settings.Window().Left, -8);
  EXPECT_EQ(settings.Prefs().Int(PrefThumbWorkers), 6);
  settings.Save();
  // Equal bytes mean that the field order, the CRLF line ends, the byte order mark and the
  // unregistered future.key all survive.
  EXPECT_EQ(dir.Read("settings.json"), FullFile);
  EXPECT_EQ(dir.Read("settings.json.bak"), FullFile);
  EXPECT_FALSE(dir.Exists("settings.json.bad"));
}

TEST(Settings, DefaultsSaveWithoutWindowAndWithEmptyPrefs) {
  TTempFolder dir;
  TAppSettings settings(dir.File("sub/settings.json"));
  settings.Load();
  EXPECT_FALSE(settings.Window().Valid);
  settings.Save();
  // With no valid window the whole window block is left out, while an empty prefs object is still
  // written.
  EXPECT_EQ(dir.Read("sub/settings.json"),
            Bom +
                "{\r\n  \"version\": 1,\r\n  \"language\": \"\",\r\n  \"catalog\": \"\",\r\n"
                "  \"thumbSize\": 0,\r\n  \"prefs\": {}\r\n}");
}

TEST(Settings, LoadsDamagedAndOutOfRangeFiles) {
  const struct {
    const char* name;
    QByteArray text;
    bool badCopy;
    QString language;
    QString catalog;
    // 1.5 and 4294967296 (2 to the power 32) both give 0 here without a .bad copy, whereas a
    // fraction inside prefs counts as damage.
    qint32 thumbSize;
    // A width of 199, a height of 20001 or a missing y makes the window invalid; 200 by 20000 is
    // still accepted.
    bool windowValid;
    int prefCount;
  } cases[] = {
      {"empty file", "", true, "", "", 0, false, 0},
      {"array", "[1,2]", true, "", "", 0, false, 0},
      {"not json", "{\"language\": \"de\",", true, "", "", 0, false, 0},
      // A failure part-way keeps what was read before it but clears the language.
      {"fraction in prefs",
       R"({"language":"de","catalog":"C","thumbSize":90,"prefs":{"image.background":2,"performance.useGpu":1.5}})",
       true, "", "C", 90, false, 1},
      {"exponent in prefs", R"({"language":"de","prefs":{"a":1E3}})", true, "", "", 0, false, 0},
      {"wrong types", R"({"language":5,"catalog":null,"thumbSize":1.5,"window":[],"prefs":[]})",
       false, "", "", 0, false, 0},
      {"thumb size out of int32", R"({"thumbSize":4294967296})", false, "", "", 0, false, 0},
      {"window w 199", R"({"window":{"x":0,"y":0,"w":199,"h":500}})", false, "", "", 0, false, 0},
      {"window h 20001", R"({"window":{"x":0,"y":0,"w":500,"h":20001}})", false, "", "", 0, false,
       0},
      {"window without y", R"({"window":{"x":0,"w":500,"h":500}})", false, "", "", 0, false, 0},
      {"window ok", R"({"window":{"x":0,"y":0,"w":200,"h":20000,"maximized":"yes"}})", false, "",
       "", 0, true, 0},
      {"other version", R"({"version":7,"language":"fr"})", false, "fr", "", 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder dir;
    dir.Write("settings.json", c.text);
    TAppSettings settings(dir.File("settings.json"));
    // No case expects this value, so if it comes through, Load kept old state.
    settings.SetLanguageCode("stale");
    settings.Load();
    EXPECT_EQ(dir.Exists("settings.json.bad"), c.badCopy);
    if (c.badCopy) {
      EXPECT_EQ(dir.Read("settings.json.bad"), c.text);
    }
    EXPECT_EQ(settings.LanguageCode(), c.language);
    EXPECT_EQ(settings.CatalogName(), c.catalog);
    EXPECT_EQ(settings.ThumbSize(), c.thumbSize);
    EXPECT_EQ(settings.Window().Valid, c.windowValid);
    EXPECT_FALSE(settings.Window().Maximized);
    EXPECT_EQ(settings.Prefs().Count(), c.prefCount);
  }
}

TEST(Settings, MissingFileGivesDefaultsWithoutCopies) {
  TTempFolder dir;
  TAppSettings settings(dir.File("settings.json"));
  settings.SetCatalogName("x");
  settings.Load();
  EXPECT_EQ(settings.CatalogName(), "");
  EXPECT_FALSE(dir.Exists("settings.json.bad"));
}

TEST(Settings, LegacyFileIsMovedOnceAndRead) {
  TTempFolder dir;
  dir.Write("Kelvo-settings.json", R"({"catalog":"Old"})");
  dir.Write("Kelvo-settings.json.bak", "older");
  const QString target = dir.File("kelvo/settings.json");
  // The .bak beside the legacy file must leave the old place too. The test does not create the
  // target's folder beforehand.
  MoveLegacySettings(target, dir.File("Kelvo-settings.json"));
  EXPECT_FALSE(dir.Exists("Kelvo-settings.json"));
  EXPECT_FALSE(dir.Exists("Kelvo-settings.json.bak"));
  TAppSettings settings(target);
  settings.Load();
  EXPECT_EQ(settings.CatalogName(), "Old");

  // With a settings file in place the legacy file is left alone.
  dir.Write("Kelvo-settings.json", R"({"catalog":"Older"})");
  MoveLegacySettings(target, dir.File("Kelvo-settings.json"));
  EXPECT_TRUE(dir.Exists("Kelvo-settings.json"));
  EXPECT_EQ(dir.Read("kelvo/settings.json"), R"({"catalog":"Old"})");
}

TEST(Settings, ProcessSettingsLiveInTheDataFolder) {
  // Only file names are compared; the test calls neither Load nor Save on the process-wide
  // settings.
  EXPECT_EQ(AppSettings().FileName(), TAppSettings::DefaultFileName());
  EXPECT_TRUE(TAppSettings::DefaultFileName().endsWith("/kelvo/settings.json"));
  EXPECT_EQ(LegacySettingsFileName(), UserHomeFolder() + "/Kelvo-settings.json");
}

}  // namespace
