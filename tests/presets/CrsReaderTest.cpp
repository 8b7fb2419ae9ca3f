/*
 * Checks the readers of two preset formats, XMP and lrtemplate, which both end in a
 * TImportedPreset. Small builders wrap a few attributes, curve elements or settings lines in a
 * document that the reader accepts, so each case shows just the settings it is about. One test
 * reaches the record by a second road, filling a TCrs with a regular expression and passing it
 * through MapCrs and Finish, and expects the same result as from ParseXmpPreset.
 */
#include <gtest/gtest.h>

#include <random>

#include "presets/CrsReader.h"
#include "presets/Regex.h"
#include "tests/presets/ImportTestKit.h"

namespace {

const QString Xmp = QStringLiteral("Lightroom XMP");
const QString Template = QStringLiteral("Lightroom lrtemplate");

// An XMP preset whose first description tag carries the attributes, followed by the body.
QString XmpText(const QString& attributes, const QString& body = {}) {
  // The namespace text contains "camera-raw-settings", which the reader needs to recognise a
  // preset. Both arguments are put in at once, so a percent sign in an attribute is not taken for
  // a placeholder.
  return QStringLiteral(
             "<x:xmpmeta><rdf:RDF><rdf:Description rdf:about=\"\" "
             "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" %1>%2"
             "</rdf:Description></rdf:RDF></x:xmpmeta>")
      .arg(attributes, body);
}

// Each pair is one point written as "x, y" in the 0 to 255 range of the format.
QString CurveElement(const QString& name, const QStringList& pairs) {
  QString text = QStringLiteral("<crs:%1><rdf:Seq>").arg(name);
  for (const QString& pair : pairs)
    text += QStringLiteral("<rdf:li>%1</rdf:li>").arg(pair);
  return text + QStringLiteral("</rdf:Seq></crs:%1>").arg(name);
}

// A template whose settings table holds the given lines.
QString TemplateText(const QString& settings) {
  // The title gives the records the name "T" instead of the fallback name. The settings passed in
  // must include a ProcessVersion line, or the text is not recognised.
  return QStringLiteral(
             "s = {\n\ttitle = \"T\",\n\tvalue = {\n\t\tsettings = {\n%1\n\t\t},\n\t},\n}\n")
      .arg(settings);
}

// Drops the group name, which the tests that care about it read by calling ParseXmpPreset
// directly.
TImportedPreset ReadXmp(const QString& text) {
  TImportedPreset record;
  QString group;
  EXPECT_TRUE(ParseXmpPreset(text, QStringLiteral("file"), record, group));
  return record;
}

TImportedPreset ReadTemplate(const QString& text) {
  TImportedPreset record;
  EXPECT_TRUE(ParseLrTemplatePreset(text, QStringLiteral("file"), record));
  return record;
}

TEST(CrsReader, XmpFixtureGivesItsWholeRecord) {
  TImportedPreset record;
  QString group;
  ASSERT_TRUE(ParseXmpPreset(FixtureText("preset.xmp"), QStringLiteral("preset"), record, group));
  EXPECT_EQ(group, QStringLiteral("My Looks"));
  ExpectRecord(record, Xmp,
               {QStringLiteral("Warm & Soft"),
                Groups({egTone, egGrain, egDetail, egMixer, egGrading, egCurve}),
                {{QStringLiteral("g.exposure"), 0.5},
                 {QStringLiteral("g.contrast"), 100},
                 {QStringLiteral("g.highlights"), -40},
                 {QStringLiteral("g.sharpRadius"), 0.5},
                 {QStringLiteral("g.mixAquaHue"), 10},
                 {QStringLiteral("g.gradeBlend"), 100}},
                {{QStringLiteral("g.curveLuma"), QStringLiteral("[[0,0],[0.251,0.1961],[1,1]]")}},
                5,
                3,
                {QStringLiteral("lens"), QStringLiteral("local"), QStringLiteral("vignette")}});
  // The expected record keeps numbers and curves apart, so the order across both is checked here:
  // the curve comes after all numbers.
  const auto& values = record.Snapshot.Values;
  QStringList order;
  for (const auto& value : values)
    order << value.Key;
  EXPECT_EQ(order, QStringList({"g.exposure", "g.contrast", "g.highlights", "g.sharpRadius",
                                "g.mixAquaHue", "g.gradeBlend", "g.curveLuma"}));
}

TEST(CrsReader, TemplateFixturesWithCrLfAndLfGiveTheSameRecord) {
  // Both files must give one record, so a carriage return left at the end of a line may not spoil
  // a value.
  for (const char* name : {"template-lf.lrtemplate", "template-crlf.lrtemplate"}) {
    SCOPED_TRACE(name);
    TImportedPreset record;
    ASSERT_TRUE(ParseLrTemplatePreset(FixtureText(name), QStringLiteral("file"), record));
    std::map<QString, double> numbers = {{QStringLiteral("g.clarity"), 20},
                                         {QStringLiteral("g.saturation"), -10},
                                         {QStringLiteral("g.noiseLum"), 5.5},
                                         {QStringLiteral("g.mixRedLum"), -20}};
    AddGraySaturations(numbers);
    // Contrast2012 stands after a quoted "{", which the line count takes as an opening.
    ExpectRecord(record, Template,
                 {QStringLiteral("Punchy"),
                  Groups({egPresence, egColor, egDetail, egMixer, egCurve}),
                  numbers,
                  {{QStringLiteral("g.curveLuma"), QStringLiteral("[[0,0],[0.502,0.549],[1,1]]")}},
                  4,
                  9,
                  {QStringLiteral("local"), QStringLiteral("lut"), QStringLiteral("vignette")}});
  }
}

// Works on its own copy and returns it, so that a table row can build its expected numbers in
// place.
std::map<QString, double> GraySaturations(std::map<QString, double> numbers = {}) {
  AddGraySaturations(numbers);
  return numbers;
}

struct TEdgeCase {
  QString text;
  TExpectedRecord expected;
};

TEST(CrsReader, XmpEdgeCases) {
  const TEditGroups none;
  // An identity curve or a setting at its neutral value still names its group but stores nothing.
  // A sharpening radius of 0.2 is raised to 0.5. An explicit false for ConvertToGrayscale wins
  // over the name that would otherwise turn the preset grey.
  const TEdgeCase cases[] = {
      {XmpText({}, CurveElement(QStringLiteral("ToneCurvePV2012"), {"0, 0", "255, 255"})),
       {"file", Groups({egCurve}), {}, {}, 0, 0, {}, true}},
      {XmpText(QStringLiteral("crs:ConvertToGrayscale=\"True\" crs:GrayMixerRed=\"-20\"")),
       {"file", Groups({egMixer}), GraySaturations({{"g.mixRedLum", -20}}), {}, 0, 9}},
      // The later colour-grading zero removes the split-toning hue, yet both stores counted.
      {XmpText(QStringLiteral("crs:SplitToningShadowHue=\"40\" crs:ColorGradeShadowHue=\"0\"")),
       {"file", Groups({egGrading}), {}, {}, 0, 1, {}, true}},
      {XmpText(QStringLiteral("crs:GrainSize=\"25\" crs:SharpenRadius=\"1\" crs:Sharpness=\"-3\"")),
       {"file", Groups({egGrain, egDetail}), {}, {}, 0, 0, {}, true}},
      {XmpText(QStringLiteral("crs:SharpenRadius=\"0.2\"")),
       {"file", Groups({egDetail}), {{"g.sharpRadius", 0.5}}, {}, 1}},
      // A second description tag is not read; a name given only as an attribute is not the
      // name, but "Adobe Monochrome" there still turns the preset grey.
      {XmpText(QStringLiteral("crs:Name=\"Adobe Monochrome\""),
               QStringLiteral("<rdf:Description crs:Contrast2012=\"30\"/>")),
       {"file", Groups({egMixer}), GraySaturations(), {}, 0, 8}},
      {XmpText(QStringLiteral("crs:Name=\"Adobe Monochrome\" crs:ConvertToGrayscale=\"false\"")),
       {"file", none, {}, {}, 0, 0, {}, true}},
      // Look tables, calibration and parametric curves are only named.
      {XmpText(QStringLiteral("crs:LookTable=\"A\" crs:ParametricDarks=\"5\" "
                              "crs:ShadowTint=\"0.0004\" crs:BlueHue=\"-2\" "
                              "crs:IncrementalTint=\"3\"")),
       {"file", none, {}, {}, 0, 0, {"calibration", "lut", "parametric", "whiteBalance"}, true}},
  };
  for (const TEdgeCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ExpectRecord(ReadXmp(c.text), Xmp, c.expected);
  }
}

TEST(CrsReader, XmpIsRecognisedByItsMarkers) {
  TImportedPreset record;
  // The old text shows that the group is cleared even when the reader refuses the input.
  QString group = QStringLiteral("stale");
  EXPECT_FALSE(ParseXmpPreset(u"<rdf:Description crs:Contrast2012=\"1\">", QStringLiteral("f"),
                              record, group));
  EXPECT_TRUE(group.isEmpty());
  // The marker is there, but the description tag never closes, so there are no attributes to read.
  EXPECT_FALSE(ParseXmpPreset(u"camera-raw-settings <rdf:Description crs:Contrast2012=\"1\"",
                              QStringLiteral("f"), record, group));
  // Here the setting stands outside any description tag.
  EXPECT_FALSE(ParseXmpPreset(u"camera-raw-settings crs:Contrast2012=\"1\">", QStringLiteral("f"),
                              record, group));
}

TEST(CrsReader, XmpToneCurveElementsEndAtTheirOwnClosingTag) {
  // An unclosed opening is no element; each body ends at the first closing of its own name.
  const QString body =
      QStringLiteral("<crs:ToneCurvePV2012Blue><rdf:li>0, 0</rdf:li>") +
      CurveElement(QStringLiteral("ToneCurvePV2012"), {"0, 10", "255, 255"}) +
      CurveElement(QStringLiteral("ToneCurvePV2012Red"), {"0, 0", "128, 100", "255, 255"}) +
      QStringLiteral("</crs:ToneCurvePV2012Red>") +
      CurveElement(QStringLiteral("ToneCurvePV2012Green"),
                   {"0, 0", "+1e2, 9e1", "x, 1", "255, 255"});
  // Coordinates are divided by 255 and rounded to four decimals: 10 gives 0.0392 and 128 gives
  // 0.502. In the green curve "+1e2, 9e1" is read as 100 and 90, while the point with "x" is
  // dropped and its neighbours stay. Blue is missing because its element never closes.
  ExpectRecord(ReadXmp(XmpText({}, body)), Xmp,
               {QStringLiteral("file"),
                Groups({egCurve}),
                {},
                {{QStringLiteral("g.curveLuma"), QStringLiteral("[[0,0.0392],[1,1]]")},
                 {QStringLiteral("g.curveR"), QStringLiteral("[[0,0],[0.502,0.3922],[1,1]]")},
                 {QStringLiteral("g.curveG"), QStringLiteral("[[0,0],[0.3922,0.3529],[1,1]]")}},
                3});
  // The result is a flat list of alternating x and y. A point that lacks one number is dropped
  // whole, so the pairs after it stay aligned.
  EXPECT_EQ(ReadCurvePoints(u"<rdf:li> 1 , 2 </rdf:li><rdf:li>3,</rdf:li><rdf:li>4,5</rdf:li>"),
            std::vector<double>({1, 2, 4, 5}));
}

TEST(CrsReader, XmpToneCurvesAgreeWithTheLazyExpression) {
  // The closing-tag index against PCRE2 running the element expression itself, on random
  // sequences of openings, closings and points.
  const TRegex element(R"re(<crs:(ToneCurvePV2012\w*)>(.*?)</crs:\1>)re", true);
  // The opening without its bracket becomes a valid one when the single ">" follows it. The
  // closing tag with the extra X must not end an element of the shorter name.
  const char* tokens[] = {"<crs:ToneCurvePV2012>",
                          "</crs:ToneCurvePV2012>",
                          "<crs:ToneCurvePV2012Red>",
                          "</crs:ToneCurvePV2012Red>",
                          "<crs:ToneCurvePV2012",
                          "</crs:ToneCurvePV2012X>",
                          ">",
                          "<rdf:li>0, 0</rdf:li>",
                          "<rdf:li>64, 90</rdf:li>",
                          "<rdf:li>255, 255</rdf:li>",
                          "\n"};
  // A fixed seed gives the same 3000 texts on each run, so a failure can be repeated. The raw
  // generator output is used because the standard distributions may differ between libraries.
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    QString body;
    for (int i = 0; i < 14; ++i)
      body += QLatin1String(tokens[random() % std::size(tokens)]);
    const QString text = XmpText({}, body);
    TCrs crs;
    // The backreference makes an element end at the first closing tag of its own name, and the
    // search goes on after that tag.
    element.ForEach(TRegexSubject(text), [&](const TRegexMatch& match) {
      crs.Curves.insert(match.Group(1).toString(), ReadCurvePoints(match.Group(2)));
    });
    TMapper mapper;
    // MapCrs must run before Finish, which turns the filled mapper into the record.
    MapCrs(crs, mapper);
    TImportedPreset expected;
    Finish(mapper, Xmp, QStringLiteral("file"), expected);
    const TImportedPreset record = ReadXmp(text);
    // A mismatch ends the test at once and prints the random body that caused it.
    ASSERT_EQ(record.Snapshot.Groups, expected.Snapshot.Groups) << body.toStdString();
    // Equal sizes are required before the values are compared by index.
    ASSERT_EQ(record.Snapshot.Values.size(), expected.Snapshot.Values.size()) << body.toStdString();
    for (size_t i = 0; i < record.Snapshot.Values.size(); ++i) {
      EXPECT_EQ(record.Snapshot.Values[i].Key, expected.Snapshot.Values[i].Key);
      EXPECT_EQ(record.Snapshot.Values[i].Value.Text, expected.Snapshot.Values[i].Value.Text)
          << body.toStdString();
    }
  }
}

TEST(CrsReader, TemplateEdgeCases) {
  TImportedPreset record;
  // The settings table is well formed but has no ProcessVersion, so the text is refused.
  EXPECT_FALSE(ParseLrTemplatePreset(TemplateText(QStringLiteral("\t\t\tClarity = 5,")),
                                     QStringLiteral("f"), record));
  EXPECT_FALSE(ParseLrTemplatePreset(u"s = { Exposure2012 = 1 }", QStringLiteral("f"), record));
  // In the multi-line curve the numbers are split across lines and still form the points 0,0 and
  // 255,255. In the last case only one comma is removed from "12,,", so the contrast is no number
  // and is lost, while "+0.5 ," becomes 0.5. The grey flag brings the mixer group and its
  // saturations.
  const TEdgeCase cases[] = {
      {TemplateText(QStringLiteral("\t\t\tProcessVersion = \"11.0\",")),
       {"T", {}, {}, {}, 0, 0, {}, true}},
      // The same identity curve as in the XMP case.
      {TemplateText(QStringLiteral(
           "\t\t\tProcessVersion = 1,\n\t\t\tToneCurvePV2012 = {\n0,\n0, 255,\n255\n},")),
       {"T", Groups({egCurve}), {}, {}, 0, 0, {}, true}},
      // A one-line table, whose numbers are never read.
      {TemplateText(QStringLiteral(
           "\t\t\tProcessVersion = 1,\n\t\t\tToneCurvePV2012 = { 0, 10, 255, 255 },")),
       {"T", Groups({egCurve}), {}, {}, 0, 0, {}, true}},
      // Values lose trailing blanks and one comma; booleans in any case; quoted texts are no value.
      {TemplateText(QStringLiteral("\t\t\tExposure2012 = +0.5 ,   \n\t\t\tContrast2012=12,,\n"
                                   "\t\t\tConvertToGrayscale = TRUE\n\t\t\tTexture = \"5\",\n"
                                   "\t\t\tpaintBasedcorrections = {\n\t\t\t},")),
       {"T",
        Groups({egTone, egMixer}),
        GraySaturations({{"g.exposure", 0.5}}),
        {},
        1,
        8,
        {"local"}}},
  };
  for (const TEdgeCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ExpectRecord(ReadTemplate(c.text), Template, c.expected);
  }
}

TEST(CrsReader, TemplateSettingLineOfManyBlanksKeepsItsValue) {
  // A pattern that starts anew at each blank and scans to the end of the run would need about
  // 200000 * 200000 / 2, or 20 billion, steps. The test is only practical if the line is trimmed
  // in linear time.
  const QString blanks(200000, u' ');
  // The blanks around 25 and its comma are all removed. Dehaze has nothing but blanks after the
  // equals sign, so it adds neither a value nor a group.
  ExpectRecord(
      ReadTemplate(TemplateText(QStringLiteral("\t\t\tContrast2012 =") + blanks +
                                QStringLiteral("25") + blanks + QStringLiteral(",") + blanks +
                                QStringLiteral("\n\t\t\tDehaze =") + blanks)),
      Template,
      {QStringLiteral("T"), Groups({egTone}), {{QStringLiteral("g.contrast"), 25}}, {}, 1});
}

}  // namespace
