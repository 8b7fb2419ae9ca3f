/*
 * Checks the tone curve functions by value: points to text and back, the repair of irregular
 * points, interpolation, table filling and point editing. Curve results go through one helper that
 * compares two point lists with a tolerance of 1e-12. Reading and normalising bring points into
 * order, range and spacing; evaluation and table filling then work on points, here also on some
 * that skipped that step. The tests share no changing state but the default locale, which one of
 * them sets and puts back.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>
#include <vector>

#include "core/Json.h"
#include "engine/ToneCurve.h"

namespace {

// ASSERT_EQ returns from this helper when the sizes differ, so the loop cannot index past the
// shorter curve. The calling test still runs on.
void ExpectCurve(const TCurve& expected, const TCurve& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(expected[i].X, actual[i].X, 1e-12) << "point " << i;
    EXPECT_NEAR(expected[i].Y, actual[i].Y, 1e-12) << "point " << i;
  }
}

// All three points lie on the diagonal, so the values are those of the identity, yet
// CurveIsIdentity says false for it.
const TCurve Middle{Pt(0, 0), Pt(0.5, 0.5), Pt(1, 1)};

}  // namespace

TEST(ToneCurveTest, JsonTextHasFourDecimalsAndSurvivesAReadAndWrite) {
  EXPECT_EQ(QString(), CurveToJson(IdentityCurve()));
  EXPECT_EQ(QString(), CurveToJson({Pt(0.3, 0.3)}));
  const QString text = QStringLiteral("[[0.0000,0.0000],[0.2500,0.1800],[1.0000,1.0000]]");
  EXPECT_EQ(text, CurveToJson({Pt(0, 0), Pt(0.25, 0.18), Pt(1, 1)}));
  EXPECT_EQ(QStringLiteral("[[0.0000,0.0000],[0.5000,0.6000],[1.0000,1.0000]]"),
            CurveToJson({Pt(0, 0), Pt(0.5, 0.6), Pt(1, 1)}));
  // Rounded to four decimals, not cut: 0.123456 becomes 0.1235, while 0.99994 becomes 0.9999.
  EXPECT_EQ(QStringLiteral("[[0.0000,0.1235],[1.0000,0.9999]]"),
            CurveToJson({Pt(0, 0.123456), Pt(1, 0.99994)}));

  // The text is the same after a parse and a compact write, and after a read and a write.
  EXPECT_EQ(text, JsonToText(ParseJson(text), JsonCompact));
  EXPECT_EQ(text, CurveToJson(CurveFromJson(text)));

  // A comma locale changes nothing.
  const QLocale previous;
  // German writes a decimal comma, which would break the JSON. The default is process-wide, so it
  // is put back below for the tests that follow.
  QLocale::setDefault(QLocale(QLocale::German));
  EXPECT_EQ(text, CurveToJson({Pt(0, 0), Pt(0.25, 0.18), Pt(1, 1)}));
  QLocale::setDefault(previous);
}

// Covers a wrong top-level type, too few points, pairs with one or three members, members that are
// strings or null, and JSON that is cut off.
TEST(ToneCurveTest, UnreadableTextGivesTheIdentity) {
  for (const char* text :
       {"", "{\"a\":1}", "[[0.5,0.5]]", "[[0,0],[1]]", "[[\"0\",0],[1,1]]", "[[0,0],[1,1]",
        "[[0,0],[1,1,1]]", "[[0,0],5]", "[]", "nonsense", "[[0,0],[0.5,null],[1,1]]"})
    ExpectCurve(IdentityCurve(), CurveFromJson(QString::fromUtf8(text)));
}

TEST(ToneCurveTest, ReadingNormalises) {
  ExpectCurve(Middle, CurveFromJson(QStringLiteral("[[0.5,0.5],[0,0],[1,1]]")));
  // X and Y are clamped to 0..1: -3 becomes 0, 7 becomes 1 and the Y of 2 becomes 1.
  ExpectCurve({Pt(0, 0.5), Pt(1, 1)}, CurveFromJson(QStringLiteral("[[-3,0.5],[7,2]]")));

  // Of 20 pairs the first 16 are kept in their given order, then sorted.
  QString text = QStringLiteral("[");
  TCurve expected;
  // X falls from 0.95 to 0 in steps of 0.05, wide enough apart that spacing moves nothing. The 16
  // kept points run from 0.95 down to 0.2; the four smallest X are dropped although they would
  // sort first.
  for (int i = 0; i < 20; ++i) {
    const double x = (19 - i) / 20.0;
    text += QStringLiteral("[%1,0.5]%2").arg(x).arg(i < 19 ? "," : "]");
    // Inserting at the front turns the falling X into the ascending order the reader returns.
    if (i < 16) expected.insert(expected.begin(), Pt(x, 0.5));
  }
  ExpectCurve(expected, CurveFromJson(text));
}

TEST(ToneCurveTest, NormalizeSpacesPoints) {
  // Neighbours end at least 0.01 apart: 0.004 is pushed right to 0.01.
  ExpectCurve({Pt(0, 0), Pt(0.01, 0.2), Pt(1, 1)},
              NormalizeCurve({Pt(0, 0), Pt(0.004, 0.2), Pt(1, 1)}));
  // Near the right end there is no room to push right, so the points give way to the left: 0.999
  // becomes 0.99 and 0.995 becomes 0.98, while the last stays at 1.
  ExpectCurve({Pt(0, 0), Pt(0.98, 0.1), Pt(0.99, 0.2), Pt(1, 1)},
              NormalizeCurve({Pt(0, 0), Pt(0.995, 0.1), Pt(0.999, 0.2), Pt(1, 1)}));
  // Equal X keep their given order.
  ExpectCurve({Pt(0, 0), Pt(0.5, 0.9), Pt(0.51, 0.1), Pt(1, 1)},
              NormalizeCurve({Pt(0.5, 0.9), Pt(1, 1), Pt(0.5, 0.1), Pt(0, 0)}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with everything, so such a point has no place in an order by X.
  ExpectCurve(IdentityCurve(), NormalizeCurve({Pt(0, 0), Pt(nan, 0.5), Pt(1, 1)}));
  ExpectCurve(IdentityCurve(), NormalizeCurve({}));
}

TEST(ToneCurveTest, EvaluationIsMonotoneCubic) {
  // Two points: the straight line through them, flat beyond them.
  const TCurve line{Pt(0.2, 0.1), Pt(0.8, 0.7)};
  // Halfway between the points: 0.1 + 0.5 * 0.6 = 0.4.
  EXPECT_NEAR(0.4, CurveValueAt(line, 0.5), 1e-12);
  EXPECT_EQ(0.1, CurveValueAt(line, 0.0));
  EXPECT_EQ(0.7, CurveValueAt(line, 1.0));
  // Without points the input comes back unchanged.
  EXPECT_EQ(0.3, CurveValueAt({}, 0.3));

  // Secants of opposite sign at a point give it slope 0, and no piece overshoots its end values.
  const TCurve peak{Pt(0, 0), Pt(0.3, 0.8), Pt(0.6, 0.2), Pt(1, 0.3)};
  // The secants around the second point are 0.8 / 0.3, about 2.67, and -0.6 / 0.3 = -2.
  EXPECT_EQ(0.0, Slopes(peak)[1]);
  const std::vector<double> slopes = Slopes(peak);
  for (int i = 0; i <= 1000; ++i) {
    const double x = i / 1000.0;
    // The piece that holds x. At 0.3 and 0.6 either neighbour would do, as both contain the shared
    // point.
    const size_t k = x < 0.3 ? 0 : (x < 0.6 ? 1 : 2);
    const double v = EvalAt(peak, slopes, x);
    EXPECT_GE(v, std::min(peak[k].Y, peak[k + 1].Y) - 1e-12) << x;
    EXPECT_LE(v, std::max(peak[k].Y, peak[k + 1].Y) + 1e-12) << x;
  }

  // A worked PCHIP value: (0,0), (0.5,0.8), (1,1). Secants 1.6 and 0.4, inner slope 0.64, end
  // slopes 2.2 and 0; at x = 0.25 (t = 0.5): 0.5 * 0 + 0.125 * 0.5 * 2.2 + 0.5 * 0.8 - 0.125 * 0.5
  // * 0.64 = 0.4975.
  const TCurve bend{Pt(0, 0), Pt(0.5, 0.8), Pt(1, 1)};
  const std::vector<double> s = Slopes(bend);
  // The three-point end formula with equal widths: (3 * 1.6 - 0.4) / 2 = 2.2.
  EXPECT_NEAR(2.2, s[0], 1e-12);
  EXPECT_NEAR(0.64, s[1], 1e-12);
  // The same formula gives (3 * 0.4 - 1.6) / 2 = -0.2 here, against the sign of the secant 0.4, so
  // the slope is set to 0.
  EXPECT_NEAR(0.0, s[2], 1e-12);
  EXPECT_NEAR(0.4975, CurveValueAt(bend, 0.25), 1e-12);
}

// Equal X make a piece of width 0, and the last curve has its X out of order.
TEST(ToneCurveTest, CurvesThatAreNotNormalisedNeverDivideByZero) {
  for (const TCurve& bad :
       {TCurve{Pt(0.5, 0.2), Pt(0.5, 0.9)}, TCurve{Pt(0, 0), Pt(0.5, 0.2), Pt(0.5, 0.9), Pt(1, 1)},
        TCurve{Pt(0.5, 0.5), Pt(0.5, 0.5), Pt(0.5, 0.5)},
        TCurve{Pt(1, 1), Pt(0, 0), Pt(0.5, 0.3)}}) {
    for (double s : Slopes(bad))
      EXPECT_TRUE(std::isfinite(s));
    // With 97 entries the step is 1/96, so entry 48 falls exactly on the doubled X of 0.5.
    std::vector<float> table(97);
    FillCurveLut(bad, table);
    // Both comparisons are false for NaN, so this catches it too.
    for (float v : table)
      EXPECT_TRUE(v >= 0 && v <= 1);
  }
}

TEST(ToneCurveTest, FillCurveLut) {
  // 4096 steps put 0.5 exactly at entry 2048. The -1 lies outside the curve's range and would show
  // an entry left unwritten.
  std::vector<float> table(4097, -1);
  FillCurveLut({Pt(0, 0.2), Pt(1, 0.6)}, table);
  EXPECT_FLOAT_EQ(0.2f, table[0]);
  EXPECT_FLOAT_EQ(0.4f, table[2048]);
  EXPECT_FLOAT_EQ(0.6f, table[4096]);
  FillCurveLut({}, table);
  EXPECT_EQ(0.25f, table[1024]);
  EXPECT_EQ(1.0f, table[4096]);
  // A single entry has no step, since size - 1 is 0; the table stays as it was.
  std::vector<float> one(1, -1);
  FillCurveLut(Middle, one);
  EXPECT_EQ(-1, one[0]);
}

TEST(ToneCurveTest, Editing) {
  // Neither a valid index nor -1, so the check below proves that the call wrote it.
  int index = 99;
  // 0.505 is nearer than 0.01 to the point at 0.5, so nothing is inserted and the index says -1.
  ExpectCurve(Middle, InsertCurvePoint(Middle, 0.505, 0.2, index));
  EXPECT_EQ(-1, index);
  ExpectCurve({Pt(0, 0), Pt(0.25, 0.1), Pt(0.5, 0.5), Pt(1, 1)},
              InsertCurvePoint(Middle, 0.25, 0.1, index));
  EXPECT_EQ(1, index);
  ExpectCurve({Pt(0, 0), Pt(0.5, 0.5), Pt(0.7, 1), Pt(1, 1)},
              InsertCurvePoint(Middle, 0.7, 3, index));
  EXPECT_EQ(2, index);
  // 16 points is the most a curve holds. 0.55 lies 0.0167 from its nearest neighbour, 8/15, so the
  // count and not the spacing refuses it.
  TCurve full;
  for (int i = 0; i < 16; ++i)
    full.push_back(Pt(i / 15.0, i / 15.0));
  ExpectCurve(full, InsertCurvePoint(full, 0.55, 0.5, index));
  EXPECT_EQ(-1, index);

  // A moved point stops 0.01 short of its neighbours, so it can't change places with them: 0.999
  // becomes 0.99, and below 0.7 becomes 0.49. The end points may leave X = 0 and X = 1.
  ExpectCurve({Pt(0, 0), Pt(0.99, 0.3), Pt(1, 1)}, MoveCurvePoint(Middle, 1, 0.999, 0.3));
  ExpectCurve({Pt(0.49, 0.1), Pt(0.5, 0.5), Pt(1, 1)}, MoveCurvePoint(Middle, 0, 0.7, 0.1));
  ExpectCurve({Pt(0, 0), Pt(0.5, 0.5), Pt(0.6, 0)}, MoveCurvePoint(Middle, 2, 0.6, -1));
  ExpectCurve(Middle, MoveCurvePoint(Middle, 3, 0.6, 0.6));
  ExpectCurve(Middle, MoveCurvePoint(Middle, -1, 0.6, 0.6));

  // The end points can't be removed; the call returns the curve unchanged.
  ExpectCurve(Middle, RemoveCurvePoint(Middle, 0));
  ExpectCurve(Middle, RemoveCurvePoint(Middle, 2));
  ExpectCurve(IdentityCurve(), RemoveCurvePoint(Middle, 1));
}

TEST(ToneCurveTest, IdentityAndTables) {
  // Deviations of 5e-7 still count as the identity, but the curve must have its two points: an
  // empty one is not the identity, though it evaluates like it.
  EXPECT_TRUE(CurveIsIdentity({Pt(0, 5e-7), Pt(1 - 5e-7, 1)}));
  EXPECT_FALSE(CurveIsIdentity(Middle));
  EXPECT_FALSE(CurveIsIdentity({}));
  EXPECT_STREQ("curveG", CurveKeys[ccGreen]);
  EXPECT_STREQ("luma", CurveChannelIds[ccLuma]);
}
