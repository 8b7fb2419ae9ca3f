/*
 * Checks how tag values turn into numbers and into display text. The tests build their values with
 * the small helpers of TagValues.h, so no image file is needed. The number format is pinned first,
 * because the generic text of rationals and floats shows its effects again, as where 1/3 gives
 * 0.3333.
 */
#include "photodata/TagValue.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <limits>

#include "tests/photodata/TagValues.h"

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The double nearest to 2.675 lies just
// below it, yet two decimals must give 2.68. A result of zero carries no sign, and a negative
// count of decimals acts like 0, so 1.5 with -3 gives 2.
TEST(TagValue, FormatNumberRoundsAndDropsTrailingZeros) {
  struct TCase {
    double value;
    int decimals;
    const char* text;
  };
  const TCase cases[] = {
      {2.0, 1, "2"},
      {0.3333, 2, "0.33"},
      {-0.004, 2, "0"},
      {-0.0, 0, "0"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.125, 2, "0.13"},
      {2.675, 2, "2.68"},
      {9.996, 2, "10"},
      {-9.96, 1, "-10"},
      {0.05, 1, "0.1"},
      {0.04, 1, "0"},
      {1234567.8, 0, "1234568"},
      {4294967295.0, 2, "4294967295"},
      {1e-7, 4, "0"},
      {1.5, -3, "2"},
      {1e21, 0, "1000000000000000000000"},
      {0.1 + 0.2, 4, "0.3"},
      {5.95, 2, "5.95"},
      {123.456, 1, "123.5"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  EXPECT_EQ(FormatNumber(std::nan(""), 2), "");
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), 0), "");
  EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity(), 0), "");
}

TEST(TagValue, RationalWithZeroDenominatorIsZero) {
  EXPECT_EQ(RationalValue(0, 0), 0);
  EXPECT_EQ(RationalValue(7, 0), 0);
  EXPECT_EQ(RationalValue(-1, 4), -0.25);
  // The quotient is 2^63, one more than qint64 holds, so the division must be done in double.
  EXPECT_EQ(RationalValue(std::numeric_limits<qint64>::min(), -1), 9223372036854775808.0);
}

TEST(TagValue, FirstValuesTakeOnlyTheirKinds) {
  qint64 i = 9;
  double d = 9;
  EXPECT_TRUE(FirstInt(IntValue({-5, 3}), i));
  EXPECT_EQ(i, -5);
  EXPECT_FALSE(FirstInt(Rational(1, 2), i));
  // A refused value also resets the output, so the -5 from before is gone.
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(FirstInt(IntValue({}), i));

  EXPECT_TRUE(FirstNumber(Rational(1, 4), d));
  EXPECT_EQ(d, 0.25);
  EXPECT_TRUE(FirstNumber(IntValue({7}), d));
  EXPECT_EQ(d, 7);
  EXPECT_TRUE(FirstNumber(FloatValue({1.5, 2}), d));
  EXPECT_EQ(d, 1.5);
  EXPECT_FALSE(FirstNumber(TextValue("5"), d));
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(FirstNumber(RationalList({}), d));
}

TEST(TagValue, GenericTextOfEachKind) {
  struct TCase {
    TTagValue value;
    QString text;
  };
  // Trailing zero bytes are dropped before bytes are judged, so four of them give empty text,
  // while an empty array gives "0 bytes". Up to 64 printable characters appear as text, and
  // anything else as a byte count. A NaN leaves its place in the list empty.
  const TCase cases[] = {
      {TTagValue{}, ""},
      {IntValue({-1, 0, 65535}), "-1, 0, 65535"},
      {RationalList({{1, 3}, {5, 0}, {-7, 2}}), "0.3333, 0, -3.5"},
      {FloatValue({0.5, std::nan(""), 1e-9}), "0.5, , 0"},
      {TextValue("  Nikon D850 \t"), "Nikon D850"},
      {BytesValue(QByteArray("R98\0", 4)), "R98"},
      {BytesValue(QByteArray(4, '\0')), ""},
      {BytesValue(QByteArray(64, 'A')), QString(64, QLatin1Char('A'))},
      {BytesValue(QByteArray(65, 'A')), "65 bytes"},
      {BytesValue(QByteArray(1, '\x02')), "1 bytes"},
      {BytesValue(QByteArray("ab\x7f", 3)), "3 bytes"},
      {BytesValue(QByteArray()), "0 bytes"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(GenericValueText(c.value), c.text) << c.text.toStdString();
}

TEST(TagValue, LongListsAreCutAfter24Values) {
  TTagValue shorts = IntValue({});
  TTagValue ratios = RationalList({});
  TTagValue doubles = FloatValue({});
  QStringList first24;
  for (int i = 0; i < 30; ++i) {
    shorts.Ints.push_back(i);
    ratios.Ints.push_back(i);
    ratios.Dens.push_back(2);
    doubles.Floats.push_back(i);
    if (i < 24) first24 << QString::number(i);
  }
  EXPECT_EQ(GenericValueText(shorts), first24.join(", ") + ", ... (30 values)");
  EXPECT_EQ(GenericValueText(doubles), first24.join(", "));
  // The 24th ratio is 23/2, hence the 11.5 before the cut.
  EXPECT_TRUE(GenericValueText(ratios).endsWith("11.5, ... (30 values)"));

  // Exactly 24 values still fit, so no count follows.
  shorts.Ints.resize(24);
  EXPECT_EQ(GenericValueText(shorts), first24.join(", "));
}

TEST(TagValue, CodeTextFallsBackToTheBareNumber) {
  const TCode codes[] = {{0, "Off"}, {0xFFFF, "Auto"}, {-1, "Minus one"}};
  EXPECT_EQ(CodeText(0xFFFF, codes), "Auto");
  EXPECT_EQ(CodeText(-1, codes), "Minus one");
  EXPECT_EQ(CodeText(2, codes), "2");
  EXPECT_EQ(CodeText(-7, codes), "-7");
}

}  // namespace
