/*
 * Checks the readable text made from a metadata value, which depends on the directory, the tag and
 * the type of the stored value. Most tests are tables of rows that ExpectTexts runs through
 * FormatExifValue; the last test calls the shared text helpers directly. A recurring rule is that
 * a value of an unexpected type or length falls back to a plain text or number list instead of
 * failing. The rows therefore mix well-formed values with zero denominators, wrong types and short
 * data.
 */
#include "photodata/ExifValueText.h"

#include <gtest/gtest.h>

#include <cmath>

#include "photodata/ExifTexts.h"
#include "tests/photodata/TagValues.h"

namespace {

// One row: the directory, tag and value to format, and the exact text expected.
struct TCase {
  TIfdKind ifd;
  quint16 tag;
  TTagValue value;
  QString text;
};

// A mismatch does not stop the table, so the message names the directory and the hexadecimal tag
// to identify the row.
void ExpectTexts(std::initializer_list<TCase> cases) {
  for (const TCase& c : cases)
    EXPECT_EQ(FormatExifValue(c.ifd, c.tag, c.value), c.text)
        << "ifd " << c.ifd << " tag 0x" << std::hex << c.tag;
}

// Builds UTF-16 bytes without a byte-order mark. The euro sign, U+20AC, becomes 20 AC in
// big-endian order and AC 20 in little-endian order.
QByteArray Utf16(const QString& text, bool bigEndian) {
  QByteArray bytes;
  for (QChar c : text) {
    const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
    bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
  }
  return bytes;
}

TEST(ExifValueText, NumbersExposuresAndApexValues) {
  // A rational of 0/0 counts as zero and a negative exposure time shows as 0 s, while a NaN gives
  // an empty text. The sign of an EV value is chosen after rounding, so 1/1000 becomes "0 EV" and
  // not "+0.00 EV". A subject distance of 4294967295, the largest 32-bit numerator, stands for
  // infinity. Altitude is rounded to one decimal, so 123.45 shows as 123.5 m.
  ExpectTexts({
      {ikExif, 0x829A, Rational(10, 2500), "1/250 s"},
      {ikExif, 0x829A, Rational(13, 10), "1.3 s"},
      {ikExif, 0x829A, Rational(0, 0), "0 s"},
      {ikExif, 0x829A, Rational(1, 3), "1/3 s"},
      {ikExif, 0x829A, Rational(30, 1), "30 s"},
      {ikExif, 0x829A, Rational(-1, 100), "0 s"},
      {ikExif, 0x829A, FloatValue({std::nan("")}), ""},
      {ikExif, 0x829A, TextValue("1/250"), "1/250"},
      {ikExif, 0x9201, RationalList({{797, 100}}), "1/251 s"},
      {ikExif, 0x9201, RationalList({{-2000, 1}}), ""},
      {ikExif, 0x9202, Rational(3, 1), "f/2.8"},
      {ikExif, 0x9205, Rational(3, 1), "f/2.8"},
      {ikExif, 0x829D, Rational(28, 10), "f/2.8"},
      {ikExif, 0x829D, Rational(0, 0), "f/0"},
      {ikExif, 0x829D, IntValue({4}), "f/4"},
      {ikExif, 0x9203, RationalList({{-1234, 1000}}), "-1.23 EV"},
      {ikExif, 0x9204, Rational(-1, 3), "-0.33 EV"},
      {ikExif, 0x9204, Rational(2, 3), "+0.67 EV"},
      {ikExif, 0x9204, Rational(0, 1), "0 EV"},
      {ikExif, 0x9204, Rational(1, 1000), "0 EV"},
      {ikExif, 0x9206, Rational(4294967295, 1), "Infinity"},
      {ikExif, 0x9206, Rational(0, 1), "0 m"},
      {ikExif, 0x9206, Rational(1234, 1000), "1.23 m"},
      {ikExif, 0x920A, Rational(500, 10), "50 mm"},
      {ikExif, 0x920A, Rational(185, 10), "18.5 mm"},
      {ikExif, 0xA404, Rational(0, 0), "Not used"},
      {ikExif, 0xA404, Rational(3, 2), "1.5x"},
      {ikExif, 0xA405, IntValue({75}), "75 mm"},
      {ikGps, 0x06, Rational(12345, 100), "123.5 m"},
  });
}

// Codes outside a table or in one of its gaps show their number, negative ones included. Whether a
// code is known depends on the tag: 255 is "Other" for 0x9208 but unknown for 0x9207. A lookup
// needs an integer value, so the rational 6/1 for 0x0112 stays "6". When there are several
// integers, as in {1, 5}, the first one decides.
TEST(ExifValueText, EnumerationsShowUnknownCodes) {
  ExpectTexts({
      {ikMain, 0x0112, IntValue({6}), "Rotate 90 CW"},
      {ikMain, 0x0112, IntValue({0}), "Unknown (0)"},
      {ikMain, 0x0112, IntValue({9}), "Unknown (9)"},
      {ikMain, 0x0112, IntValue({-3}), "Unknown (-3)"},
      {ikMain, 0x0112, Rational(6, 1), "6"},
      {ikMain, 0x0128, IntValue({2}), "inches"},
      {ikMain, 0x0213, IntValue({2}), "Co-sited"},
      {ikExif, 0x8822, IntValue({3}), "Aperture priority"},
      {ikExif, 0x8830, IntValue({7}), "SOS, REI and ISO speed"},
      {ikExif, 0x9207, IntValue({5}), "Multi-segment"},
      {ikExif, 0x9207, IntValue({255}), "Unknown (255)"},
      {ikExif, 0x9208, IntValue({255}), "Other"},
      {ikExif, 0x9208, IntValue({21}), "D65"},
      {ikExif, 0x9208, IntValue({5}), "Unknown (5)"},
      {ikExif, 0xA001, IntValue({65535}), "Uncalibrated"},
      {ikExif, 0xA001, IntValue({1}), "sRGB"},
      {ikExif, 0xA001, IntValue({3}), "Unknown (3)"},
      {ikExif, 0xA210, IntValue({3}), "cm"},
      {ikExif, 0xA217, IntValue({2}), "One-chip color area"},
      {ikExif, 0xA217, IntValue({6}), "Unknown (6)"},
      {ikExif, 0xA217, IntValue({0}), "Unknown (0)"},
      {ikExif, 0xA401, IntValue({1}), "Custom"},
      {ikExif, 0xA402, IntValue({2}), "Auto bracket"},
      {ikExif, 0xA403, IntValue({0}), "Auto"},
      {ikExif, 0xA403, IntValue({1, 5}), "Manual"},
      {ikExif, 0xA406, IntValue({3}), "Night"},
      {ikExif, 0xA407, IntValue({4}), "High gain down"},
      {ikExif, 0xA408, IntValue({2}), "High"},
      {ikExif, 0xA409, IntValue({1}), "Low"},
      {ikExif, 0xA40A, IntValue({1}), "Soft"},
      {ikExif, 0xA40C, IntValue({3}), "Distant"},
      {ikExif, 0xA460, IntValue({2}), "General composite image"},
      {ikGps, 0x05, IntValue({1}), "Below sea level"},
      {ikGps, 0x05, IntValue({2}), "Unknown (2)"},
  });
}

// Bit 0 tells whether the flash fired, bits 1 and 2 the return light, bits 3 and 4 the mode, bit 5
// a missing flash function and bit 6 red-eye reduction. 0x5F is 0101 1111 in binary: fired, return
// light 3 (detected), mode 3 (auto), bit 5 clear and red-eye on. In 0x181 the two bits above these
// fields are ignored, leaving just "Flash fired".
TEST(ExifValueText, FlashBits) {
  ExpectTexts({
      {ikExif, 0x9209, IntValue({0}), "Flash did not fire"},
      {ikExif, 0x9209, IntValue({0x18}), "Flash did not fire, auto"},
      {ikExif, 0x9209, IntValue({0x20}), "No flash function"},
      {ikExif, 0x9209, IntValue({0x09}), "Flash fired, compulsory"},
      {ikExif, 0x9209, IntValue({0x10}), "Flash did not fire, suppressed"},
      {ikExif, 0x9209, IntValue({0x05}), "Flash fired, return light not detected"},
      {ikExif, 0x9209, IntValue({0x5F}),
       "Flash fired, auto, return light detected, red-eye reduction"},
      {ikExif, 0x9209, IntValue({0x60}), "No flash function, red-eye reduction"},
      {ikExif, 0x9209, IntValue({0x181}), "Flash fired"},
  });
}

TEST(ExifValueText, VersionsDatesAndComponents) {
  ExpectTexts({
      {ikExif, 0x9000, BytesValue("0230"), "2.30"},
      {ikExif, 0xA000, BytesValue("0100"), "1.00"},
      {ikExif, 0x9000, BytesValue("0010"), "0.10"},
      {ikExif, 0x9000, BytesValue("012"), "12"},
      {ikExif, 0x9000, BytesValue("x230"), "x230"},
      {ikExif, 0x9000, TextValue(" 0230 "), "0230"},
      {ikInterop, 0x0002, BytesValue("0100"), "1.00"},
      {ikInterop, 0x0001, TextValue("R98"), "R98"},
      {ikMain, 0x0132, TextValue("2024:05:06 12:34:56"), "2024-05-06 12:34:56"},
      {ikMain, 0x0132, TextValue("2024:05"), "2024:05"},
      {ikExif, 0x9003, TextValue(" 2024:05:06 "), "2024-05-06"},
      {ikExif, 0x9004, TextValue("2024-05-06 1:2"), "2024-05-06 1:2"},
      {ikGps, 0x1D, TextValue("2024:05:06"), "2024-05-06"},
      {ikMain, 0x0132, IntValue({2024}), "2024"},
      {ikExif, 0x9101, BytesValue(QByteArray("\x01\x02\x03\x00", 4)), "Y, Cb, Cr, -"},
      {ikExif, 0x9101, BytesValue("\x04\x05\x06\x07"), "R, G, B, -"},
      {ikMain, 0xC612, IntValue({1, 4, 0, 0}), "1.4.0.0"},
      {ikGps, 0x00, IntValue({2, 3, 0, 0}), "2.3.0.0"},
      {ikGps, 0x00, IntValue({2, 3, 0}), "2, 3, 0"},
  });
}

// The first eight bytes of a comment name its encoding, and a value shorter than that gives an
// empty text. After a blank prefix the lone byte E9 still becomes an accented e, although it is
// not valid UTF-8. After "UNICODE" the text is read here as big-endian UTF-16, and an odd last
// byte becomes U+FFFD. The 0x9C9B and 0x9C9F texts have no prefix, are little-endian and lose
// their closing NUL.
TEST(ExifValueText, CommentsAndXpTexts) {
  // The euro sign lies outside Latin-1, so a decoder that handles just single-byte characters
  // cannot pass.
  const QString hello = QStringLiteral("H\u00e9llo \u20ac");
  ExpectTexts({
      {ikExif, 0x9286, BytesValue(QByteArray("ASCII\0\0\0Hello", 13)), "Hello"},
      {ikExif, 0x9286, BytesValue(QByteArray(8, '\0') + "  text\0\0"), "text"},
      {ikExif, 0x9286, BytesValue(QByteArray(8, '\0') + "caf\xe9"), QStringLiteral("caf\u00e9")},
      {ikExif, 0x9286, BytesValue("ASCII\0\0"), ""},
      {ikExif, 0x9286, BytesValue(QByteArray(8, ' ')), ""},
      {ikExif, 0x9286, BytesValue(QByteArray("UNICODE\0", 8) + Utf16(hello, true)), hello},
      {ikExif, 0x9286, BytesValue(QByteArray("UNICODE\0", 8) + QByteArray("\0H\0", 3)),
       QStringLiteral("H\ufffd")},
      {ikExif, 0x9286, BytesValue(QByteArray("JIS\0\0\0\0\0", 8) + hello.toUtf8()), hello},
      {ikExif, 0x9286, BytesValue(QByteArray("UTF8\0\0\0\0", 8) + "a\xff"),
       QStringLiteral("a\ufffd")},
      {ikExif, 0x9286, TextValue("plain"), "plain"},
      {ikGps, 0x1B, BytesValue(QByteArray("ASCII\0\0\0GPS", 11)), "GPS"},
      {ikGps, 0x1C, BytesValue(QByteArray("ASCII\0\0\0Paris", 13)), "Paris"},
      {ikMain, 0x9C9B, BytesValue(Utf16(hello, false) + QByteArray(2, '\0')), hello},
      {ikMain, 0x9C9F, BytesValue(Utf16(" x ", false)), "x"},
      {ikMain, 0x9C9B, IntValue({72, 0, 105, 0}), "72, 0, 105, 0"},
  });
}

// File source and scene type are expected as a single byte. A scene type other than 1 falls back
// to the size of the value, whereas an unknown file source shows its code. A maker note shows
// nothing but its size, and one stored as integers has no bytes to count.
TEST(ExifValueText, FileSourceSceneTypeAndMakerNote) {
  ExpectTexts({
      {ikExif, 0xA300, BytesValue("\x03"), "Digital camera"},
      {ikExif, 0xA300, BytesValue(QByteArray(1, '\0')), "Other"},
      {ikExif, 0xA300, BytesValue("\x02"), "Reflection print scanner"},
      {ikExif, 0xA300, BytesValue("\x09"), "Unknown (9)"},
      {ikExif, 0xA300, BytesValue(""), "0 bytes"},
      {ikExif, 0xA300, IntValue({3}), "3"},
      {ikExif, 0xA301, BytesValue("\x01"), "Directly photographed"},
      {ikExif, 0xA301, BytesValue("\x02"), "1 bytes"},
      {ikExif, 0x927C, BytesValue(QByteArray(5000, '\x01')), "5000 bytes"},
      {ikExif, 0x927C, IntValue({1, 2}), "0 bytes"},
  });
}

// The four rationals are the shortest and longest focal length and the f-number at each of them.
// Equal ends are merged by value, so 50/1 and 100/2 give a single "50 mm". Zero f-numbers are left
// out, including the 0/0 that marks an unknown one. Three rationals, or four integers, fall back
// to a plain list.
TEST(ExifValueText, LensSpecification) {
  ExpectTexts({
      {ikExif, 0xA432, RationalList({{24, 1}, {70, 1}, {28, 10}, {28, 10}}), "24-70 mm f/2.8"},
      {ikExif, 0xA432, RationalList({{18, 1}, {55, 1}, {35, 10}, {56, 10}}), "18-55 mm f/3.5-5.6"},
      {ikExif, 0xA432, RationalList({{50, 1}, {50, 1}, {0, 1}, {0, 1}}), "50 mm"},
      {ikExif, 0xA432, RationalList({{0, 1}, {0, 1}, {0, 0}, {0, 0}}), "0 mm"},
      {ikExif, 0xA432, RationalList({{50, 1}, {100, 2}, {18, 10}, {0, 1}}), "50 mm f/1.8"},
      {ikExif, 0xA432, RationalList({{24, 1}, {70, 1}, {28, 10}}), "24, 70, 2.8"},
      {ikExif, 0xA432, IntValue({24, 70, 3, 4}), "24, 70, 3, 4"},
  });
}

// Coordinates and times need three rationals; two of them, or integers, give a plain list. A 0/0
// part counts as zero. Time parts are rounded with halves going to the even neighbour, so 5/2
// hours show as 02 and 7/2 minutes as 04. Reference letters are trimmed and matched in any case,
// and what is not in the table for that tag is shown trimmed.
TEST(ExifValueText, GpsCoordinatesTimesAndReferences) {
  ExpectTexts({
      {ikGps, 0x02, RationalList({{48, 1}, {51, 1}, {2412, 100}}),
       QStringLiteral("48\u00b0 51\u2032 24.12\u2033")},
      {ikGps, 0x04, RationalList({{2, 1}, {2105, 100}, {0, 1}}),
       QStringLiteral("2\u00b0 21\u2032 0\u2033")},
      {ikGps, 0x14, RationalList({{48, 1}, {0, 0}, {0, 0}}),
       QStringLiteral("48\u00b0 0\u2032 0\u2033")},
      {ikGps, 0x16, RationalList({{48, 1}, {51, 1}}), "48, 51"},
      {ikGps, 0x02, IntValue({48, 51, 24}), "48, 51, 24"},
      {ikGps, 0x07, RationalList({{14, 1}, {3, 1}, {595, 10}}), "14:03:60"},
      {ikGps, 0x07, RationalList({{5, 2}, {7, 2}, {0, 0}}), "02:04:00"},
      {ikGps, 0x07, RationalList({{-3, 1}, {100, 1}, {1, 1}}), "-03:100:01"},
      {ikGps, 0x07, RationalList({{14, 1}, {3, 1}}), "14, 3"},
      {ikGps, 0x09, TextValue(" a "), "Measurement in progress"},
      {ikGps, 0x09, TextValue("V"), "Measurement interoperability"},
      {ikGps, 0x09, TextValue(" X "), "X"},
      {ikGps, 0x0A, TextValue("3"), "3-dimensional measurement"},
      {ikGps, 0x0A, TextValue("2D"), "2D"},
      {ikGps, 0x0C, TextValue("k"), "km/h"},
      {ikGps, 0x0C, TextValue("N"), "knots"},
      {ikGps, 0x0E, TextValue("T"), "True north"},
      {ikGps, 0x10, TextValue("m"), "Magnetic north"},
      {ikGps, 0x17, TextValue("M"), "Magnetic north"},
      {ikGps, 0x0E, IntValue({1}), "1"},
  });
}

// Maker entries do not get the meaning of a standard tag with the same number: 0x829A is an
// exposure time in the Exif directory but a bare 0.004 here. Likewise 0x0112 is an orientation in
// the main directory and a plain 6 in the others. A value without content gives an empty text.
TEST(ExifValueText, OtherTagsAndMakerEntriesGetTheGenericText) {
  ExpectTexts({
      {ikMain, 0x010F, TextValue(" NIKON CORPORATION "), "NIKON CORPORATION"},
      {ikMain, 0x011A, Rational(300, 1), "300"},
      {ikExif, 0x8827, IntValue({100, 200}), "100, 200"},
      {ikExif, 0x9999, BytesValue(QByteArray("R98\0", 4)), "R98"},
      {ikMaker, 0x829A, Rational(1, 250), "0.004"},
      {ikMaker, 0x0112, IntValue({6}), "6"},
      {ikGps, 0x0112, IntValue({6}), "6"},
      {ikExif, 0x0112, IntValue({6}), "6"},
      {ikExif, 0x9286, TTagValue{}, ""},
  });
}

TEST(ExifTexts, SignedAndExposureHelpers) {
  // 0.004 rounds to zero at two decimals, so no sign is shown, while 0.006 rounds up to 0.01 and
  // gets one.
  EXPECT_EQ(Signed(0.004, 2), "0");
  EXPECT_EQ(Signed(0.006, 2), "+0.01");
  EXPECT_EQ(Signed(-0.5, 1), "-0.5");
  EXPECT_EQ(FormatExposure(0.004), "1/250 s");
  EXPECT_EQ(FormatExposure(1.0 / 2.5), "1/2 s");  // 2.5 rounds to the even neighbour
  EXPECT_EQ(FormatExposure(2.5), "2.5 s");
  // The reciprocal of so small a number overflows to infinity, so there is no fraction to show.
  EXPECT_EQ(FormatExposure(1e-320), "");
  const char* const names[] = {"A", "", "C"};
  EXPECT_EQ(EnumText(2, names), "C");
  EXPECT_EQ(EnumText(1, names), "Unknown (1)");
  // The last argument is the code of the first name, so 11 selects index 1, whose empty name
  // counts as unknown, and 10 selects "A".
  EXPECT_EQ(EnumText(11, names, 10), "Unknown (11)");
  EXPECT_EQ(EnumText(10, names, 10), "A");
  // Subtracting -5 from the largest 64-bit number would overflow, so the range check must not rely
  // on that plain difference.
  EXPECT_EQ(EnumText(std::numeric_limits<qint64>::max(), names, -5),
            "Unknown (9223372036854775807)");
}

}  // namespace
