/*
 * Writes EXIF blocks and ICC profiles to temporary files, lets outside programs read them and
 * compares the printed text with literal values or with the matrix the profile was built for.
 * Exiv2 and Transicc turn a program's lines into a map and into rows of numbers that the tests can
 * index. RunTool stands behind every program run, so a program that is not installed fails the
 * test and leaves empty output for the parsers. Each test has its own TTempFolder and shares no
 * state with the others.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

#include "core/KelvoError.h"
#include "export/ColorOut.h"
#include "export/ExifWriter.h"
#include "export/IccProfile.h"
#include "tests/export/ExifFixture.h"
#include "tests/export/oracle/OracleTool.h"
#include "tests/support/TempFolder.h"

// exiftool and exiv2 must read our EXIF blocks, and exiftool and Little CMS our ICC profiles, as
// we meant them.

namespace {

// The block goes to disk by itself under a .tif name: an EXIF block is laid out as a TIFF
// structure, so exiftool opens it without a picture around it.
TEST(ExportOracle, CameraBlockReadByExiftool) {
  TTempFolder folder;
  folder.Write("exif.tif", BuildExifBlock(CameraExifData(), xmCamera));
  // -G1 puts the group before each name, which gives keys such as IFD0:Make, and -n gives plain
  // values, so Orientation is 1 and not a phrase. -a keeps repeated tags.
  const TJson tags = ExiftoolJson({"-a", "-G1", "-n", folder.File("exif.tif")});
  const struct {
    const char* tag;
    QString value;
  } expected[] = {
      {"IFD0:Make", "Nikon"},
      {"IFD0:Model", "Z 6"},
      {"IFD0:Orientation", "1"},
      {"IFD0:Software", "Kelvo"},
      {"IFD0:ModifyDate", "2024:03:05 14:07:09"},
      {"IFD0:Artist", "Ann"},
      {"IFD0:Copyright", "(c) Ann 2024"},
      {"ExifIFD:ExposureTime", "0.7"},
      {"ExifIFD:FNumber", "2.8"},
      {"ExifIFD:ISO", "800"},
      {"ExifIFD:ExifVersion", "0231"},
      {"ExifIFD:DateTimeOriginal", "2024:03:05 14:07:09"},
      {"ExifIFD:CreateDate", "2024:03:05 14:07:09"},
      {"ExifIFD:FocalLength", "50"},
      {"ExifIFD:ColorSpace", "1"},
      {"ExifIFD:ExifImageWidth", "6000"},
      {"ExifIFD:ExifImageHeight", "4000"},
      {"ExifIFD:LensModel", QStringLiteral("NIKKOR Z 24-70mm f/4 S \u00E9")},
  };
  // An absent tag compares as "<missing>", so the failure names the tag and the loop goes on to
  // the next.
  for (const auto& e : expected)
    EXPECT_EQ(ExiftoolValue(tags, e.tag), e.value) << e.tag;
}

// exiv2's lines of key, then value after blanks.
QMap<QString, QString> Exiv2(const QString& flags, const QString& file) {
  // A key that is listed twice keeps its last value.
  QMap<QString, QString> values;
  const QString out = RunTool(QStringLiteral("exiv2"), {flags, file});
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    // The split is at the first blank, so blanks inside a value survive: a line with
    // Exif.Image.Model, padding and Z 6 gives the value "Z 6" once the padding is trimmed.
    const qsizetype blank = line.indexOf(' ');
    values[line.left(blank)] = line.mid(blank).trimmed();
  }
  return values;
}

TEST(ExportOracle, CameraBlockReadByExiv2) {
  TTempFolder folder;
  folder.Write("exif.tif", BuildExifBlock(CameraExifData(), xmCamera));
  // This listing shows values as they are stored, so the fractions are visible unreduced: 0.7 s is
  // 70/100 and f/2.8 is 280/100. ExifVersion appears as its character codes, 48 50 51 49 for
  // "0231".
  const auto raw = Exiv2(QStringLiteral("-PEkv"), folder.File("exif.tif"));
  const struct {
    const char* key;
    QString value;
  } expected[] = {
      {"Exif.Image.Make", "Nikon"},
      {"Exif.Image.Model", "Z 6"},
      {"Exif.Image.Orientation", "1"},
      {"Exif.Image.Software", "Kelvo"},
      {"Exif.Image.DateTime", "2024:03:05 14:07:09"},
      {"Exif.Image.Artist", "Ann"},
      {"Exif.Image.Copyright", "(c) Ann 2024"},
      {"Exif.Photo.ExposureTime", "70/100"},
      {"Exif.Photo.FNumber", "280/100"},
      {"Exif.Photo.ISOSpeedRatings", "800"},
      {"Exif.Photo.ExifVersion", "48 50 51 49"},
      {"Exif.Photo.DateTimeOriginal", "2024:03:05 14:07:09"},
      {"Exif.Photo.DateTimeDigitized", "2024:03:05 14:07:09"},
      {"Exif.Photo.FocalLength", "5000/100"},
      {"Exif.Photo.ColorSpace", "1"},
      {"Exif.Photo.PixelXDimension", "6000"},
      {"Exif.Photo.PixelYDimension", "4000"},
      {"Exif.Photo.LensModel", QStringLiteral("NIKKOR Z 24-70mm f/4 S \u00E9")},
  };
  for (const auto& e : expected)
    EXPECT_EQ(raw.value(e.key, "<missing>"), e.value) << e.key;
  // The interpreted listing knows every tag as well.
  const auto printed = Exiv2(QStringLiteral("-pa"), folder.File("exif.tif"));
  for (const auto& e : expected)
    EXPECT_TRUE(printed.contains(e.key)) << e.key;
  // Here the type and the count stand between key and value and stay in the map's value, so the
  // check looks at the end of the text.
  EXPECT_TRUE(printed.value("Exif.Photo.ExposureTime").endsWith(" 0.7 s"));
}

TEST(ExportOracle, CameraBlockValidatesButForTheMissingImage) {
  TTempFolder folder;
  folder.Write("exif.tif", BuildExifBlock(CameraExifData(), xmCamera));
  // -a matters here, since exiftool otherwise drops repeated tags and would hide further warnings.
  const QString out =
      RunTool(QStringLiteral("exiftool"), {"-validate", "-warning", "-a", folder.File("exif.tif")});
  int warnings = 0;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    if (!line.startsWith(QStringLiteral("Warning"))) continue;
    ++warnings;
    // Read as a TIFF file the block has no image, and the pixel dimensions that belong to the
    // compressed pictures it is made for (JPEG, PNG, WebP) are said to be out of place.
    const bool expected = line.contains(QStringLiteral("Missing required")) ||
                          (line.contains(QStringLiteral("is not allowed in TIFF")) &&
                           (line.contains(QStringLiteral("ExifImageWidth")) ||
                            line.contains(QStringLiteral("ExifImageHeight"))));
    EXPECT_TRUE(expected) << line.toStdString();
  }
  // Without this check, output holding no warning lines would pass the loop untested.
  EXPECT_GT(warnings, 0) << out.toStdString();
}

TEST(ExportOracle, ProfilesReadByExiftool) {
  for (TOutputSpace space : {osSrgb, osDisplayP3, osAdobeRgb, osProPhoto}) {
    SCOPED_TRACE(SpaceName(space).toStdString());
    TTempFolder folder;
    folder.Write("space.icc", BuildIccProfile(space));
    const TJson tags = ExiftoolJson({"-G1", folder.File("space.icc")});
    // The expected description is SpaceName itself, so a renamed space must change in the profile
    // as well.
    EXPECT_EQ(ExiftoolValue(tags, "ICC_Profile:ProfileDescription"), SpaceName(space));
    EXPECT_EQ(ExiftoolValue(tags, "ICC-header:ProfileVersion"), "2.1.0");
    EXPECT_EQ(ExiftoolValue(tags, "ICC-header:ProfileClass"), "Display Device Profile");
    EXPECT_TRUE(ExiftoolValue(tags, "ICC-header:ProfileCreator").contains("Klvo"));
    // The date is compared with a constant for every space, so the profile has to carry a fixed
    // date and not the time of the run.
    EXPECT_EQ(ExiftoolValue(tags, "ICC-header:ProfileDateTime"), "2026:11:10 00:00:00");
    EXPECT_EQ(ExiftoolValue(tags, "ICC_Profile:ProfileCopyright"), "Made by Kelvo, free to use");
  }
}

// transicc's terse output: the numbers of each line.
std::vector<std::vector<double>> Transicc(const QString& profile, const char* to,
                                          const QByteArray& input) {
  // -t1 selects the relative colorimetric intent, which maps the profile's white to the white of
  // the connection space. The colours go in through standard input, one per line.
  const QString out = RunTool(QStringLiteral("transicc"),
                              {"-i" + profile, QStringLiteral("-o") + to, "-n", "-t1"}, input);
  std::vector<std::vector<double>> rows;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
    std::vector<double> row;
    // A word that is no number becomes 0, and each line becomes a row, so stray text shows up as a
    // wrong row count or row size in the callers.
    for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
      row.push_back(word.toDouble());
    rows.push_back(row);
  }
  return rows;
}

TEST(ExportOracle, ProfilesMapThroughLittleCms) {
  for (TOutputSpace space : {osSrgb, osDisplayP3, osAdobeRgb, osProPhoto}) {
    SCOPED_TRACE(SpaceName(space).toStdString());
    TTempFolder folder;
    folder.Write("space.icc", BuildIccProfile(space));
    const auto rows = Transicc(folder.File("space.icc"), "*XYZ", "255 255 255\n255 0 0\n");
    // The sizes are asserted first because the loop below indexes both rows.
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 3u);
    ASSERT_EQ(rows[1].size(), 3u);
    // D50 white on the scale where Y is 100, the scale in which the XYZ values are printed.
    const double white[] = {96.43, 100.00, 82.51};
    const TMatrix3 m = SpaceToXyzMatrix(space);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(rows[0][k], white[k], 0.02) << k;
      // Full red is (1, 0, 0) in linear light, so the matrix product is just its first column,
      // m[k][0], brought to the same scale of 100.
      EXPECT_NEAR(rows[1][k], 100 * m[k][0], 0.02) << k;
    }
  }
}

TEST(ExportOracle, SrgbProfileAgreesWithLittleCmsSrgb) {
  TTempFolder folder;
  folder.Write("srgb.icc", BuildIccProfile(osSrgb));
  QByteArray input;
  std::vector<std::array<double, 3>> grid;
  // Nine steps for each channel, 0, 32 and so on to 224 and then 256 capped to 255, make 729
  // colours. They go through transicc in a single run.
  for (int r = 0; r <= 8; ++r)
    for (int g = 0; g <= 8; ++g)
      for (int b = 0; b <= 8; ++b) {
        grid.push_back(
            {std::min(255.0, r * 32.0), std::min(255.0, g * 32.0), std::min(255.0, b * 32.0)});
        input += QByteArray::number(grid.back()[0]) + ' ' + QByteArray::number(grid.back()[1]) +
                 ' ' + QByteArray::number(grid.back()[2]) + '\n';
      }
  const auto rows = Transicc(folder.File("srgb.icc"), "*sRGB", input);
  // Row i answers grid[i], so a lost or extra line would shift every comparison after it.
  ASSERT_EQ(rows.size(), grid.size());
  for (size_t i = 0; i < grid.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 3u);
    // Both ends are sRGB, so each colour should return to itself within half an 8-bit step.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(rows[i][k], grid[i][k], 0.5) << i << " " << k;
  }
}

}  // namespace
