/*
 * Builds well-formed photo files in memory, then cuts, overwrites or replaces their bytes and
 * hands them to ReadBytes, judging the outcome by the number of metadata rows. Truncation and
 * random damage start from the same four samples, while the boundary cases patch single fields at
 * known offsets and expect an exact count. The last test fills a file with shared values to
 * measure the read budget, then checks TReadBudget by itself.
 */
#include <gtest/gtest.h>

#include <random>

#include "photodata/MetadataReader.h"
#include "photodata/TiffParser.h"
#include "tests/photodata/MetaFixture.h"

// Damaged and hostile files: the readers must return what they read before the damage, without
// crashing, hanging or reading without bound.

namespace {

// The profile is cut at byte 150 into chunks 1 and 2, so damage can also hit the joining of
// chunks.
QByteArray JpegFixture() {
  TFixtureIfd ifd0;
  ifd0.Ascii(0x010F, "Maker").Ascii(0x0110, "Model");
  const QByteArray profile = TIccFixture().Build();
  TJpegFixture jpeg;
  jpeg.Exif(BuildTiff(ifd0, true))
      .IccChunk(1, 2, profile.left(150))
      .IccChunk(2, 2, profile.mid(150))
      .Photoshop(PhotoshopResource(0x0404, "", BuildIptc({{2, 5, "title"}})));
  return jpeg.Build();
}

struct TSample {
  const char* name;
  QByteArray bytes;
};

std::vector<TSample> Samples() {
  return {{"nef II", NefLikeFile(false)},
          {"nef MM", NefLikeFile(true)},
          {"raf", RafLikeFile()},
          {"jpeg", JpegFixture()}};
}

TEST(MetadataHostile, EveryTruncationReadsNoMoreThanTheWhole) {
  for (const TSample& sample : Samples()) {
    const int whole = ReadBytes(sample.bytes)->ItemCount();
    // A sample that gave no rows would pass every comparison below as 0 <= 0.
    ASSERT_GT(whole, 0) << sample.name;
    for (qsizetype size = 0; size < sample.bytes.size(); ++size)
      ASSERT_LE(ReadBytes(sample.bytes.left(size))->ItemCount(), whole)
          << sample.name << " " << size;
  }
}

TEST(MetadataHostile, RandomByteDamage) {
  // The fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(14);
  for (const TSample& sample : Samples()) {
    for (int round = 0; round < 1500; ++round) {
      QByteArray bytes = sample.bytes;
      const int changes = 1 + int(random() % 6);
      for (int i = 0; i < changes; ++i)
        bytes[random() % bytes.size()] = char(random());
      // The rows are not checked, since damage may change them in many ways; the round passes if
      // the call returns.
      ReadBytes(bytes);
    }
  }
}

TEST(MetadataHostile, OffsetsAndCountsAtTheirLimits) {
  // Big-endian to suit PutBig32. IFD0's offset is at byte 4, its entry count at 8 and its one
  // entry at 10, with the value field at 18. The text is too long for that field, so the field
  // holds an offset.
  const auto fullMake = [] {
    TFixtureIfd ifd0;
    ifd0.Ascii(0x010F, "Make of the camera");
    return BuildTiff(ifd0, true);
  };
  struct TCase {
    const char* name;
    QByteArray bytes;
    int rows;
  };
  QByteArray ifdOutside = fullMake();
  PutBig32(ifdOutside, 4, 0xFFFFFFFF);
  QByteArray countHuge = fullMake();
  countHuge[8] = char(0xFF);
  countHuge[9] = char(0xFF);
  // A value at 0xFFFFFFF8 of 16 bytes wraps round in 32 bits.
  QByteArray valueWraps = fullMake();
  PutBig32(valueWraps, 10 + 8, 0xFFFFFFF8);
  QByteArray rafWraps = RafLikeFile();
  // Bytes 84 and 88 hold the JPEG's offset and length. In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10,
  // which would look like a place inside the file.
  PutBig32(rafWraps, 84, 0xFFFFFFF0);
  PutBig32(rafWraps, 88, 0x20);
  const QByteArray nikonLoop = [] {
    // The note's own TIFF header points its directory back at the header.
    QByteArray note("Nikon\0\x02\x10\0\0MM\0\x2A\0\0\0\0\0\0\0\0\0", 23);
    auto exif = NewIfd();
    exif->Bytes(0x927C, note);
    TFixtureIfd ifd0;
    ifd0.Sub(0x8769, exif);
    return BuildTiff(ifd0, false);
  }();
  const QByteArray fujiOutside = [] {
    auto exif = NewIfd();
    exif->Bytes(0x927C, QByteArray("FUJIFILM\xFF\xFF\xFF\xFF\0\0", 14));
    TFixtureIfd ifd0;
    ifd0.Sub(0x8769, exif);
    return BuildTiff(ifd0, false);
  }();
  // The length bytes 0x80 0x04 announce an extended length held in the next four bytes, here
  // 0xFFFFFFFF, while only "abc" follows.
  const QByteArray iptcHugeLength = [] {
    TFixtureIfd ifd0;
    ifd0.Bytes(0x83BB, QByteArray("\x1C\x02\x05\x80\x04\xFF\xFF\xFF\xFF"
                                  "abc",
                                  12));
    return BuildTiff(ifd0, false);
  }();
  // The tag table starts at byte 132 with 12 bytes per tag: signature, offset, size. This damages
  // the first tag's offset and the second tag's size.
  const QByteArray iccHugeTags = [] {
    QByteArray profile = TIccFixture().Build();
    PutBig32(profile, 132 + 4, 0x80000000);
    PutBig32(profile, 132 + 12 + 8, 0x7FFFFFFF);
    TFixtureIfd ifd0;
    ifd0.Bytes(0x8773, profile);
    return BuildTiff(ifd0, false);
  }();
  const TCase cases[] = {
      {"IFD0 outside the file", ifdOutside, 0},
      {"65535 entries", countHuge, 0},
      {"value offset wraps", valueWraps, 0},
      {"RAF JPEG wraps", rafWraps, 0},
      {"Nikon note loops", nikonLoop, 1},  // the EXIF "Maker Note" row stays
      {"Fujifilm directory outside", fujiOutside, 1},
      {"IPTC length of 4 GiB", iptcHugeLength, 0},
      {"ICC tags with negative offset and huge size", iccHugeTags, 11},
      {"JPEG segment length 1", QByteArray("\xFF\xD8\xFF\xE1\x00\x01Exif", 10), 0},
      {"JPEG of fill bytes", QByteArray("\xFF\xD8") + QByteArray(1 << 20, '\xFF'), 0},
      {"TIFF header only", QByteArray("II*\0\x08\0\0\0", 8), 0},
      {"unknown magic", QByteArray("II\x2B\0\x08\0\0\0\x01\0", 10), 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ReadBytes(c.bytes)->ItemCount(), c.rows) << c.name;
}

TEST(MetadataHostile, OneFileReadsALimitedAmount) {
  // A thousand text entries all pointing at the same megabyte: the per-file budget ends the walk
  // long before a gigabyte is copied, and no row holds more than the row limit.
  const qint64 valueAt = 8 + 2 + 12 * 1000 + 4;
  // valueAt is 8 + 2 + 12000 + 4 = 12014, the first byte after the directory, where the appended
  // text begins.
  TFixtureIfd ifd0;
  for (int i = 0; i < 1000; ++i)
    ifd0.Raw(quint16(0xD000 + i), 2, quint32(MaxValueBytes), quint32(valueAt));
  QByteArray bytes = BuildTiff(ifd0, false) + QByteArray(MaxValueBytes, 'a');
  const auto metadata = ReadBytes(bytes);
  const int rows = metadata->ItemCount();
  EXPECT_GT(rows, 0);
  EXPECT_LE(rows, MaxFileReadBytes / MaxValueBytes);
  EXPECT_EQ(metadata->Sections()[0]->Items()[0].Value.size(), MaxRowText);

  // The budget can be used up exactly; after that one more byte is refused, yet a request for
  // nothing still succeeds.
  TReadBudget budget;
  EXPECT_TRUE(budget.Take(MaxFileReadBytes));
  EXPECT_FALSE(budget.Take(1));
  EXPECT_TRUE(budget.Take(0));
}

}  // namespace
