/*
 * Feeds hand-built maker-note values to the formatter and compares the texts a user would see.
 * Most checks go through Shown, which supplies the generic text where the tag's own rule has none,
 * so a plain number or list is a correct result for odd input. The name, version and lens-type
 * helpers are also called directly.
 */
#include "photodata/NikonNote.h"

#include <gtest/gtest.h>

#include "tests/photodata/TagValues.h"

namespace {

// As the directory walk shows a maker-note entry: the rule's text, else the generic text.
QString Shown(quint16 tag, const TTagValue& value, bool bigEndian = false) {
  return OrGenericText(FormatNikonValue(tag, value, bigEndian), value);
}

struct TCase {
  quint16 tag;
  TTagValue value;
  QString text;
};

TEST(NikonNote, NamesAndTheIgnoredTag) {
  EXPECT_EQ(NikonTagName(0x0005), "White Balance");
  EXPECT_EQ(NikonTagName(0x001D), "Serial Number");
  EXPECT_EQ(NikonTagName(0x00A0), "Serial Number");
  EXPECT_EQ(NikonTagName(0x00AA), "Saturation");
  EXPECT_EQ(NikonTagName(0x00BB), "Retouch Info");
  EXPECT_EQ(NikonTagName(0x000D), "");
  EXPECT_EQ(NikonTagName(0x0011), "");
  EXPECT_TRUE(NikonTagIgnored(0x0011));
  EXPECT_FALSE(NikonTagIgnored(0x0001));
  EXPECT_EQ(NikonNoteSignature.size(), 6);
  EXPECT_EQ(NikonNoteTiffOffset, 10);
}

TEST(NikonNote, ValueTexts) {
  // Tag 0x0083 is read as bits: 0x06 gives D and G, 0x08 adds VR and 0x40 adds E. In 0x106 the bit
  // above the low eight is left out, so the text is still "D, G", while 0x100000006 no longer fits
  // 32 bits and is shown as its plain number. Rationals are rounded: 12345/10000 becomes 1.235 and
  // 3/8 becomes 0.38, and 0/0 counts as 0 instead of failing.
  const TCase cases[] = {
      {0x0001, BytesValue("0210"), "2.10"},
      {0x0001, BytesValue("0100"), "1.00"},
      {0x0001, BytesValue("02100"), "02100"},
      {0x0001, IntValue({2, 1}), "2, 1"},
      {0x0002, IntValue({0, 200}), "200"},
      {0x0002, IntValue({400}), "400"},
      {0x0013, IntValue({0, 200, 5}), "200"},
      {0x0002, IntValue({}), ""},
      {0x0002, Rational(200, 1), "200"},
      {0x000B, IntValue({-3, 0}), "-3"},
      {0x000B, IntValue({2}), "2"},
      {0x000C, RationalList({{1, 1}, {23, 10}}), "R 1, B 2.3"},
      {0x000C, RationalList({{12345, 10000}, {0, 0}, {1, 1}}), "R 1.235, B 0"},
      {0x000C, RationalList({{1, 1}}), "1"},
      {0x001E, IntValue({2}), "Adobe RGB"},
      {0x001E, IntValue({1, 1}), "1, 1"},
      {0x001E, IntValue({4}), "4"},
      {0x0022, IntValue({0xFFFF}), "Auto"},
      {0x0022, IntValue({2}), "2"},
      {0x0022, IntValue({7}), "Extra high"},
      {0x002A, IntValue({3}), "Normal"},
      {0x0083, IntValue({0}), "AF"},
      {0x0083, IntValue({0x0E}), "D, G, VR"},
      {0x0083, IntValue({0x4E}), "D, G, VR, E"},
      {0x0083, IntValue({0x80}), "AF-P"},
      {0x0083, IntValue({0x106}), "D, G"},
      {0x0083, IntValue({0x100000006}), "4294967302"},
      {0x0084, RationalList({{50, 1}, {50, 1}, {14, 10}, {14, 10}}), "50 mm f/1.4"},
      {0x0084, RationalList({{24, 1}, {70, 1}, {28, 10}, {28, 10}}), "24-70 mm f/2.8"},
      {0x0084, RationalList({{18, 1}, {55, 1}, {35, 10}}), "18, 55, 3.5"},
      {0x0085, Rational(0, 0), "0 m"},
      {0x0085, Rational(3, 8), "0.38 m"},
      {0x0086, Rational(3, 2), "1.5x"},
      {0x0087, IntValue({9}), "Fired, TTL mode"},
      {0x0087, IntValue({18}), "LED light"},
      {0x0093, IntValue({14}), "High efficiency*"},
      {0x0093, IntValue({11}), "11"},
      {0x0099, IntValue({3012, 2008}), "3012, 2008"},
      {0x0099, IntValue({3012}), "3012"},
      {0x009A, RationalList({{595, 100}, {595, 100}}), QStringLiteral("5.95 \u00d7 5.95 \u00b5m")},
      {0x00B1, IntValue({3}), "Medium low"},
      {0x0005, TextValue("AUTO1 "), "AUTO1"},
      {0x00A7, IntValue({12345}), "12345"},
  };
  // The tag is printed in hex on a failure, to match the way the table writes it.
  for (const TCase& c : cases)
    EXPECT_EQ(Shown(c.tag, c.value), c.text) << std::hex << c.tag;
}

TEST(NikonNote, PowerUpTimeFollowsTheNoteByteOrder) {
  // The first two bytes are the year: e8 07 read low byte first is 0x07E8, or 2024. The next five
  // are single bytes, 05 06 0c 22 38, for 05-06 12:34:56.
  const QByteArray little = QByteArray::fromHex("e80705060c223800");
  const QByteArray big = QByteArray::fromHex("07e805060c223800");
  EXPECT_EQ(Shown(0x00B6, BytesValue(little), false), "2024-05-06 12:34:56");
  EXPECT_EQ(Shown(0x00B6, BytesValue(big), true), "2024-05-06 12:34:56");
  // Read in the wrong order, 07 e8 is 0xE807, or 59399, which is no accepted year, so the generic
  // size text appears.
  EXPECT_EQ(Shown(0x00B6, BytesValue(big), false), "8 bytes");
  // Year 1980 is outside 1990 to 2100; 2100 is inside; other fields are not range-checked.
  EXPECT_EQ(Shown(0x00B6, BytesValue(QByteArray::fromHex("bc0705060c223800"))), "8 bytes");
  // 34 08 is 0x0834, or 2100. Month 0x0d, day 0x20 and minute 0xff are printed as 13, 32 and 255.
  EXPECT_EQ(Shown(0x00B6, BytesValue(QByteArray::fromHex("34080d2001ff0900"))),
            "2100-13-32 01:255:09");
  // One byte short of the full value, so no date is read from it.
  EXPECT_EQ(Shown(0x00B6, BytesValue(QByteArray::fromHex("e80705060c2238"))), "7 bytes");
}

TEST(NikonNote, VersionAndLensTypeHelpers) {
  EXPECT_EQ(NikonVersionText("0210"), "2.10");
  EXPECT_EQ(NikonVersionText("0010"), "0.10");
  // Text that is not exactly four digits comes back unchanged.
  EXPECT_EQ(NikonVersionText("012"), "012");
  EXPECT_EQ(NikonVersionText("A210"), "A210");
  EXPECT_EQ(LensTypeText(0x06), "D, G");
  // -1 has every bit set, so all eight names appear in bit order; the next value has the low eight
  // bits clear and gives "AF".
  EXPECT_EQ(LensTypeText(-1), "MF, D, G, VR, 1, FT-1, E, AF-P");
  EXPECT_EQ(LensTypeText(0x7FFFFF00), "AF");
}

}  // namespace
