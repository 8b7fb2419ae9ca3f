/*
 * Checks the byte readers on short literal arrays, at and just past their edges. The number and
 * Latin-1 readers throw ERangeError outside the data, while HasPrefix answers false and Sig4 an
 * empty string.
 */
#include "photodata/ByteReaders.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QByteArray Data = QByteArray::fromHex("0102a1b2c3d4");

TEST(ByteReaders, ReadBigEndianNumbersInside) {
  EXPECT_EQ(BigU16(Data, 0), 0x0102);
  EXPECT_EQ(BigU16(Data, 4), 0xC3D4);
  EXPECT_EQ(BigU32(Data, 2), 0xA1B2C3D4u);
  EXPECT_EQ(Latin1(Data, 2, 1), QString(QChar(0xA1)));
  // Position 6 is the end of the six bytes: reading nothing there is allowed.
  EXPECT_EQ(Latin1(Data, 6, 0), "");
}

TEST(ByteReaders, ReadsOutsideRaiseRangeError) {
  constexpr qint64 huge = std::numeric_limits<qint64>::max();
  // Two bytes from position 5 would need index 6, one past the last.
  EXPECT_THROW(BigU16(Data, 5), ERangeError);
  EXPECT_THROW(BigU16(Data, -1), ERangeError);
  EXPECT_THROW(BigU32(Data, 3), ERangeError);
  EXPECT_THROW(BigU32(QByteArray(), 0), ERangeError);
  EXPECT_THROW(Latin1(Data, 4, 3), ERangeError);
  EXPECT_THROW(Latin1(Data, 0, -1), ERangeError);
  // Position plus count would overflow: still refused, never wrapped round.
  EXPECT_THROW(Latin1(Data, 2, huge), ERangeError);
  // Adding the four bytes to this position would pass the largest qint64.
  EXPECT_THROW(BigU32(Data, huge - 1), ERangeError);
  EXPECT_FALSE(BytesInRange(6, huge, huge));
  EXPECT_TRUE(BytesInRange(6, 6, 0));
}

TEST(ByteReaders, DecodeTextFallsBackToOneCharacterPerByte) {
  struct TCase {
    QByteArray bytes;
    QString text;
  };
  // One bad sequence sends the whole text to the fallback, and so does a valid encoding of U+FFFD.
  const TCase cases[] = {
      {"", ""},
      {"Nikon D850", "Nikon D850"},
      {"Caf\xc3\xa9", QStringLiteral("Caf\u00e9")},
      {"Caf\xe9", QStringLiteral("Caf\u00e9")},                  // not UTF-8
      {"\xc3\x28", QStringLiteral("\u00c3(")},                   // broken sequence
      {"a\xef\xbf\xbd", QStringLiteral("a\u00ef\u00bf\u00bd")},  // encoded U+FFFD
      {"\xc0\xaf", QStringLiteral("\u00c0\u00af")},              // overlong form
      {"ok\xe2\x82", QStringLiteral("ok\u00e2\u0082")},          // cut off at the end
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DecodeText(c.bytes), c.text) << c.bytes.toHex().data();
}

TEST(ByteReaders, HasPrefixNeedsAllBytes) {
  // The explicit length keeps the zero byte and what follows it.
  const QByteArray note("Nikon\0\x02", 7);
  EXPECT_TRUE(HasPrefix(note, 0, QByteArrayView("Nikon\0", 6)));
  EXPECT_TRUE(HasPrefix(note, 1, "ikon"));
  EXPECT_FALSE(HasPrefix(note, 0, "Nikon2"));
  EXPECT_FALSE(HasPrefix(note, 4, QByteArrayView("n\0\x02\x03", 4)));
  EXPECT_FALSE(HasPrefix(note, -1, "N"));
  EXPECT_FALSE(HasPrefix(note, 8, ""));
  EXPECT_TRUE(HasPrefix(note, 7, ""));
}

TEST(ByteReaders, Sig4TrimsAndNeedsFourBytes) {
  const QByteArray bytes("\0mntr  \x01XYZ ", 12);
  EXPECT_EQ(Sig4(bytes, 1), "mntr");
  // Bytes 6 to 9 are a space, 0x01, X and Y; both leading ones are trimmed.
  EXPECT_EQ(Sig4(bytes, 6), "XY");
  EXPECT_EQ(Sig4(bytes, 8), "XYZ");
  // Only three bytes are left from 9.
  EXPECT_EQ(Sig4(bytes, 9), "");
  EXPECT_EQ(Sig4(bytes, -2), "");
}

}  // namespace
