/*
 * Tests the parts shared by the preset importers: reading numbers and XML text, collecting values
 * in a mapper, reducing curves to JSON, converting RGB to hue and saturation, and the regex
 * wrapper. Values enter a mapper through Put, Add or PutCurve, each with its own rules for
 * clamping, defaults and counting, and Finish turns the outcome into a record. Most tests are
 * tables of inputs beside the exact result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Json.h"
#include "presets/ImportMapper.h"
#include "presets/Regex.h"
#include "tests/presets/ImportTestKit.h"

namespace {

TEST(ImportNum, ReadsDecimalNumbersWithAPointOnly) {
  struct TCase {
    const char16_t* text;
    bool ok;
    double value;
  };
  // Outer ASCII blanks and one leading plus are tolerated, so +-3 reads as -3 while a lone plus or
  // ++1 fails. Words for infinity, hex forms, overflow such as 1e999, a no-break space and
  // full-width digits are all refused.
  const TCase cases[] = {
      {u"1.5", true, 1.5},      {u"+1.5", true, 1.5},  {u" \t1.5\r\n", true, 1.5},
      {u"-0.25", true, -0.25},  {u"1e3", true, 1000},  {u"-2E-2", true, -0.02},
      {u".5", true, 0.5},       {u"+-3", true, -3},    {u"1,5", false, 0},
      {u"", false, 0},          {u"  ", false, 0},     {u"+", false, 0},
      {u"++1", false, 0},       {u"nan", false, 0},    {u"inf", false, 0},
      {u"-Infinity", false, 0}, {u"0x10", false, 0},   {u"0x1p3", false, 0},
      {u"1e999", false, 0},     {u"1 000", false, 0},  {u"12abc", false, 0},
      {u"\u00a01", false, 0},   {u"\uff11", false, 0},
  };
  for (const TCase& c : cases) {
    // The result is compared only after success; the zeros in the failing rows are mere fillers.
    double value = 42;
    EXPECT_EQ(Num(QStringView(c.text), value), c.ok) << QString::fromUtf16(c.text).toStdString();
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << QString::fromUtf16(c.text).toStdString();
    }
  }
}

// Decoding the ampersand first would turn &amp;lt; into &lt; and then into a bare <, one level too
// far. Numeric references such as &#65; stay as they are.
TEST(ImportXmlDecode, ReplacesTheFiveEntitiesAmpersandLast) {
  EXPECT_EQ(XmlDecode(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));
  EXPECT_EQ(XmlDecode(QStringLiteral("a&lt;b&gt;c&quot;d&apos;e&amp;f&#65;")),
            QStringLiteral("a<b>c\"d'e&f&#65;"));
}

TEST(ImportMapper, PutClampsDropsDefaultsAndOwnsTheGroupWhateverTheValue) {
  TMapper mapper;
  // After the key and value come the flag for an approximated value, the default, and the lowest
  // and highest value allowed. The flag decides which of the two counters goes up.
  mapper.Put(QStringLiteral("g.contrast"), 150, false, 0, -100, 100);
  EXPECT_EQ(mapper.Converted(), 1);
  TMapper quiet;
  // Close enough to the default 0 to count as unchanged: nothing is stored or counted, yet the
  // tone group is still claimed, so applying the preset also resets that group.
  quiet.Put(QStringLiteral("g.contrast"), 0.0003, false, 0, -100, 100);
  EXPECT_FALSE(quiet.HasValues());
  EXPECT_EQ(quiet.Converted() + quiet.Approximated(), 0);
  EXPECT_EQ(quiet.Snapshot().Groups, Groups({egTone}));

  // A later default removes the value; stored again, the key gives one value at its first place.
  mapper.Put(QStringLiteral("g.vibrance"), 20, true, 0, -100, 100);
  // Removes the value stored above but takes back neither its count nor its group. The record
  // below therefore still shows one converted value and the tone group.
  mapper.Put(QStringLiteral("g.contrast"), 0, false, 0, -100, 100);
  // A key that belongs to no group is stored and counted like the others and adds nothing to the
  // groups.
  mapper.Put(QStringLiteral("noGroup"), 5, true, 0, -100, 100);
  TImportedPreset record;
  EXPECT_TRUE(Finish(mapper, QStringLiteral("Test"), QStringLiteral("One"), record));
  ExpectRecord(record, QStringLiteral("Test"),
               {QStringLiteral("One"),
                Groups({egTone, egColor}),
                {{QStringLiteral("g.vibrance"), 20}, {QStringLiteral("noGroup"), 5}},
                {},
                1,
                2});
  // The key returns to the place it first had, ahead of vibrance, although it was removed in
  // between.
  mapper.Put(QStringLiteral("g.contrast"), 40, false, 0, -100, 100);
  const TEditSnapshot snapshot = mapper.Snapshot();
  ASSERT_EQ(snapshot.Values.size(), 3u);
  EXPECT_EQ(snapshot.Values[0].Key, QStringLiteral("g.contrast"));
  EXPECT_EQ(snapshot.Values[1].Key, QStringLiteral("g.vibrance"));
  EXPECT_EQ(snapshot.Values[2].Key, QStringLiteral("noGroup"));

  // NaN is no value; it still owns the key's group.
  TMapper nan;
  nan.Put(QStringLiteral("g.grainAmount"), std::nan(""), true, 0, 0, 100);
  EXPECT_FALSE(nan.HasValues());
  EXPECT_EQ(nan.Snapshot().Groups, Groups({egGrain}));
}

// Contrast goes 60, then 120 clamped to 100. Whites goes 30, then back to 0, which drops the
// value. That last addition is not counted, so the four calls give 3 approximated.
TEST(ImportMapper, AddSumsClampsAfterEachAdditionAndCountsEach) {
  TMapper mapper;
  mapper.Add(QStringLiteral("g.contrast"), 60, -100, 100);
  mapper.Add(QStringLiteral("g.contrast"), 60, -100, 100);
  mapper.Add(QStringLiteral("g.whites"), 30, -100, 100);
  mapper.Add(QStringLiteral("g.whites"), -30, -100, 100);
  TImportedPreset record;
  Finish(mapper, QStringLiteral("Test"), QStringLiteral("Sum"), record);
  ExpectRecord(
      record, QStringLiteral("Test"),
      {QStringLiteral("Sum"), Groups({egTone}), {{QStringLiteral("g.contrast"), 100}}, {}, 0, 3});
}

TEST(ImportMapper, OnlyIgnoredFeaturesFinishAsASkippedRecord) {
  // Words are merged and sorted without regard to case and the first spelling is kept: Lut absorbs
  // lut and stands after colorRanges, where a plain comparison would put the capital first.
  TMapper mapper;
  for (const char* word : {"vignette", "Lut", "colorRanges", "lut", "vignette"})
    mapper.Ignore(QLatin1String(word));
  TImportedPreset record;
  Finish(mapper, QStringLiteral("ON1"), QStringLiteral("Empty"), record);
  ExpectRecord(record, QStringLiteral("ON1"),
               {QStringLiteral("Empty"),
                {},
                {},
                {},
                0,
                0,
                {QStringLiteral("colorRanges"), QStringLiteral("Lut"), QStringLiteral("vignette")},
                true});
}

TEST(ImportCurve, CurveJsonTable) {
  struct TCase {
    std::vector<double> points;
    double scale;
    const char* json;  // nullptr: no curve
  };
  // Points are x, y pairs divided by the scale, limited to 0..1 and rounded to four places: 64 /
  // 255 becomes 0.251 and 50 / 255 becomes 0.1961. A curve that stays on the diagonal is no curve
  // at all.
  const TCase cases[] = {
      {{0, 0, 64, 50, 255, 255}, 255, "[[0,0],[0.251,0.1961],[1,1]]"},
      {{0, 0, 128, 128, 255, 255}, 255, nullptr},  // identity
      {{0, 0.001, 1, 0.999}, 1, nullptr},          // within 0.002
      {{0, 0, 0.5, 0.6, 1, 1}, 1, "[[0,0],[0.5,0.6],[1,1]]"},
      {{0, 0.1, 1}, 1, nullptr},                                    // fewer than 4 numbers
      {{0, 0, 1, 0.5}, 0, nullptr},                                 // no scale
      {{0, 0, 0.5, 0.6, 1, 1, 0.7}, 1, "[[0,0],[0.5,0.6],[1,1]]"},  // odd number ignored
      // x repeating, falling back or within 0.0005 of the last point taken is dropped
      {{0, 0, 0.5, 0.6, 0.5, 0.9, 0.3, 0.2, 0.5004, 0.1, 1, 1}, 1, "[[0,0],[0.5,0.6],[1,1]]"},
      {{0.5, 0.5, 0.5, 0.9}, 1, nullptr},                // one point left
      {{-10, 50, 300, 400}, 255, "[[0,0.1961],[1,1]]"},  // clamped into 0..1
  };
  for (const TCase& c : cases) {
    // The old text shows that a refused curve also clears the output.
    QString json = QStringLiteral("stale");
    const bool ok = CurveJson(c.points, c.scale, json);
    EXPECT_EQ(ok, c.json != nullptr) << c.points.size();
    EXPECT_EQ(json, c.json ? QString::fromLatin1(c.json) : QString());
  }
}

TEST(ImportCurve, LongCurvesKeepSixteenPointsDroppingTheFlattestFirst) {
  // 20 points on a line with one bump: the bump and both ends survive.
  std::vector<double> points;
  for (int i = 0; i < 20; ++i) {
    points.push_back(i / 19.0);
    // The bump lies at x = 10 / 19, about 0.526, where the line would give 0.263. Four of the
    // twenty points must go, and those on the straight parts add nothing to the shape.
    points.push_back(i == 10 ? 0.9 : i / 19.0 * 0.5);
  }
  QString json;
  ASSERT_TRUE(CurveJson(points, 1, json));
  const auto parsed = ParseJson(json);
  ASSERT_EQ(parsed.size(), 16u);
  EXPECT_EQ(parsed.front()[0].get<double>(), 0);
  EXPECT_EQ(parsed.back()[0].get<double>(), 1);
  EXPECT_NEAR(parsed.back()[1].get<double>(), 0.5, 1e-4);
  bool bump = false;
  // The JSON holds rounded numbers, so the bump is searched with a tolerance instead of by
  // equality.
  for (const auto& point : parsed)
    bump = bump || std::abs(point[1].get<double>() - 0.9) < 1e-4;
  EXPECT_TRUE(bump);

  TMapper mapper;
  // A straight curve follows the rule of Put for defaults: no value is stored, but the curve group
  // is claimed.
  PutCurve(mapper, QStringLiteral("g.curveR"), {0, 0, 255, 255}, 255);
  EXPECT_FALSE(mapper.HasValues());
  EXPECT_EQ(mapper.Snapshot().Groups, Groups({egCurve}));
  PutCurve(mapper, QStringLiteral("g.curveR"), points, 1);
  EXPECT_EQ(mapper.Converted(), 1);
}

TEST(ImportColor, RgbToHueSatIsTheHsvModel) {
  struct TCase {
    double r, g, b, hue, saturation;
  };
  // For 1, 0.9, 0.8 the spread is 0.2, so the saturation is 0.2 / 1 and the hue 60 * 0.1 / 0.2 =
  // 30. Negative hues wrap round, -30 to 330. Grey and black have no spread and must give 0 for
  // both.
  const TCase cases[] = {{1, 0, 1, 300, 1},      {0.5, 0.5, 0.5, 0, 0}, {0, 0, 0, 0, 0},
                         {1, 0.9, 0.8, 30, 0.2}, {0, 1, 0, 120, 1},     {0, 0, 1, 240, 1},
                         {1, 0, 0.5, 330, 1}};
  for (const TCase& c : cases) {
    // Starting from -1 proves that the grey rows really write their zeros.
    double hue = -1, saturation = -1;
    RgbToHueSat(c.r, c.g, c.b, hue, saturation);
    EXPECT_NEAR(hue, c.hue, 1e-9) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(saturation, c.saturation, 1e-9) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(ImportRegex, ReachingTheMatchLimitIsNoMatch) {
  // The nested repeats can split a run of letters in exponentially many ways. Forty of them
  // without a closing b reach the match limit, which must come back as a plain miss, and the same
  // pattern must still work afterwards.
  const TRegex nested(R"re((a+)+b)re");
  TRegexMatch match(nested);
  const TRegexSubject as(QString(40, u'a')), found(u"xaab");
  EXPECT_FALSE(nested.Match(as, 0, match));
  EXPECT_TRUE(nested.Match(found, 0, match));
  EXPECT_EQ(match.Start(), 1);
  EXPECT_EQ(match.Group(1), u"aa");
}

TEST(ImportRegex, ClassesAreAsciiAndLoneSurrogatesKeepOffsets) {
  const TRegex word(R"re(\w+)re");
  TRegexMatch match(word);
  // The accented letters are not word characters here, so only the t between them matches.
  QString text = QStringLiteral("\u00e9t\u00e9 x");
  const TRegexSubject accented(text);
  EXPECT_TRUE(word.Match(accented, 0, match));
  EXPECT_EQ(match.Group(0), u"t");
  // The unpaired surrogates stand at 0 and 3. Each must take up exactly one position, or the words
  // would not be reported at 1 and 4.
  text = QString(QChar(0xD800)) + QStringLiteral("ab") + QChar(0xDC00) + QStringLiteral("cd");
  QStringList found;
  word.ForEach(TRegexSubject(text), [&](const TRegexMatch& m) {
    found << m.Group(0).toString() + QString::number(m.Start());
  });
  EXPECT_EQ(found, QStringList({QStringLiteral("ab1"), QStringLiteral("cd4")}));
  // The second argument lets the dot match a line break as well.
  const TRegex dot(R"re(a.b)re"), dotAll(R"re(a.b)re", true);
  const TRegexSubject lines(u"a\nb");
  EXPECT_FALSE(dot.Match(lines, 0, match));
  EXPECT_TRUE(dotAll.Match(lines, 0, match));
}

}  // namespace
