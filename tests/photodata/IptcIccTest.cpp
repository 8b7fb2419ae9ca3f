/*
 * Tests the IPTC and ICC readers on byte blocks built in memory. Parsed sections are flattened to
 * "name=value" strings, so one list comparison checks names, values and row order together.
 * Damaged input is made by building a valid block and then cutting it or overwriting single fields
 * at known offsets. The expectations fix how much survives: rows read before the damage stay, and
 * a broken ICC text tag costs only its own row.
 */
#include <gtest/gtest.h>

#include "photodata/ByteReaders.h"
#include "photodata/IccReader.h"
#include "photodata/IptcReader.h"
#include "tests/photodata/MetaFixture.h"
#include "tests/support/QtPrint.h"

namespace {

// Keeps the section's own order, which the tests rely on when they compare whole lists or look at
// the first and last row.
QStringList Rows(const TMetaSection& section) {
  QStringList rows;
  for (const TMetaItem& item : section.Items())
    rows << item.Name + QLatin1Char('=') + item.Value;
  return rows;
}

QStringList IptcRows(const QByteArray& bytes) {
  TMetaSection section(mkIptc, QStringLiteral("IPTC"));
  ParseIptc(bytes, section);
  return Rows(section);
}

QStringList IccRows(const QByteArray& bytes) {
  TMetaSection section(mkIcc, QStringLiteral("ICC"));
  ParseIccProfile(bytes, section);
  return Rows(section);
}

TEST(Iptc, RepeatedDatasetsJoinInOrderOfFirstAppearance) {
  // Keywords come first because dataset 25 appears before 5, and the later 25s join that row
  // instead of opening new ones. Records 1 and 3 and the empty 101 give no row, the unknown 200
  // gets a numbered name, and blanks around a value are trimmed.
  const QByteArray block = BuildIptc({{1, 20, "ignored"},
                                      {2, 0, "\x00\x04"},
                                      {2, 25, "sea"},
                                      {2, 5, " Title "},
                                      {2, 25, "sun"},
                                      {2, 25, "sand"},
                                      {3, 5, "other record"},
                                      {2, 200, "custom"},
                                      {2, 101, ""}});
  EXPECT_EQ(IptcRows(QByteArray("junk") + block),
            QStringList({"Keywords=sea, sun, sand", "Object Name=Title", "Dataset 2:200=custom"}));
  EXPECT_EQ(IptcName(116), "Copyright Notice");
  EXPECT_EQ(IptcName(0), "Dataset 2:0");
}

TEST(Iptc, DatesAndTimes) {
  // The dataset number decides the reading: 55, 30, 62 and 37 are dates, 60, 35, 63 and 38 are
  // times, and 105 is plain text even when it looks like a date. A text that does not fit is shown
  // unchanged, such as seven digits or a letter O among them. An incomplete offset such as -05 is
  // dropped, but the time before it is kept.
  const struct {
    int dataset;
    const char* text;
    const char* shown;
  } cases[] = {
      {55, "20240506", "2024-05-06"},
      {30, "2024-05-06", "2024-05-06"},
      {62, "2024050", "2024050"},
      {37, "2024O506", "2024O506"},
      {60, "123456+0200", "12:34:56 +02:00"},
      {35, "123456", "12:34:56"},
      {63, "123456-05", "12:34:56"},
      {38, "12:34:56", "12:34:56"},
      {105, "20240506", "20240506"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IptcDateTime(c.dataset, QLatin1String(c.text)), QLatin1String(c.shown)) << c.text;
}

TEST(Iptc, LengthsAndTextEncodings) {
  // An extended length of two bytes is read; one of five length bytes ends the walk.
  QByteArray extended(
      "\x1C\x02\x78\x80\x02\x00\x03"
      "abc",
      10);
  EXPECT_EQ(IptcRows(BuildIptc({{2, 5, "before"}}) + extended),
            QStringList({"Object Name=before", "Caption/Abstract=abc"}));
  QByteArray tooLong(
      "\x1C\x02\x78\x80\x05\x00\x00\x00\x00\x03"
      "abc",
      13);
  // The dataset appended after the bad one is intact, so its missing row shows that the walk stops
  // there and does not look for the next marker.
  EXPECT_EQ(IptcRows(BuildIptc({{2, 5, "before"}}) + tooLong + BuildIptc({{2, 90, "after"}})),
            QStringList({"Object Name=before"}));
  // Data running past the end ends the walk too.
  EXPECT_EQ(IptcRows(BuildIptc({{2, 5, "before"}}) + QByteArray("\x1C\x02\x5A\x00\x09"
                                                                "Ro",
                                                                7)),
            QStringList({"Object Name=before"}));
  // Without the UTF-8 declaration, bytes that are no UTF-8 are ISO 8859-1.
  EXPECT_EQ(IptcRows(BuildIptc({{2, 90, "K\xF6ln"}, {2, 101, "\xC3\xA9"}})),
            QStringList({"City=K\u00F6ln", "Country=\u00E9"}));
  // A text that breaks the declared UTF-8 keeps its characters and its neighbours.
  EXPECT_EQ(IptcRows(BuildIptc({{1, 90, "\x1B%G"}, {2, 90, "K\xF6ln"}, {2, 101, "\xC3\xA9"}})),
            QStringList({"City=K\u00F6ln", "Country=\u00E9"}));
}

TEST(Iptc, PhotoshopResourceSearch) {
  const QByteArray iptc = BuildIptc({{2, 5, "x"}});
  // The first resource has seven data bytes and so a pad byte after them; the second is found only
  // if the search steps over that byte as well.
  EXPECT_EQ(FindIptcInPhotoshopBlock(PhotoshopResource(0x03ED, "", "abcdefg") +
                                     PhotoshopResource(0x0404, "", iptc)),
            iptc);
  // Length byte and name padded to an even count: "a" takes no pad byte, "ab" one.
  EXPECT_EQ(FindIptcInPhotoshopBlock(QByteArray("8BIM\x04\x04\x01"
                                                "a\0\0\0\x02xy",
                                                15)),
            "xy");
  EXPECT_EQ(FindIptcInPhotoshopBlock(QByteArray("8BIM\x04\x04\x02"
                                                "ab\0\0\0\0\x02xy",
                                                17)),
            "xy");
  QByteArray b64 = PhotoshopResource(0x0404, "", iptc);
  b64.replace(0, 4, "8B64");
  EXPECT_EQ(FindIptcInPhotoshopBlock(b64), iptc);
  const QByteArray whole = PhotoshopResource(0x0404, "", iptc);
  // The data here are six bytes long and need no pad, so cutting two bytes removes real data. The
  // result is then empty, not the four bytes that are left.
  EXPECT_EQ(FindIptcInPhotoshopBlock(whole.left(whole.size() - 2)), QByteArray());
  EXPECT_EQ(FindIptcInPhotoshopBlock(QByteArray("XBIM") + whole.mid(4)), QByteArray());
}

TEST(Icc, Version2ProfileRows) {
  EXPECT_EQ(IccRows(TIccFixture().Build()),
            QStringList({"Profile Description=Kelvo Test RGB", "Profile Copyright=No copyright",
                         "Profile Version=2.1.0", "Profile Class=Display device", "Color Space=RGB",
                         "Connection Space=XYZ", "Rendering Intent=Perceptual",
                         "Profile Date=2024-05-06 07:08:09", "Preferred CMM=lcms",
                         "Primary Platform=Apple", "Profile Creator=kvlo", "Profile Size=288 bytes",
                         "Tag Count=2"}));
}

TEST(Icc, Version4MlucAndOptionalRows) {
  TIccFixture icc;
  icc.Major = 4;
  icc.Minor = 3;
  icc.Description = QStringLiteral("sRGB \u00E9l\u00E9gant");
  // A zero year, an empty platform and a CMM of four NULs each mean "not set" and must leave out
  // their row, whereas the unknown class below is shown as it stands.
  icc.Year = 0;
  icc.Platform = "";
  icc.Cmm = QByteArray(4, '\0');
  icc.Intent = 0x00010003;  // only the low 16 bits count
  icc.Class = "zzzz";
  const QStringList rows = IccRows(icc.Build());
  EXPECT_EQ(rows.first(), "Profile Description=sRGB \u00E9l\u00E9gant");
  EXPECT_TRUE(rows.contains("Profile Version=4.3.0"));
  EXPECT_TRUE(rows.contains("Rendering Intent=ICC-absolute colorimetric"));
  EXPECT_TRUE(rows.contains("Profile Class=zzzz"));
  for (const char* missing : {"Profile Date=", "Primary Platform=", "Preferred CMM="})
    EXPECT_FALSE(rows.join('|').contains(QLatin1String(missing))) << missing;
}

TEST(Icc, DamagedProfilesAndTags) {
  const QByteArray good = TIccFixture().Build();
  // The shortest input that can be read is 132 bytes, the 128 byte header and the tag count, so
  // 131 bytes give no rows at all.
  EXPECT_TRUE(IccRows(good.left(131)).isEmpty());
  QByteArray noAcsp = good;
  noAcsp.replace(36, 4, "acsq");
  EXPECT_TRUE(IccRows(noAcsp).isEmpty());

  // A tag table declaring 201 tags finds no text tag; the header rows stay.
  QByteArray manyTags = good;
  PutBig32(manyTags, 128, 201);
  QStringList rows = IccRows(manyTags);
  EXPECT_EQ(rows.first(), "Profile Version=2.1.0");
  EXPECT_EQ(rows.last(), "Tag Count=201");

  // A description whose data pass the end is passed over; the copyright is still found.
  QByteArray badDesc = good;
  // Table entries start at 132 and hold signature, offset and size in four bytes each, so this
  // changes the size of the first entry, the description.
  PutBig32(badDesc, 132 + 8, 100000);
  rows = IccRows(badDesc);
  EXPECT_EQ(rows.first(), "Profile Copyright=No copyright");

  // An "mluc" record of one byte leaves its row out, not the rows after it.
  TIccFixture v4;
  v4.Major = 4;
  QByteArray oneByte = v4.Build();
  qint64 start = 0, size = 0;
  ASSERT_TRUE(IccTagData(oneByte, QStringLiteral("desc"), start, size));
  // Byte 20 of the tag is the text length in its only record. One byte is half a UTF-16 unit, so
  // no text can be read from it.
  PutBig32(oneByte, start + 20, 1);
  rows = IccRows(oneByte);
  EXPECT_EQ(rows.first(), "Profile Copyright=No copyright");
  // An undamaged profile from this fixture gives 13 rows; only the description is gone.
  EXPECT_EQ(rows.size(), 12);
  EXPECT_EQ(IccText(oneByte, QStringLiteral("nope")), "");
}

TEST(Icc, ClassAndPlatformNames) {
  EXPECT_EQ(IccClassName("scnr"), "Input device");
  EXPECT_EQ(IccClassName("nmcl"), "Named color");
  EXPECT_EQ(IccClassName("spac"), "Color space conversion");
  // Codes without a known name come back as they are, here and for the platforms below.
  EXPECT_EQ(IccClassName("abcd"), "abcd");
  EXPECT_EQ(IccPlatformName(Sig4(QByteArray("SGI "), 0)), "Silicon Graphics");
  EXPECT_EQ(IccPlatformName("MSFT"), "Microsoft");
  EXPECT_EQ(IccPlatformName("SUNW"), "Sun");
  EXPECT_EQ(IccPlatformName("*nix"), "*nix");
}

}  // namespace
