/*
 * Checks the tables that turn metadata tag numbers into names, and the rules for tags that are
 * ignored or have no name. The same number can mean different things in different directories, so
 * lookups take the directory kind along with the tag. A tag without a name yields an empty text
 * from ExifTagName, and UnnamedTagName builds a substitute from its number.
 */
#include "photodata/ExifTags.h"

#include <gtest/gtest.h>

#include <set>

#include "photodata/FujiNote.h"
#include "photodata/NikonNote.h"

namespace {

TEST(ExifTags, EveryTableHasUniqueTagsAndNames) {
  const std::span<const TTagName> tables[] = {MainTags,    ExifTags,  GpsTags,
                                              InteropTags, NikonTags, FujiTags};
  for (const auto& table : tables) {
    std::set<quint16> tags;
    for (const TTagName& row : table) {
      // insert reports false for a tag number already seen in this table.
      EXPECT_TRUE(tags.insert(row.Tag).second) << row.Name;
      EXPECT_FALSE(QLatin1String(row.Name).isEmpty());
      EXPECT_EQ(LookUp(table, row.Tag), QLatin1String(row.Name));
    }
  }
  // The GPS table has no gaps: each row's index equals its tag, starting at 0.
  for (size_t i = 0; i < GpsTags.size(); ++i)
    EXPECT_EQ(GpsTags[i].Tag, i);
}

// 0x829A has a name in the Exif directory but none in the main one, and 0x010F has one in the main
// directory but none among maker entries.
TEST(ExifTags, NamesDependOnTheDirectory) {
  struct TCase {
    TIfdKind ifd;
    quint16 tag;
    const char* name;
  };
  const TCase cases[] = {
      {ikMain, 0x010F, "Make"},
      {ikMain, 0xC4A5, "Print Image Matching"},
      {ikMain, 0x829A, ""},
      {ikExif, 0x829A, "Exposure Time"},
      {ikExif, 0x829D, "F Number"},
      {ikExif, 0x8827, "ISO"},
      {ikExif, 0x920A, "Focal Length"},
      {ikExif, 0xA403, "White Balance"},
      {ikExif, 0x0100, "Image Width"},
      {ikExif, 0x9404, "Water Depth"},
      {ikGps, 0x0000, "GPS Version ID"},
      {ikGps, 0x001F, "GPS Horizontal Positioning Error"},
      {ikGps, 0x0020, ""},
      {ikInterop, 0x0001, "Interoperability Index"},
      {ikInterop, 0x0003, ""},
      {ikMaker, 0x010F, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ExifTagName(c.ifd, c.tag), c.name) << c.tag;
}

TEST(ExifTags, IgnoredOnlyInIfd0AndExif) {
  for (quint16 tag : {0x00FE, 0x0100, 0x0103, 0x0106, 0x0111, 0x0115, 0x0117, 0x011C,
                      0x0142, 0x0145, 0x014A, 0x0153, 0x0201, 0x0202, 0x0212, 0x02BC,
                      0x83BB, 0x8649, 0x8769, 0x8773, 0x8825, 0x9003, 0x9216})
    EXPECT_TRUE(ExifTagIgnored(ikMain, tag)) << tag;
  // Several of these lie right beside ignored tags, such as 0x0104 after 0x0103 and 0x0200 before
  // 0x0201, which catches a range drawn too wide.
  for (quint16 tag : {0x00FD, 0x0104, 0x0112, 0x0114, 0x0118, 0x0146, 0x0200, 0x0203, 0x010F})
    EXPECT_FALSE(ExifTagIgnored(ikMain, tag)) << tag;
  for (quint16 tag : {0x8828, 0xA005, 0xA20C, 0xA302}) {
    EXPECT_TRUE(ExifTagIgnored(ikExif, tag)) << tag;
    EXPECT_FALSE(ExifTagIgnored(ikMain, tag)) << tag;
  }
  EXPECT_FALSE(ExifTagIgnored(ikExif, 0x0100));
  EXPECT_FALSE(ExifTagIgnored(ikExif, 0x9003));
  EXPECT_FALSE(ExifTagIgnored(ikGps, 0x8769));
  EXPECT_FALSE(ExifTagIgnored(ikInterop, 0x0100));
  EXPECT_FALSE(ExifTagIgnored(ikMaker, 0x0100));
}

// Small numbers are padded with zeros, and GPS tags get a prefix of their own.
TEST(ExifTags, UnnamedTagsShowFourUpperCaseHexDigits) {
  EXPECT_EQ(UnnamedTagName(ikMain, 0x828D), "Tag 0x828D");
  EXPECT_EQ(UnnamedTagName(ikExif, 0x9217), "Tag 0x9217");
  EXPECT_EQ(UnnamedTagName(ikMaker, 0x000D), "Tag 0x000D");
  EXPECT_EQ(UnnamedTagName(ikGps, 0x0020), "GPS Tag 0x0020");
  EXPECT_EQ(UnnamedTagName(ikInterop, 0xabcd), "Tag 0xABCD");
}

}  // namespace
