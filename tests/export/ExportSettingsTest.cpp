/*
 * Checks how export settings are turned into JSON, stored and read back, then the rules on formats
 * and the marks filter. Tests on the ExportSettingsFile fixture work on the path from
 * ExportSettingsFileName and delete what lies there, so they must not share it with a parallel
 * run. The plain ExportSettings tests stay in memory. Reading is expected to give usable settings
 * whatever the input: text that is no JSON object yields the defaults, while one bad member in a
 * good object costs only that member.
 */
#include "export/ExportSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "export/ExportSettingsFile.h"

namespace {

// The exact text a save of the defaults must give, in writing order but without the byte order
// mark, which the test puts in front. A new field, a changed default or another member order has
// to be entered here too.
const char DefaultsJson[] =
    R"({"format":0,"quality":90,"chroma":0,"webpLossless":false,"bits":8,"pngLevel":6,)"
    R"("tiffCompression":1,"gifColors":256,"gifDither":1,"space":0,"embedProfile":true,)"
    R"("resize":false,"longSide":2048,"sharpen":0,"sharpenAmount":1,"dpi":240,"metadata":2,)"
    R"("author":"","copyright":"","folder":1,"subfolder":"Export","customFolder":"",)"
    R"("nameTemplate":"{name}","conflict":0,"openFolder":false,"filterStatuses":31,)"
    R"("filterColors":255,"filterRating":0,"watermark":{"on":false,"text":"","font":"Segoe UI",)"
    R"("bold":false,"italic":false,"size":4,"opacity":55,"color":16777215,"shadow":true,)"
    R"("place":8,"direction":0,"margin":3,"tiled":false}})";

// Each test starts and ends without an export.json in the test's data folder.
class ExportSettingsFile : public testing::Test {
 protected:
  void SetUp() override { QFile::remove(ExportSettingsFileName()); }
  void TearDown() override { QFile::remove(ExportSettingsFileName()); }

  // A missing file and an empty one both come back as an empty array.
  static QByteArray FileBytes() {
    QFile file(ExportSettingsFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The folder is made first because QFile does not create it. A failed ASSERT here leaves only
  // this helper, and the calling test goes on.
  static void WriteFile(const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(ExportSettingsFileName()).path());
    QFile file(ExportSettingsFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
};

// The save replaces the file and touches no other: a ".bak" beside it is the user's.
TEST_F(ExportSettingsFile, DefaultsAreWrittenByteForByte) {
  const QString backup = ExportSettingsFileName() + ".bak";
  const QDir folder = QFileInfo(ExportSettingsFileName()).dir();
  // The first pass saves where no file exists, the second over an existing "{}", so both creating
  // and replacing are covered.
  for (const bool existed : {false, true}) {
    if (existed) WriteFile("{}");
    // On the first pass WriteFile was skipped and the folder may not exist yet, in which case the
    // backup could not be opened.
    QDir().mkpath(folder.path());
    QFile mine(backup);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    SaveExportSettings(DefaultExportSettings());
    EXPECT_EQ(FileBytes(), QByteArray("\xEF\xBB\xBF") + DefaultsJson);
    EXPECT_EQ(LoadExportSettings(), DefaultExportSettings());
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), "mine");
    // Hidden and system entries are listed as well, so that a temporary file left behind under a
    // name starting with export.json would show up here.
    EXPECT_EQ(folder.entryList({"export.json*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
              QStringList({"export.json", "export.json.bak"}));
    QFile::remove(backup);
  }
}

TEST_F(ExportSettingsFile, TextOutsideAsciiAndControlsAreEscapedAndReadBack) {
  TExportSettings s = DefaultExportSettings();
  s.Author = QStringLiteral("Zo\u00EB\tK\u00F6nig \U0001F600");
  s.Watermark.Text = QStringLiteral("\u00A9 \"2026\"\\");
  s.Watermark.Enabled = true;
  // 0.5 and 12.25 are exact in binary, so their text is short and the values compare equal after
  // reading.
  s.Watermark.SizePct = 0.5;
  s.Watermark.MarginPct = 12.25;
  const QString json = ExportSettingsToJson(s);
  EXPECT_TRUE(json.contains(
      QStringLiteral(R"("author":"Zo\u00EB\u0009K\u00F6nig \uD83D\uDE00","copyright")")));
  EXPECT_TRUE(json.contains(QStringLiteral(R"("text":"\u00A9 \"2026\"\\","font")")));
  EXPECT_TRUE(json.contains(QStringLiteral(R"("size":0.5,)")));
  EXPECT_TRUE(json.contains(QStringLiteral(R"("margin":12.25,)")));
  for (QChar c : json)
    EXPECT_TRUE(c.unicode() >= 32 && c.unicode() < 128) << int(c.unicode());

  SaveExportSettings(s);
  const QByteArray bytes = FileBytes();
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  // The three bytes of the mark are skipped. toLatin1 loses nothing, because the loop above has
  // found only characters from 32 to 127.
  EXPECT_EQ(bytes.mid(3), json.toLatin1());
  EXPECT_EQ(LoadExportSettings(), s);
}

// The values differ from the defaults, so a member that is not written or not read falls back and
// breaks the comparison. They also have to be in range and fit together, since reading would
// otherwise correct them: 16 bits stands here only because TIFF allows it. A new field must be
// added by hand.
TEST_F(ExportSettingsFile, EveryFieldSurvivesTheFile) {
  TExportSettings s;
  s.Format = efTiff;
  s.Quality = 77;
  s.Chroma = jcHalf;
  s.WebpLossless = true;
  s.BitDepth = 16;
  s.PngLevel = 9;
  s.TiffCompression = tcNone;
  s.GifColors = 17;
  s.GifDither = gdNone;
  s.Space = osProPhoto;
  s.EmbedProfile = false;
  s.Resize = true;
  s.LongSide = 999;
  s.Sharpen = shPrintGloss;
  s.SharpenAmount = saHigh;
  s.Dpi = 300;
  s.Metadata = xmCopyright;
  s.Author = "A";
  s.Copyright = "C";
  s.Folder = xfCustom;
  s.Subfolder = "Sub";
  s.CustomFolder = "/tmp/out";
  s.NameTemplate = "{seq}-{name}";
  s.Conflict = xcSkip;
  s.OpenFolderAtEnd = true;
  s.FilterStatuses = 5;
  s.FilterColors = 6;
  s.FilterMinRating = 3;
  // Filled by position, so the values depend on the declaration order of the watermark's members.
  s.Watermark = {true,     "W",   "Mono", true,           true, 7.125, 80,
                 0x123456, false, wpTop,  wdDiagonalDown, 0,    true};
  SaveExportSettings(s);
  EXPECT_EQ(LoadExportSettings(), s);
}

TEST_F(ExportSettingsFile, ByteOrderMarkIsOptionalAndDamageGivesDefaults) {
  WriteFile("\xEF\xBB\xBF{\"quality\":42}");
  EXPECT_EQ(LoadExportSettings().Quality, 42);
  WriteFile("{\"quality\":43}");
  EXPECT_EQ(LoadExportSettings().Quality, 43);
  // In turn: an empty file, an object cut off before its brace, a byte that is not valid UTF-8, a
  // mark with nothing after it, and an array at the top. The second holds a readable quality of
  // 44, yet the whole text is dropped.
  for (const QByteArray& damaged :
       {QByteArray(), QByteArray("{\"quality\":44"), QByteArray("{\"author\":\"\xFF\"}"),
        QByteArray("\xEF\xBB\xBF"), QByteArray("[1]")}) {
    WriteFile(damaged);
    EXPECT_EQ(LoadExportSettings(), DefaultExportSettings()) << damaged.toStdString();
  }
  QFile::remove(ExportSettingsFileName());
  EXPECT_EQ(LoadExportSettings(), DefaultExportSettings());
  // A folder where the file should be: not a file, nothing read; the save is swallowed.
  QDir().mkpath(ExportSettingsFileName());
  EXPECT_EQ(LoadExportSettings(), DefaultExportSettings());
  SaveExportSettings(DefaultExportSettings());
  // TearDown removes files only, so a folder left at this path would still stand there in the next
  // test.
  QDir(ExportSettingsFileName()).removeRecursively();
}

// The text to read and what must hold for the result. The text is also printed when the check
// fails.
struct TReadCase {
  const char* json;
  std::function<bool(const TExportSettings&)> check;
};

TEST(ExportSettings, ReadingTakesOnlyWellTypedMembersInRange) {
  const auto defaults = DefaultExportSettings();
  // Numbers are clamped, so quality 250 gives 100, but an unknown format falls back to JPEG. Bit
  // depth is judged once the whole object is read: 16 stays with "format":1 although the format
  // comes later, and becomes 8 without it. 2.6 rounds to 3, TIFF, and both 89.5 and 90.5 give 90.
  // Colour 305419896 is 0x12345678 and keeps its low 24 bits, 0x345678. Of a repeated member the
  // last one wins.
  const TReadCase cases[] = {
      {R"({"quality":250,"bits":16})", [](auto& s) { return s.Quality == 100 && s.BitDepth == 8; }},
      {R"({"quality":250,"bits":16,"format":1})",
       [](auto& s) { return s.Format == efPng && s.BitDepth == 16; }},
      {R"({"format":7})", [](auto& s) { return s.Format == efJpeg; }},
      {R"({"format":-1})", [](auto& s) { return s.Format == efJpeg; }},
      {R"({"format":"2"})", [](auto& s) { return s.Format == efJpeg; }},
      {R"({"format":2.6})", [](auto& s) { return s.Format == efTiff; }},
      {R"({"quality":89.5})", [](auto& s) { return s.Quality == 90; }},
      {R"({"quality":90.5})", [](auto& s) { return s.Quality == 90; }},
      {R"({"quality":1e999,"dpi":-1e999})", [](auto& s) { return s.Quality == 100 && s.Dpi == 1; }},
      {R"({"bits":12,"format":3})", [](auto& s) { return s.BitDepth == 8; }},
      {R"({"watermark":{"on":true,"text":"   "}})",
       [](auto& s) { return !s.Watermark.Enabled && s.Watermark.Text == "   "; }},
      {R"({"watermark":{"on":true,"text":" \t x"}})", [](auto& s) { return s.Watermark.Enabled; }},
      {R"({"watermark":{"color":-1}})", [](auto& s) { return s.Watermark.ColorRgb == 0xFFFFFF; }},
      {R"({"watermark":{"color":305419896}})",
       [](auto& s) { return s.Watermark.ColorRgb == 0x345678; }},
      {R"({"watermark":"on","quality":5})",
       [](auto& s) { return s.Watermark == DefaultWatermark() && s.Quality == 5; }},
      {R"({"watermark":{"size":0.1,"margin":30,"opacity":101,"font":""}})",
       [](auto& s) {
         // Size 0.1, margin 30 and opacity 101 move to the nearest bound, while an empty font name
         // takes the default.
         return s.Watermark.SizePct == 0.5 && s.Watermark.MarginPct == 25 &&
                s.Watermark.Opacity == 100 && s.Watermark.FontName == "Segoe UI";
       }},
      // An overflowing float resets that member only.
      {R"({"watermark":{"size":1e999,"margin":2.5},"quality":50})",
       [](auto& s) {
         return s.Watermark.SizePct == 4 && s.Watermark.MarginPct == 2.5 && s.Quality == 50;
       }},
      {R"({"filterStatuses":255,"filterColors":-1,"filterRating":-3})",
       [](auto& s) {
         // Only valid mask bits remain: 255 becomes 31, the five statuses, and -1, which has every
         // bit set, becomes 255. The rating is clamped to 0.
         return s.FilterStatuses == 31 && s.FilterColors == 255 && s.FilterMinRating == 0;
       }},
      {R"({"resize":1,"embedProfile":"false","author":7,"subfolder":""})",
       [&](auto& s) {
         // A value of the wrong type leaves the default, with no conversion from 1 or "false" to a
         // switch. An empty subfolder also takes the default, but one of blanks is kept, as the
         // next case shows.
         return s.Resize == defaults.Resize && s.EmbedProfile && s.Author.isEmpty() &&
                s.Subfolder == "Export";
       }},
      {R"({"nameTemplate":"","subfolder":"  "})",
       [](auto& s) { return s.NameTemplate == "{name}" && s.Subfolder == "  "; }},
      {R"({"unknown":{"deep":[1,2]},"pngLevel":0,"gifColors":1000,"longSide":1})",
       [](auto& s) { return s.PngLevel == 1 && s.GifColors == 256 && s.LongSide == 16; }},
      {R"({"quality":3,"quality":4})", [](auto& s) { return s.Quality == 4; }},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(c.check(ExportSettingsFromJson(std::string_view(c.json)))) << c.json;

  for (const char* text : {"", "[]", "{", "null", "\"x\"", "{\"quality\":}"})
    EXPECT_EQ(ExportSettingsFromJson(std::string_view(text)), defaults) << text;
}

TEST(ExportSettings, NormalizingIsIdempotentAndKeepsWhatIsInRange) {
  TExportSettings wild;
  wild.Quality = -5;
  wild.BitDepth = 16;
  wild.Format = efGif;
  wild.Dpi = 1 << 30;
  // Control characters and spaces count as blank. Such a text switches the watermark off but is
  // itself kept.
  wild.Watermark.Text = "\x01\x1F ";
  wild.Watermark.Enabled = true;
  wild.Watermark.SizePct = 99;
  wild.FilterColors = 0x1FF;
  const TExportSettings once = NormalizeExportSettings(wild);
  EXPECT_EQ(once.Quality, 1);
  EXPECT_EQ(once.BitDepth, 8);
  EXPECT_EQ(once.Dpi, 2400);
  EXPECT_FALSE(once.Watermark.Enabled);
  EXPECT_EQ(once.Watermark.Text, wild.Watermark.Text);
  EXPECT_EQ(once.Watermark.SizePct, 40);
  EXPECT_EQ(once.FilterColors, 0xFF);
  // A second pass must change nothing, or settings would drift each time they are loaded and
  // saved.
  EXPECT_EQ(NormalizeExportSettings(once), once);
  EXPECT_EQ(NormalizeExportSettings(DefaultExportSettings()), DefaultExportSettings());
}

TEST(ExportSettings, FormatAbilities) {
  const struct {
    TExportFormat format;
    bool profile, dpi, bits16;
    const char* extension;
  } cases[] = {{efJpeg, true, true, false, "jpg"},
               {efPng, true, true, true, "png"},
               {efWebp, true, false, false, "webp"},
               {efTiff, true, true, true, "tif"},
               {efGif, false, false, false, "gif"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatHasProfile(c.format), c.profile) << c.extension;
    EXPECT_EQ(FormatHasDpi(c.format), c.dpi) << c.extension;
    EXPECT_EQ(FormatHas16Bit(c.format), c.bits16) << c.extension;
    // The extension table is indexed by the format's value, so its order has to follow the enum.
    // STREQ compares the characters, not the pointers.
    EXPECT_STREQ(ExportFileExtensions[c.format], c.extension);
  }
}

TEST(ExportSettings, MarksFilter) {
  TExportSettings s;
  EXPECT_TRUE(ExportFilterIsOpen(s));
  EXPECT_TRUE(ExportFilterMatches(s, 0, mcWhite, rsRejected));
  // One bit per colour, shifted by the enum value: this clears red and leaves the other seven, so
  // five stars do not help a red photo.
  s.FilterColors = 255 & ~(1 << mcRed);
  EXPECT_FALSE(ExportFilterIsOpen(s));
  EXPECT_FALSE(ExportFilterMatches(s, 5, mcRed, rsUnset));
  EXPECT_TRUE(ExportFilterMatches(s, 5, mcGreen, rsUnset));
  s = {};
  s.FilterMinRating = 3;
  // Status, colour and rating must pass together. Below, two stars fail the rating although the
  // status fits, and five stars fail on the status.
  s.FilterStatuses = 1 << rsApproved;
  EXPECT_FALSE(ExportFilterIsOpen(s));
  EXPECT_TRUE(ExportFilterMatches(s, 3, mcNone, rsApproved));
  EXPECT_FALSE(ExportFilterMatches(s, 2, mcNone, rsApproved));
  EXPECT_FALSE(ExportFilterMatches(s, 5, mcNone, rsRejected));
}

}  // namespace
