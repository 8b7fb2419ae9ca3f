/*
 * Feeds style texts, read from a fixture or built from short "key=value" entries, to
 * ParseCostylePreset and compares the complete record that comes out. A case therefore fails on an
 * unexpected extra value as well as on a missing one. Texts without a name of their own get the
 * fallback name "file".
 */
#include <gtest/gtest.h>

#include "presets/CostyleReader.h"
#include "tests/presets/ImportTestKit.h"

namespace {

const QString CaptureOne = QStringLiteral("Capture One");

QString Style(const QStringList& entries) {
  QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<SL Engine=\"1300\">\n");
  for (const QString& entry : entries) {
    // The split is at the first equals sign, so a value may contain more of them. Values are
    // inserted as they are, so a case must write its XML entities itself.
    const qsizetype split = entry.indexOf(u'=');
    text +=
        QStringLiteral("<E K=\"%1\" V=\"%2\" />\n").arg(entry.left(split), entry.mid(split + 1));
  }
  return text + QStringLiteral("</SL>\n");
}

// A failed parse is reported but does not stop the test, and the caller then compares whatever the
// record holds.
TImportedPreset Read(const QString& text) {
  TImportedPreset record;
  EXPECT_TRUE(ParseCostylePreset(text, QStringLiteral("file"), record));
  return record;
}

TEST(CostyleReader, FixtureGivesItsWholeRecord) {
  std::map<QString, double> numbers = {
      {QStringLiteral("g.contrast"), 12},         {QStringLiteral("g.exposure"), 0.5},
      {QStringLiteral("g.highlights"), -30},      {QStringLiteral("g.gradeMidtonesHue"), 30},
      {QStringLiteral("g.gradeMidtonesSat"), 20}, {QStringLiteral("g.mixYellowLum"), 40},
      {QStringLiteral("g.mixOrangeLum"), 20},     {QStringLiteral("g.mixMagentaLum"), -10},
      {QStringLiteral("g.mixPurpleLum"), -10},    {QStringLiteral("g.gradeShadowsHue"), 210},
      {QStringLiteral("g.gradeShadowsSat"), 20},  {QStringLiteral("g.grainAmount"), 30}};
  AddGraySaturations(numbers);
  ExpectRecord(Read(FixtureText("style.costyle")), CaptureOne,
               {QStringLiteral("Film & Fade"),
                Groups({egTone, egCurve, egGrading, egMixer, egGrain}),
                numbers,
                {{QStringLiteral("g.curveLuma"), QStringLiteral("[[0,0],[0.5,0.6],[1,1]]")}},
                1,
                20,
                {QStringLiteral("vignette"), QStringLiteral("whiteBalance")}});
}

TEST(CostyleReader, EdgeCases) {
  struct TCase {
    QStringList entries;
    TExpectedRecord expected;
  };
  const TEditGroups none;
  // The highlight balance 0.5;0.25;0.5 has equal red and blue above green, which gives hue 300 and
  // saturation (0.5 - 0.25) / 0.5 = 50 percent, and the fourth number is ignored. A neutral
  // balance or identity curve still names its group without giving a value. A closing true stands
  // in just those rows whose record has no values.
  const TCase cases[] = {
      {{"Brightness=400", "Name=  "}, {"file", Groups({egTone}), {{"g.exposure", 5}}, {}, 0, 1}},
      {{"ColorBalance=1;1;1", "ColorBalanceShadow=1;0.995;1"},
       {"file", Groups({egGrading}), {}, {}, 0, 0, {}, true}},
      {{"ColorBalance=0;0;0", "ColorBalanceShadow=1;0.5", "ColorBalanceMidtone=a;1;1"},
       {"file", none, {}, {}, 0, 0, {}, true}},
      {{"ColorBalanceHighlight=0.5;0.25;0.5;9"},
       {"file",
        Groups({egGrading}),
        {{"g.gradeHighlightsHue", 300}, {"g.gradeHighlightsSat", 50}},
        {},
        0,
        2}},
      {{"GradationCurveRed=0,0;1,1"}, {"file", Groups({egCurve}), {}, {}, 0, 0, {}, true}},
      {{"BwEnabled=0", "BwRed=50", "BwDarkSaturation=10", "BwDarkHue=20"},
       {"file", none, {}, {}, 0, 0, {}, true}},
      {{"FilmGrainAmount=10", "FilmGrainGranularity=50"},
       {"file", Groups({egGrain}), {{"g.grainAmount", 10}}, {}, 0, 1}},
      {{"FilmGrainGranularity=80"}, {"file", none, {}, {}, 0, 0, {}, true}},
      {{"ColorCorrections=", "Name=A &lt;B&gt;"},
       {"A <B>", none, {}, {}, 0, 0, {"colorRanges"}, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entries.join(u' ').toStdString());
    ExpectRecord(Read(Style(c.entries)), CaptureOne, c.expected);
  }
}

TEST(CostyleReader, IsRecognisedByItsRootAndReadsOnlyKBeforeV) {
  TImportedPreset record;
  // An entry without the surrounding SL element is refused.
  EXPECT_FALSE(ParseCostylePreset(u"<E K=\"Contrast\" V=\"10\" />", QStringLiteral("f"), record));
  // The entry with V before K is skipped. Of the two that remain the later one wins, so contrast
  // is 7 and is counted once.
  ExpectRecord(Read(QStringLiteral("<SL><E V=\"10\" K=\"Contrast\" /><E K=\"Contrast\" V=\"5\"/>"
                                   "<E K=\"Contrast\" V=\"7\"/></SL>")),
               CaptureOne, {"file", Groups({egTone}), {{"g.contrast", 7}}, {}, 0, 1});
}

}  // namespace
