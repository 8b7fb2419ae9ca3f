/*
 * Checks how an export file name is made: a template is filled with the photo's name, number, date
 * and camera model, and characters that file systems reject are replaced. The cleaned result drops
 * trailing dots and spaces, and a name that ends up empty falls back to the photo's name and then
 * to "photo".
 */
#include "export/ExportNaming.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "tests/export/ZoneOverride.h"

namespace {

TEST(ExportNaming, CleanFileName) {
  // Leading plain spaces go, but leading dots and a no-break space stay. Control characters below
  // 0x20 become an underscore, while 0x7F is kept.
  const struct {
    const char16_t* text;
    const char16_t* clean;
  } cases[] = {
      {u" a:b. . ", u"a_b"},
      {u"x?", u"x_"},
      {u"\"*/:<>?\\|", u"_________"},
      {u"\ta\x01"
       u"b\x7F",
       u"_a_b\x7F"},
      {u"  \u00A0caf\u00E9 ", u"\u00A0caf\u00E9"},
      {u"...", u""},
      {u". .a. .", u". .a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CleanFileName(QString::fromUtf16(c.text)), QString::fromUtf16(c.clean))
        << QString::fromUtf16(c.text).toStdString();
}

TEST(ExportNaming, TemplateTokens) {
  const QDateTime taken(QDate(2024, 3, 5), QTime(14, 7, 9));
  // The number is padded to the digits of the count, with at least two: 7 of 120 gives 007, 7 of 9
  // gives 07. A longer number is not cut.
  const struct {
    const char* nameTemplate;
    const char* name;
    const char* model;
    int sequence, count;
    const char* result;
  } cases[] = {
      {"{name}_{seq}", "DSC_0042", "", 3, 1, "DSC_0042_03"},
      {"{seq}", "a", "", 7, 120, "007"},
      {"{seq}", "a", "", 7, 9, "07"},
      {"{seq}", "a", "", 12345, 10000, "12345"},
      {"{Name}-{SEQ}-{DaTe}", "p", "", 1, 1, "p-01-20240305"},
      {"{model} {name}", "p", "Z 6/II: \"x\"", 1, 1, "Z 6_II_ _x_ p"},
      {"{model}", "DSC.", "", 1, 1, "DSC"},
      {"{model}", "", "", 1, 1, "photo"},
      {"...", "IMG 1", "", 1, 1, "IMG 1"},
      {" . ", "", "", 1, 1, "photo"},
      {"<>", "IMG", "", 1, 1, "__"},
      {"{other} {name}", "p", "", 1, 1, "{other} p"},
      // A token inside the photo's name is expanded by the later steps.
      {"{name}", "a{seq}{date}{model}", "M", 4, 30, "a0420240305M"},
      {"{seq}{name}", "{name}", "", 2, 2, "02{name}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExpandNameTemplate(c.nameTemplate, c.name, c.model, c.sequence, c.count, taken),
              c.result)
        << c.nameTemplate << " / " << c.name;
}

TEST(ExportNaming, DateIsLocalTimeAndUnknownMeansNow) {
  // 13:45 ahead of UTC, so 20:30 falls on the next day and 10:00, which becomes 23:45, does not.
  TZoneOverride zone("KLV-13:45");
  const QDateTime utc(QDate(2024, 3, 5), QTime(20, 30), Qt::UTC);
  EXPECT_EQ(ExpandNameTemplate("{date}", "p", "", 1, 1, utc), "20240306");
  EXPECT_EQ(ExpandNameTemplate("{date}", "p", "", 1, 1,
                               QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC)),
            "20240305");

  // The date is taken before and after the call, so a midnight in between doesn't fail the test.
  const QString before = QDate::currentDate().toString("yyyyMMdd");
  const QString unknown = ExpandNameTemplate("{date}", "p", "", 1, 1, QDateTime());
  const QString after = QDate::currentDate().toString("yyyyMMdd");
  EXPECT_TRUE(unknown == before || unknown == after) << unknown.toStdString();
}

}  // namespace
