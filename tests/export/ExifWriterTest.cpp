/*
 * Checks the EXIF block byte by byte: a little-endian TIFF header, the main directory and, at
 * camera level, the Exif directory it points to. BuildExifBlock chooses the facts by metadata
 * level, while TIfd collects entries and lays out one directory with its data area. The tests read
 * the bytes back with small helpers that follow the TIFF layout, so fixed offsets such as 8 + 2 +
 * 12 * n + 8 mean the value field of entry n. Tests that depend on local time set the zone first.
 */
#include "export/ExifWriter.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include "engine/LinearImage.h"

#include "tests/export/ExifFixture.h"
#include "tests/export/ZoneOverride.h"

namespace {

// The caller must make sure that the bytes lie inside the block; the offset is not checked.
quint16 U16(const QByteArray& b, qsizetype at) {
  return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 U32(const QByteArray& b, qsizetype at) {
  return qFromLittleEndian<quint32>(b.constData() + at);
}

// The tags of the directory at offset at, in file order.
std::vector<quint16> TagsAt(const QByteArray& block, qsizetype at) {
  std::vector<quint16> tags;
  // A directory starts with a 2-byte entry count, and each entry takes 12 bytes with its tag
  // first.
  for (int i = 0; i < U16(block, at); ++i)
    tags.push_back(U16(block, at + 2 + 12 * i));
  return tags;
}

TEST(ExifWriter, CopyrightLevelWithAnArtistOnly) {
  TExifData data;
  data.Artist = "Ann";
  data.Make = "Nikon";  // camera facts are not written at this level
  // Header; one entry: Artist, ASCII, 4 bytes inside the entry; no next directory.
  const QByteArray expected =
      QByteArray::fromHex("49492A00 08000000  0100  3B01 0200 04000000 416E6E00  00000000");
  EXPECT_EQ(BuildExifBlock(data, xmCopyright), expected);
}

// The level decides before the facts do: Make counts at camera level only, and at xmNone even an
// artist gives no block.
TEST(ExifWriter, NothingToWriteGivesNoBlock) {
  TExifData data;
  data.Make = "Nikon";
  EXPECT_TRUE(BuildExifBlock(data, xmNone).isEmpty());
  EXPECT_TRUE(BuildExifBlock(data, xmCopyright).isEmpty());
  data.Artist = "A";
  EXPECT_TRUE(BuildExifBlock(data, xmNone).isEmpty());
}

TEST(ExifWriter, CameraLevelWithNoFacts) {
  TExifData data;
  data.SpaceIsSrgb = true;
  // Header; IFD0 with Orientation 1 and the Exif pointer 38; at 38 ExifVersion and ColorSpace.
  const QByteArray expected = QByteArray::fromHex(
      "49492A00 08000000"
      "  0200  1201 0300 01000000 01000000  6987 0400 01000000 26000000  00000000"
      "  0200  0090 0700 04000000 30323331  01A0 0300 01000000 01000000  00000000");
  const QByteArray block = BuildExifBlock(data, xmCamera);
  // 8 for the header and twice 2 + 2 * 12 + 4 = 30 for the directories, which also puts the second
  // one at 38.
  EXPECT_EQ(block.size(), 68);
  EXPECT_EQ(block, expected);
  data.SpaceIsSrgb = false;
  // The value field of ColorSpace, the second entry of the directory at 38. 0xFFFF is EXIF's value
  // for uncalibrated.
  EXPECT_EQ(U16(BuildExifBlock(data, xmCamera), 38 + 2 + 12 + 8), 0xFFFF);
}

TEST(ExifWriter, CameraLevelPutsEveryFactInItsDirectory) {
  TZoneOverride zone("UTC0");
  TExifData data = CameraExifData();
  // Too large for the 16-bit ISO field, so 65535 is written.
  data.Iso = 70000;
  const QByteArray block = BuildExifBlock(data, xmCamera);
  const std::vector<quint16> ifd0 = {0x010F, 0x0110, 0x0112, 0x0131,
                                     0x0132, 0x013B, 0x8298, 0x8769};
  EXPECT_EQ(TagsAt(block, 8), ifd0);
  // The Exif pointer has the highest tag and is therefore the last of eight entries, index 7.
  const quint32 exifAt = U32(block, 8 + 2 + 12 * 7 + 8);
  EXPECT_EQ(exifAt % 2, 0u);
  const std::vector<quint16> exif = {0x829A, 0x829D, 0x8827, 0x9000, 0x9003, 0x9004,
                                     0x920A, 0xA001, 0xA002, 0xA003, 0xA434};
  EXPECT_EQ(TagsAt(block, exifAt), exif);
  EXPECT_EQ(U16(block, exifAt + 2 + 12 * 2 + 8), 65535);  // ISO 70000
  const qsizetype dateEntry = 8 + 2 + 12 * 4;
  // 19 characters and the closing zero. More than 4 bytes don't fit into the entry, so its value
  // field holds an offset from the start of the block.
  EXPECT_EQ(U32(block, dateEntry + 4), 20u);
  EXPECT_EQ(block.mid(U32(block, dateEntry + 8), 20), QByteArray("2024:03:05 14:07:09", 20));

  data.Taken = QDateTime();
  const QByteArray undated = BuildExifBlock(data, xmCamera);
  for (quint16 tag : TagsAt(undated, 8))
    EXPECT_NE(tag, 0x0132);
  // Without the date entry the pointer moves up from index 7 to 6.
  for (quint16 tag : TagsAt(undated, U32(undated, 8 + 2 + 12 * 6 + 8)))
    EXPECT_TRUE(tag != 0x9003 && tag != 0x9004);
}

TEST(ExifWriter, DirectoryLayout) {
  TIfd ifd;
  ifd.AddLong(34665, 1);
  ifd.AddAscii(33432, "abcd");  // 5 bytes with the zero: data area, padded to 6
  ifd.AddAscii(315, "xyz");     // 4 bytes: inside the entry
  ifd.AddShorts(258, std::vector<quint16>{8, 8, 8});
  ifd.AddLong(34665, 2);  // replaces the first, in place
  EXPECT_EQ(ifd.Count(), 4);
  // Entries keeps the order of adding, with a replaced tag in its old place; Serialize sorts by
  // tag, as TIFF asks.
  EXPECT_EQ(ifd.Entries()[0].Tag, 34665);
  EXPECT_EQ(U32(ifd.Entries()[0].Data, 0), 2u);

  const quint32 start = 1000;
  // The position the directory will have in the block; stored offsets count from the block's start
  // and so include it.
  const QByteArray bytes = ifd.Serialize(start);
  EXPECT_EQ(quint32(bytes.size()), ifd.SerializedSize());
  EXPECT_EQ(bytes.size(), 2 + 4 * 12 + 4 + 6 + 6);
  EXPECT_EQ(TagsAt(bytes, 0), (std::vector<quint16>{258, 315, 33432, 34665}));
  const qsizetype table = 2 + 4 * 12;
  EXPECT_EQ(U32(bytes, table), 0u);  // no next directory
  EXPECT_EQ(U16(bytes, 2 + 2), ftShort);
  EXPECT_EQ(U32(bytes, 2 + 4), 3u);
  // The data area begins after the 4 bytes of the next-directory field.
  EXPECT_EQ(U32(bytes, 2 + 8), start + table + 4);
  EXPECT_EQ(bytes.mid(table + 4, 6), QByteArray("\x08\0\x08\0\x08\0", 6));
  EXPECT_EQ(bytes.mid(2 + 12 + 8, 4), QByteArray("xyz\0", 4));
  // The count is the true length of 5; the padding byte isn't counted.
  EXPECT_EQ(U32(bytes, 2 + 24 + 4), 5u);
  EXPECT_EQ(U32(bytes, 2 + 24 + 8), start + table + 4 + 6);
  EXPECT_EQ(bytes.mid(table + 10, 6), QByteArray("abcd\0\0", 6));
  EXPECT_EQ(ifd.Serialize(0).size(), bytes.size());

  TIfd text;
  text.AddAscii(1, QStringLiteral("\u00E9t\u00E9"));  // UTF-8, 5 bytes + 1
  EXPECT_EQ(text.Entries()[0].Count, 6u);
  EXPECT_EQ(text.Entries()[0].Data, QByteArray("\xC3\xA9t\xC3\xA9\0", 6));
  // The directory and its text need 24 bytes, but only 16 are left below 2^32, so the offsets
  // would wrap.
  EXPECT_THROW(text.Serialize(0xFFFFFFF0u), EIntOverflow);
}

TEST(ExifWriter, ToRational) {
  // Among these cases a value below 1 whose reciprocal is whole becomes 1/n, as 0.004 becomes
  // 1/250. Others are hundredths, as 0.3 becomes 30/100. Negative input gives 0/1 and huge input
  // is capped at 4000000000/100.
  const struct {
    double value;
    quint32 numerator, denominator;
  } cases[] = {
      {0.004, 1, 250},
      {2.8, 280, 100},
      {2.5, 250, 100},
      {50, 5000, 100},
      {0.3, 30, 100},
      {0.7, 70, 100},
      {0.5, 1, 2},
      {1.0 / 3, 1, 3},
      {0.25, 1, 4},
      {1, 100, 100},
      {0, 0, 1},
      {-3, 0, 1},
      {1e300, 4000000000u, 100},
      {0.9, 90, 100},
      {1.0 / 8000, 1, 8000},
  };
  for (const auto& c : cases) {
    quint32 n = 7, d = 7;
    ToRational(c.value, n, d);
    EXPECT_EQ(n, c.numerator) << c.value;
    EXPECT_EQ(d, c.denominator) << c.value;
  }
  quint32 n, d;
  ToRational(std::nan(""), n, d);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(d, 1u);
}

TEST(ExifWriter, DatesAndHeader) {
  // POSIX zone strings count westward, so -13:45 is 13:45 ahead of UTC: 20:30:01 on the 5th is
  // 10:15:01 on the 6th.
  TZoneOverride zone("KLV-13:45");
  EXPECT_EQ(ExifDate(QDateTime(QDate(2024, 3, 5), QTime(20, 30, 1), Qt::UTC)),
            "2024:03:06 10:15:01");
  EXPECT_EQ(ExifDate(QDateTime(QDate(987, 1, 2), QTime(3, 4, 5))), "0987:01:02 03:04:05");
  EXPECT_EQ(TiffHeader(0x01020304), QByteArray("II\x2A\0\x04\x03\x02\x01", 8));
  QByteArray bytes(6, 'x');
  // Writes the lowest 3 bytes, least significant first, from offset 1 and leaves the bytes around
  // them alone.
  PutBytes(bytes, 1, 0x1122334455ull, 3);
  EXPECT_EQ(bytes, QByteArray("x\x55\x44\x33xx", 6));
}

}  // namespace
