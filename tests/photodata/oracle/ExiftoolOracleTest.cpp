/*
 * Builds photo files in memory, writes them to a temporary folder, and reads each one twice
 * through an external process and once through ReadPhotoMetadata. A table row ties a tag of the
 * external tool to a section kind and row name of our reader, and picks the rule by which the two
 * texts are compared. The tags go onto the command line in table order and the output lines are
 * matched back by index, so one lost or extra line would misalign the rows after it. The fixture
 * class skips the tests on machines where the program cannot be found.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <span>

#include "photodata/MetadataReader.h"
#include "tests/photodata/MetaFixture.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

// exiftool, an independent reader, must find in the fixture builder's files the values that our
// readers show. Its numeric output (-n) is compared with the numbers in our display texts, its
// printed output where both print the same words.

namespace {

enum TCompare {
  cText,     // our text equals exiftool's numeric output
  cPrinted,  // our text equals exiftool's printed output
  cDate,     // "2024-05-06" against exiftool's "2024:05:06"
  // Taking our front and exiftool's back number lets a pair such as "0 400" match a plain "400".
  cNumber,   // the first number (or fraction) of our text against exiftool's last number
  cDegrees,  // degrees, minutes and seconds against decimal degrees
};

// The section kind is part of the lookup because row names repeat: "ISO" occurs under both mkExif
// and mkMaker.
struct TOracleCase {
  const char* tag;  // exiftool's group:name
  TMetaKind kind;
  const char* row;
  TCompare compare;
};

// cPrinted is used where the numeric output is a bare code, as for Orientation, while our reader
// shows words.
const TOracleCase NefCases[] = {
    {"IFD0:Make", mkExif, "Make", cText},
    {"IFD0:Model", mkExif, "Model", cText},
    {"IFD0:Orientation", mkExif, "Orientation", cPrinted},
    {"IFD0:XResolution", mkExif, "X Resolution", cNumber},
    {"IFD0:Software", mkExif, "Software", cText},
    {"IFD0:ModifyDate", mkExif, "Modify Date", cDate},
    {"IFD0:Artist", mkExif, "Artist", cText},
    {"ExifIFD:ExposureTime", mkExif, "Exposure Time", cNumber},
    {"ExifIFD:FNumber", mkExif, "F Number", cNumber},
    {"ExifIFD:ISO", mkExif, "ISO", cNumber},
    {"ExifIFD:DateTimeOriginal", mkExif, "Date/Time Original", cDate},
    {"ExifIFD:ExposureCompensation", mkExif, "Exposure Compensation", cNumber},
    {"ExifIFD:FocalLength", mkExif, "Focal Length", cNumber},
    {"InteropIFD:InteropIndex", mkExif, "Interoperability Index", cText},
    {"GPS:GPSLatitudeRef", mkExif, "GPS Latitude Ref", cText},
    {"GPS:GPSLatitude", mkExif, "GPS Latitude", cDegrees},
    {"GPS:GPSLongitude", mkExif, "GPS Longitude", cDegrees},
    {"GPS:GPSAltitude", mkExif, "GPS Altitude", cNumber},
    {"Nikon:ISO", mkMaker, "ISO", cNumber},
    {"Nikon:Quality", mkMaker, "Quality", cText},
    {"Nikon:WhiteBalance", mkMaker, "White Balance", cText},
    {"Nikon:SerialNumber", mkMaker, "Serial Number", cText},
    {"IPTC:ObjectName", mkIptc, "Object Name", cText},
    {"IPTC:Keywords", mkIptc, "Keywords", cText},
    {"IPTC:DateCreated", mkIptc, "Date Created", cDate},
    {"IPTC:By-line", mkIptc, "By-line", cText},
    {"IPTC:CopyrightNotice", mkIptc, "Copyright Notice", cText},
    {"ICC_Profile:ProfileDescription", mkIcc, "Profile Description", cText},
    {"ICC_Profile:ProfileCopyright", mkIcc, "Profile Copyright", cText},
    {"ICC-header:ProfileCMMType", mkIcc, "Preferred CMM", cText},
    {"ICC-header:ColorSpaceData", mkIcc, "Color Space", cText},
    {"ICC-header:ProfileConnectionSpace", mkIcc, "Connection Space", cText},
    {"ICC-header:ProfileDateTime", mkIcc, "Profile Date", cDate},
    {"ICC-header:RenderingIntent", mkIcc, "Rendering Intent", cPrinted},
    {"ICC-header:ProfileCreator", mkIcc, "Profile Creator", cText},
};

const TOracleCase RafCases[] = {
    {"IFD0:Make", mkExif, "Make", cText},
    {"IFD0:Model", mkExif, "Model", cText},
    {"ExifIFD:ExposureTime", mkExif, "Exposure Time", cNumber},
    {"ExifIFD:FNumber", mkExif, "F Number", cNumber},
    {"ExifIFD:ISO", mkExif, "ISO", cNumber},
    {"ExifIFD:DateTimeOriginal", mkExif, "Date/Time Original", cDate},
    {"FujiFilm:Version", mkMaker, "Version", cText},
    {"FujiFilm:Quality", mkMaker, "Quality", cText},
    {"FujiFilm:WhiteBalance", mkMaker, "White Balance", cPrinted},
    {"IPTC:Keywords", mkIptc, "Keywords", cText},
    {"ICC_Profile:ProfileDescription", mkIcc, "Profile Description", cText},
    {"ICC-header:ProfileDateTime", mkIcc, "Profile Date", cDate},
};

// exiftool's values of the tags, one per tag, "-" for a tag it did not find.
QStringList Exiftool(const QString& file, std::span<const TOracleCase> cases, bool numeric) {
  // -s3 prints bare values without tag names, and -f forces a line for a missing tag. Without -f
  // the list would be shorter than the table.
  QStringList args = {QStringLiteral("-s3"), QStringLiteral("-f"), QStringLiteral("-charset"),
                      QStringLiteral("UTF8")};
  if (numeric) args << QStringLiteral("-n");
  for (const TOracleCase& c : cases)
    args << QLatin1Char('-') + QLatin1String(c.tag);
  args << file;
  QProcess process;
  process.start(QStringLiteral("exiftool"), args);
  // A program that does not start or runs longer than a minute gives an empty list, which the size
  // checks in Compare turn into a failure.
  if (!process.waitForFinished(60000)) return {};
  // Skipping empty parts removes the piece after the last line break. A tag with an empty value
  // would vanish too and fail the count.
  return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Reads the decimal numbers of a text in order, with a fraction counted as one number: "1/250 s"
// gives 0.004. A hyphen right before a digit is taken as a sign.
std::vector<double> Numbers(const QString& text) {
  static const QRegularExpression number(QStringLiteral("(-?\\d+(?:\\.\\d+)?)(?:/(\\d+))?"));
  std::vector<double> numbers;
  for (const auto& m : number.globalMatch(text)) {
    double value = m.captured(1).toDouble();
    // The second group is captured just for fractions, so plain numbers are not divided.
    if (m.hasCaptured(2)) value /= m.captured(2).toDouble();
    numbers.push_back(value);
  }
  return numbers;
}

bool Near(double ours, double theirs) {
  return std::abs(ours - theirs) <= 0.01 * std::max(1.0, std::abs(theirs));
}

void Compare(const QByteArray& bytes, std::span<const TOracleCase> cases) {
  TTempFolder folder;
  folder.Write("photo", bytes);
  const QStringList numeric = Exiftool(folder.File("photo"), cases, true);
  const QStringList printed = Exiftool(folder.File("photo"), cases, false);
  // Both lists are indexed by table row below, so their sizes must match before the loop starts.
  ASSERT_EQ(numeric.size(), qsizetype(cases.size()));
  ASSERT_EQ(printed.size(), qsizetype(cases.size()));
  const auto metadata = ReadPhotoMetadata(folder.File("photo"));
  for (size_t i = 0; i < cases.size(); ++i) {
    const TOracleCase& c = cases[i];
    SCOPED_TRACE(c.tag);
    QString ours;
    // A missing section or row leaves the text empty, which the next check reports. If several
    // items share the name, the last one is compared.
    if (const TMetaSection* section = metadata->Find(c.kind))
      for (const TMetaItem& item : section->Items())
        if (item.Name == QLatin1String(c.row)) ours = item.Value;
    // A fatal check leaves Compare, so later rows stay unchecked, whereas a failed EXPECT lets the
    // loop go on.
    ASSERT_FALSE(ours.isEmpty()) << c.row;
    const QString& theirs = numeric[i];
    switch (c.compare) {
      case cText:
        EXPECT_EQ(ours, theirs);
        break;
      case cPrinted:
        EXPECT_EQ(ours, printed[i]);
        break;
      case cDate:
        // replace changes the string in place, hence the copy.
        EXPECT_EQ(QString(ours).replace('-', ':'), theirs);
        break;
      case cNumber: {
        const auto a = Numbers(ours), b = Numbers(theirs);
        ASSERT_FALSE(a.empty() || b.empty()) << (ours + " / " + theirs).toStdString();
        EXPECT_TRUE(Near(a.front(), b.back())) << (ours + " / " + theirs).toStdString();
        break;
      }
      case cDegrees: {
        const auto a = Numbers(ours), b = Numbers(theirs);
        // Our text must give exactly degrees, minutes and seconds: 48, 30 and 36 become 48 + 0.5 +
        // 0.01 = 48.51, compared with the single decimal number.
        ASSERT_TRUE(a.size() == 3 && b.size() == 1) << (ours + " / " + theirs).toStdString();
        EXPECT_TRUE(Near(a[0] + a[1] / 60 + a[2] / 3600, b[0]))
            << (ours + " / " + theirs).toStdString();
        break;
      }
    }
  }
}

class ExiftoolOracle : public testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so Compare never meets a missing
  // program.
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
      GTEST_SKIP() << "exiftool is not installed";
  }
};

TEST_F(ExiftoolOracle, NefLikeFileLittleEndian) {
  Compare(NefLikeFile(false), NefCases);
}
// The values do not depend on the byte order, so the same table serves both NEF variants.
TEST_F(ExiftoolOracle, NefLikeFileBigEndian) {
  Compare(NefLikeFile(true), NefCases);
}
TEST_F(ExiftoolOracle, RafLikeFile) {
  Compare(RafLikeFile(), RafCases);
}

}  // namespace
