/*
 * Builds photo files with known contents, reads them through ReadBytes or ReadPhotoMetadata and
 * compares the resulting sections as lists of "Name=Value" strings. Most comparisons take a whole
 * list, so a missing, extra or misplaced row fails as surely as a wrong value. A few tests go
 * below the readers' entry points and call ScanJpeg, TTiffParser::Fetch and RemoveRow directly,
 * where rows alone would not show the behaviour.
 */
#include "photodata/MetadataReader.h"

#include <gtest/gtest.h>

#include "photodata/TiffParser.h"
#include "tests/photodata/MetaFixture.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

// A section that does not exist gives an empty list, just like one without rows; tests that must
// tell the two apart use Find or Titles. Callers taking first() or last() rely on the list not
// being empty.
QStringList Rows(const TPhotoMetadata& metadata, TMetaKind kind) {
  QStringList rows;
  if (const TMetaSection* section = metadata.Find(kind))
    for (const TMetaItem& item : section->Items())
      rows << item.Name + QLatin1Char('=') + item.Value;
  return rows;
}

// Keeps the order in which the metadata holds its sections, so comparisons check that order too.
QStringList Titles(const TPhotoMetadata& metadata) {
  QStringList titles;
  for (const auto& section : metadata.Sections())
    titles << section->Title();
  return titles;
}

// Exif rows of a file whose IFD0 is `ifd0`, in the given byte order.
QStringList ExifRows(const TFixtureIfd& ifd0, bool bigEndian = false) {
  // The metadata is freed at the end of this statement; the rows are newly joined strings and
  // outlive it.
  return Rows(*ReadBytes(BuildTiff(ifd0, bigEndian)), mkExif);
}

// Shared by the NEF-like and RAF-like tests: the same block must read alike from a TIFF tag and
// from the embedded JPEG.
const QStringList IptcExpected = {"Object Name=Sunset",      "Keywords=sea, sun, K\u00F6ln",
                                  "Date Created=2024-05-06", "Time Created=12:34:56 +02:00",
                                  "By-line=Jane Doe",        "Copyright Notice=\u00A9 Jane Doe"};

// One expected list serves both byte orders, so a value swapped wrongly in either of them shows up
// as a differing row.
TEST(MetadataReader, NefLikeFileInBothByteOrders) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    const auto metadata = ReadBytes(NefLikeFile(big));
    EXPECT_EQ(Titles(*metadata), QStringList({"EXIF", "MAKER NOTE", "IPTC", "ICC"}));
    // IFD0, Exif, interoperability, GPS; the decoded maker note leaves no "Maker Note" row.
    EXPECT_EQ(Rows(*metadata, mkExif), QStringList({"Make=NIKON CORPORATION",
                                                    "Model=NIKON Z 6_2",
                                                    "Orientation=Horizontal (normal)",
                                                    "X Resolution=300",
                                                    "Software=Ver.01.00",
                                                    "Modify Date=2024-05-06 12:34:56",
                                                    "Artist=Jane Doe",
                                                    "Exposure Time=1/250 s",
                                                    "F Number=f/2.8",
                                                    "ISO=200",
                                                    "Date/Time Original=2024-05-06 12:34:56",
                                                    "Exposure Compensation=-0.33 EV",
                                                    "Focal Length=50 mm",
                                                    "Interoperability Index=R98",
                                                    "GPS Version ID=2.3.0.0",
                                                    "GPS Latitude Ref=N",
                                                    "GPS Latitude=48\u00B0 51\u2032 24\u2033",
                                                    "GPS Longitude Ref=E",
                                                    "GPS Longitude=2\u00B0 21\u2032 0\u2033",
                                                    "GPS Altitude=35 m"}));
    // The preview pointer 0x0011 is hidden.
    EXPECT_EQ(Rows(*metadata, mkMaker),
              QStringList({"Maker Note Version=2.10", "ISO=200", "Quality=FINE",
                           "White Balance=AUTO", "Serial Number=6012345"}));
    EXPECT_EQ(Rows(*metadata, mkIptc), IptcExpected);
    EXPECT_EQ(Rows(*metadata, mkIcc).first(), "Profile Description=Kelvo Test RGB");
  }
}

TEST(MetadataReader, RafLikeFileReadsTheEmbeddedJpeg) {
  const auto metadata = ReadBytes(RafLikeFile());
  EXPECT_EQ(Rows(*metadata, mkExif),
            QStringList({"Make=FUJIFILM", "Model=X-T4", "Orientation=Horizontal (normal)",
                         "Exposure Time=1/125 s", "F Number=f/5.6", "ISO=400",
                         "Date/Time Original=2024-05-07 08:09:10"}));
  EXPECT_EQ(Rows(*metadata, mkMaker), QStringList({"Version=0130", "Quality=NORMAL",
                                                   "Sharpness=0 (normal)", "White Balance=Auto"}));
  EXPECT_EQ(Rows(*metadata, mkIptc), IptcExpected);
  // The ICC chunks come in the order 2, 1, 3.
  EXPECT_EQ(Rows(*metadata, mkIcc).first(), "Profile Description=Kelvo Test RGB v4");
  // The count comes after the other ICC rows and matches the profile's two tags, "desc" and
  // "cprt".
  EXPECT_EQ(Rows(*metadata, mkIcc).last(), "Tag Count=2");
}

TEST(MetadataReader, RafWhoseJpegIsMissingOrOutside) {
  QByteArray raf = RafLikeFile();
  // Length 0 means no JPEG. A length equal to the whole file, counted from the JPEG's offset
  // further in, ends past the last byte. Both must leave no section at all, not merely empty ones.
  for (quint32 length : {0u, quint32(raf.size())}) {
    PutBig32(raf, 88, length);
    EXPECT_EQ(ReadBytes(raf)->Sections().size(), 0u) << length;
  }
}

// The fallback row names the make and the note's size: "Canon" plus three bytes gives "Canon, 8
// bytes". Without a make only the size is left.
TEST(MetadataReader, MakerNoteRowStaysWhenTheNoteGivesNoRows) {
  const struct {
    const char* make;
    QByteArray note;
    const char* row;
  } cases[] = {
      {"Canon", QByteArray("Canon\x01\x02\x03", 8), "Maker Note=Canon, 8 bytes"},
      // A Nikon note whose own TIFF header is not recognised.
      {"NIKON", QByteArray("Nikon\0\x02\x10\0\0II\x2B\0\x08\0\0\0\0\0", 20),
       "Maker Note=NIKON, 20 bytes"},
      {"", QByteArray("Canon\x01\x02\x03", 8), "Maker Note=8 bytes"},
  };
  for (const auto& c : cases) {
    auto exif = NewIfd();
    exif->Bytes(0x927C, c.note);
    TFixtureIfd ifd0;
    ifd0.Sub(0x8769, exif);
    // An empty make writes no Make entry at all, rather than an entry with empty text.
    if (*c.make) ifd0.Ascii(0x010F, c.make);
    const auto metadata = ReadBytes(BuildTiff(ifd0, true));
    EXPECT_EQ(Rows(*metadata, mkExif).last(), QLatin1String(c.row));
    // A note that gives no rows must not leave an empty maker-note section behind.
    EXPECT_EQ(metadata->Find(mkMaker), nullptr);
  }
}

TEST(MetadataReader, TiffVariantsAndIfd0Blocks) {
  // RAW formats with their own magic numbers; the IPTC block found in a Photoshop block.
  for (quint16 magic : {42, 85, 0x4F52}) {
    TFixtureIfd ifd0;
    ifd0.Ascii(0x010F, "Maker")
        .Bytes(0x8649, PhotoshopResource(0x0404, "", BuildIptc({{2, 5, "from Photoshop"}})));
    const auto metadata = ReadBytes(BuildTiff(ifd0, true, magic));
    // The Photoshop block feeds the IPTC section and must not appear as an EXIF row of its own.
    EXPECT_EQ(Rows(*metadata, mkExif), QStringList({"Make=Maker"})) << magic;
    EXPECT_EQ(Rows(*metadata, mkIptc), QStringList({"Object Name=from Photoshop"})) << magic;
  }
  // The IPTC tag wins over a Photoshop block met after it.
  TFixtureIfd both;
  // Tag 0x83BB comes first in the directory. The single expected row also shows that the two
  // blocks are not merged.
  both.Bytes(0x83BB, BuildIptc({{2, 5, "IPTC tag"}}))
      .Bytes(0x8649, PhotoshopResource(0x0404, "", BuildIptc({{2, 5, "Photoshop"}})));
  EXPECT_EQ(Rows(*ReadBytes(BuildTiff(both, false)), mkIptc),
            QStringList({"Object Name=IPTC tag"}));
}

TEST(MetadataReader, OnlyIfd0AndEachDirectoryOnce) {
  auto ifd1 = NewIfd();
  ifd1->Ascii(0x013B, "second chain");
  // The interoperability offset leads back to IFD0 (at byte 8), GPS shares the Exif directory.
  auto exif = NewIfd();
  exif->Shorts(0x8827, {100}).Longs(0xA005, {8});
  TFixtureIfd ifd0;
  // Following the offset 8 would read IFD0 again and could go round without end. The shared
  // directory gives its ISO row once, under the Exif pointer, and no second time as GPS; the text
  // in ifd1 must not appear.
  ifd0.Ascii(0x013B, "first").Sub(0x8769, exif).Sub(0x8825, exif).Next(ifd1);
  EXPECT_EQ(ExifRows(ifd0), QStringList({"Artist=first", "ISO=100"}));
}

TEST(MetadataReader, EntriesThatGiveNoRow) {
  TFixtureIfd ifd0;
  ifd0.Raw(0x013B, 13, 1, 0)  // type 13
      .Raw(0x0131, 2, 0, 0)   // count 0
      .Ascii(0x010F, QByteArray(3, '\0'))
      .Ascii(0x0110, QByteArray("Z 6\0\0 II ", 10))
      .Raw(0x8298, 2, 0xFFFFFFFF, 16);  // larger than any value read
  // The text splits at its NULs into "Z 6", nothing and " II "; the pieces are trimmed, empty ones
  // dropped and the rest joined with a comma. Text made only of NULs therefore gives no row.
  EXPECT_EQ(ExifRows(ifd0), QStringList({"Model=Z 6, II"}));
  // Unknown maker-note blocks shown only as their size are left out.
  auto nikon = NewIfd();
  // The 40 bytes of 0x01 could be shown only as a size, so that tag is dropped; "abc" is readable
  // and stays under its tag number.
  nikon->Bytes(0x0E00, QByteArray(40, '\x01')).Bytes(0x0E01, "abc");
  auto exif = NewIfd();
  exif->Bytes(0x927C, NikonMakerNote(*nikon, false));
  TFixtureIfd withNote;
  withNote.Sub(0x8769, exif);
  EXPECT_EQ(Rows(*ReadBytes(BuildTiff(withNote, false)), mkMaker), QStringList({"Tag 0x0E01=abc"}));
}

TEST(MetadataReader, NumbersInEitherByteOrder) {
  for (bool big : {false, true}) {
    auto gps = NewIfd();
    // Type 8 is a signed short. A single one sits in the first two bytes of the entry's 4-byte
    // field in both byte orders, while the floats and the double need more room and are reached
    // through an offset.
    gps->Floats(0x0030, {1.5, -2.25}).Doubles(0x0031, {1e-3}).Shorts(0x0032, {-5}, 8);
    TFixtureIfd ifd0;
    // Types 9 and 10 are the signed long and signed rational; read as unsigned, -7 would become
    // 4294967289. The rational -3/4 is shown divided, as -0.75.
    ifd0.Longs(0xC000, {-7}, 9).Rationals(0xC001, {{-3, 4}}, 10).Sub(0x8825, gps);
    EXPECT_EQ(ExifRows(ifd0, big),
              QStringList({"Tag 0xC000=-7", "Tag 0xC001=-0.75", "GPS Tag 0x0030=1.5, -2.25",
                           "GPS Tag 0x0031=0.001", "GPS Tag 0x0032=-5"}))
        << big;
  }
}

TEST(MetadataReader, RowLimitStillWalksTheSubDirectories) {
  auto exif = NewIfd();
  exif->Shorts(0x8827, {100});
  auto gps = NewIfd();
  gps->Ascii(0x0001, "N");
  TFixtureIfd ifd0;
  ifd0.Sub(0x8769, exif);
  for (int tag = 0xD000; tag < 0xD000 + 1600; ++tag)
    ifd0.Shorts(quint16(tag), {1});
  ifd0.Sub(0x8825, gps);  // after the limit: never met
  const QStringList rows = ExifRows(ifd0);
  EXPECT_EQ(rows.size(), MaxRows);
  // 0xD5DB is 0xD000 + 1499, so 1500 of the 1600 filler tags got a row before the limit.
  EXPECT_EQ(rows.last(), "Tag 0xD5DB=1");

  TFixtureIfd tooMany;
  // The Exif pointer plus MaxIfdEntries tags makes one entry too many. The whole directory is then
  // refused, not cut short, so even the Exif rows are missing.
  tooMany.Sub(0x8769, exif);
  for (int tag = 1; tag <= MaxIfdEntries; ++tag)
    tooMany.Shorts(quint16(tag), {1});
  EXPECT_TRUE(ExifRows(tooMany).isEmpty());
}

TEST(MetadataReader, JpegSegments) {
  TIccFixture icc;
  const QByteArray profile = icc.Build();
  TIccFixture other;
  other.Description = QStringLiteral("From the Exif block");
  TFixtureIfd ifd0;
  // IFD0 carries a profile of its own with another description; the expected ICC row shows that
  // the profile from the JPEG's chunks takes precedence.
  ifd0.Ascii(0x010F, "Maker").Bytes(0x8773, other.Build());
  TJpegFixture jpeg;
  jpeg.Segment(0xE0, "JFIF")
      .IccChunk(2, 3, profile.mid(100, 100))
      .Exif(BuildTiff(ifd0, true))
      .IccChunk(1, 3, profile.left(100))
      .IccChunk(3, 3, profile.mid(200))
      .Photoshop(PhotoshopResource(0x0404, "", BuildIptc({{2, 5, "title"}})));
  const auto metadata = ReadBytes(jpeg.Build());
  EXPECT_EQ(Titles(*metadata), QStringList({"EXIF", "IPTC", "ICC"}));
  EXPECT_EQ(Rows(*metadata, mkIcc).first(), "Profile Description=Kelvo Test RGB");
  EXPECT_EQ(Rows(*metadata, mkIptc), QStringList({"Object Name=title"}));

  // Without chunk 2, chunks 1 and 3 are joined; a repeated number replaces the earlier chunk.
  TJpegFixture gap;
  // Chunk 3 arrives first, then chunk 1 twice: "aaa" replaces "xxx" and goes before "ccc". The
  // joined bytes are no real profile, so the result is read from the scanned blocks instead of
  // from rows.
  gap.IccChunk(3, 3, "ccc").IccChunk(1, 3, "xxx").IccChunk(1, 3, "aaa");
  const QByteArray bytes = gap.Build();
  TReadBudget budget;
  TByteSource source(bytes, budget);
  TJpegBlocks blocks;
  ScanJpeg(source, 0, bytes.size(), blocks);
  EXPECT_EQ(blocks.Icc, "aaaccc");
}

TEST(MetadataReader, FilesThatCannotBeRead) {
  TTempFolder folder;
  // A missing file and a folder both yield a metadata object without rows, neither a null pointer
  // nor an exception.
  EXPECT_EQ(ReadPhotoMetadata(folder.File("missing.nef"))->ItemCount(), 0);
  EXPECT_EQ(ReadPhotoMetadata(folder.Path())->ItemCount(), 0);
  folder.Write("photo.nef", NefLikeFile(false));
  EXPECT_EQ(ReadPhotoMetadata(folder.File("photo.nef"))->ItemCount(),
            ReadBytes(NefLikeFile(false))->ItemCount());
}

TEST(MetadataReader, FetchStaysInsideItsWindow) {
  const QByteArray bytes("0123456789");
  TReadBudget budget;
  TByteSource source(bytes, budget);
  TMetaSection rows(mkExif, QStringLiteral("EXIF"));
  // The window covers 6 bytes from byte 2 of the source, "234567", and Fetch counts positions from
  // its start.
  TTiffParser parser(source, 2, 6, rows);
  QByteArray out;
  EXPECT_TRUE(parser.Fetch(0, 6, out));
  EXPECT_EQ(out, "234567");
  // An empty range right at the window's end is still inside it; it succeeds and clears the
  // earlier result.
  EXPECT_TRUE(parser.Fetch(6, 0, out));
  EXPECT_TRUE(out.isEmpty());
  // Position 1 with 6 bytes ends at 7, one past the window, and is refused although the source
  // does have that byte. Likewise -1 would reach the source's byte 1, before the window.
  EXPECT_FALSE(parser.Fetch(1, 6, out));
  EXPECT_FALSE(parser.Fetch(-1, 2, out));
  EXPECT_FALSE(parser.Fetch(2, -1, out));
  EXPECT_TRUE(out.isEmpty());
}

TEST(MetadataReader, RemoveRowRemovesEveryRowOfThatName) {
  TMetaSection section(mkExif, QStringLiteral("EXIF"));
  section.Add("Maker Note", "a");
  section.Add("Make", "b");
  section.Add("Maker Note", "c");
  // The two matching rows stand at either end, and "Make", which begins the removed name, must
  // survive: names are compared whole.
  RemoveRow(section, "Maker Note");
  ASSERT_EQ(section.Items().size(), 1u);
  EXPECT_EQ(section.Items()[0].Name, "Make");
}

}  // namespace
