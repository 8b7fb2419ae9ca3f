#include <gtest/gtest.h>

#include "export/ExportPhoto.h"
#include "tests/export/ZoneOverride.h"
#include "tests/export/oracle/OracleTool.h"
#include "tests/photo/RawFixture.h"
#include "tests/support/TempFolder.h"

// A photo exported as a whole carries its shot data into the file's EXIF, the capture time
// unchanged in an odd time zone (LibRaw reads it, and the writer writes it, in local time).
TEST(ExportPhotoOracle, JpegCarriesTheFixturesShotData) {
  const TZoneOverride zone("KLV-13:45");
  TTempFolder folder;
  const QString path = folder.File("DSC_0042.NEF");
  TRawFixture().Write(path);
  TExportSettings settings = DefaultExportSettings();
  settings.Folder = xfSameFolder;
  const TExportOutcome outcome = ExportPhoto(path, 1, 1, settings, {}, {}, nullptr);
  ASSERT_EQ(outcome.Kind, okDone) << outcome.Message.toStdString();

  const TJson tags = ExiftoolJson({"-n", "-G1", outcome.Target});
  const struct {
    const char* tag;
    QString value;
  } expected[] = {
      {"IFD0:Make", "Kelvo"},
      {"IFD0:Model", "Fixture One"},
      {"ExifIFD:LensModel", "Kelvo Test Lens 35mm"},
      {"ExifIFD:ExposureTime", "0.008"},
      {"ExifIFD:FNumber", "5.6"},
      {"ExifIFD:ISO", "400"},
      {"ExifIFD:FocalLength", "35"},
      {"ExifIFD:DateTimeOriginal", "2024:05:06 07:08:09"},
      {"IFD0:Software", "Kelvo"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(ExiftoolValue(tags, e.tag), e.value) << e.tag;
  // Read as text, the exposure time is the fraction itself.
  const TJson text = ExiftoolJson({"-G1", outcome.Target});
  EXPECT_EQ(ExiftoolValue(text, "ExifIFD:ExposureTime"), "1/125");
}
