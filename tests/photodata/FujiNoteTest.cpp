/*
 * Checks the names and value texts given to maker note tags of Fujifilm cameras. Each case runs
 * the formatter on one tag and value and passes its answer through the generic fallback, so a row
 * can expect either a decoded text or the plain value. The tests share no state and need no order.
 */
#include "photodata/FujiNote.h"

#include <gtest/gtest.h>

#include "tests/photodata/TagValues.h"

namespace {

// The value goes in twice: once to be decoded by its tag, once as the source of the plain text
// used when the tag has no reading for it, as with 0x2FF under 0x1002, which shows 767.
QString Shown(quint16 tag, const TTagValue& value) {
  return OrGenericText(FormatFujiValue(tag, value), value);
}

TEST(FujiNote, Names) {
  EXPECT_EQ(FujiTagName(0x1002), "White Balance");
  EXPECT_EQ(FujiTagName(0xB211), "Parallax");
  EXPECT_EQ(FujiTagName(0x0000), "Version");
  EXPECT_EQ(FujiTagName(0x1006), "");
  EXPECT_EQ(FujiNoteSignature, QByteArrayView("FUJIFILM"));
}

TEST(FujiNote, ValueTexts) {
  struct TCase {
    quint16 tag;
    TTagValue value;
    QString text;
  };
  // Colour shifts under 0x100A are divided by 20, so {-30, 7} reads -1.5 and 0.35, while a lone
  // value stays plain. The stored type counts too: 10601/2 is 5300.5 and rounds to 5301 K, but the
  // float 5300 gets no unit. The sign comes from the unrounded value, so 1/1000 shows +0 EV and
  // 0/1 shows 0 EV.
  const TCase cases[] = {
      {0x1001, IntValue({0x82}), "-1 (medium soft)"},
      {0x1001, IntValue({0xFFFF}), "n/a"},
      {0x1002, IntValue({0x2FF}), "767"},
      {0x1002, IntValue({0xFF0}), "Kelvin"},
      {0x1002, Rational(0, 1), "0"},
      {0x1003, IntValue({0x4C0}), "-4 (lowest)"},
      {0x1003, IntValue({0x3C0}), "-5 (lowest)"},
      {0x1004, IntValue({0x180}), "-1 (medium low)"},
      {0x1005, IntValue({5300}), "5300 K"},
      {0x1005, Rational(10601, 2), "5301 K"},
      {0x1005, FloatValue({5300}), "5300"},
      {0x100A, IntValue({20, -40}), "Red 1, Blue -2"},
      {0x100A, IntValue({-30, 7}), "Red -1.5, Blue 0.35"},
      {0x100A, IntValue({20}), "20"},
      {0x100B, IntValue({0x80}), "Normal"},
      {0x1010, IntValue({0x8000}), "Not attached"},
      {0x1011, Rational(1, 1000), "+0 EV"},
      {0x1011, Rational(-2, 3), "-0.67 EV"},
      {0x1011, Rational(0, 1), "0 EV"},
      {0x1011, IntValue({1}), "+1 EV"},
      {0x1020, IntValue({1}), "On"},
      {0x1030, IntValue({0}), "Off"},
      {0x1021, IntValue({0xFFFF}), "Movie"},
      {0x1022, IntValue({0x200}), "Wide / tracking"},
      {0x1023, IntValue({12, 34, 56}), "12, 34"},
      {0x1023, IntValue({12}), "12"},
      {0x1031, IntValue({0x300}), "Manual"},
      {0x1031, IntValue({21}), "21"},
      {0x1031, IntValue({28}), "Cat face detection"},
      {0x1050, IntValue({3}), "Electronic front curtain"},
      {0x1100, IntValue({2}), "No flash & flash"},
      {0x1300, IntValue({1}), "Blur warning"},
      {0x1301, IntValue({1}), "Out of focus"},
      {0x1302, IntValue({0}), "Good"},
      {0x1400, IntValue({3}), "Wide"},
      {0x1401, IntValue({0xB00}), "Reala Ace"},
      {0x1401, IntValue({0x501}), "Pro Neg. Hi"},
      {0x1402, IntValue({0x201}), "Wide 2 (400%)"},
      {0x1403, IntValue({200}), "200%"},
      {0x1403, Rational(200, 1), "200"},
      {0x1404, Rational(180, 10), "18 mm"},
      {0x1405, Rational(555, 10), "55.5 mm"},
      {0x1406, Rational(28, 10), "f/2.8"},
      {0x1407, Rational(4, 1), "f/4"},
      {0x1436, IntValue({1}), "Re-developed from RAW"},
      {0x1000, TextValue("NORMAL "), "NORMAL"},
      {0x0000, BytesValue("0130"), "0130"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Shown(c.tag, c.value), c.text) << std::hex << c.tag;
}

}  // namespace
