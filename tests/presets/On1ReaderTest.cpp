/*
 * Checks how ON1 presets become import records, from raw property-list text up to a whole .onp
 * file. Filter and Real write XML fragments, PlistOf wraps them, and Map takes the result through
 * ParsePlist, MapOn1 and Finish, in that order, to one record that ExpectRecord compares. The .onp
 * tests work one level higher: ParseOnpPresets takes JSON whose data strings hold such lists in
 * Base64. Bad input ends differently at the two levels: ParsePlist throws EConvertError, while
 * ParseOnpPresets drops the bad entry and keeps the rest.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/KelvoError.h"
#include "presets/On1Reader.h"
#include "tests/presets/ImportTestKit.h"

namespace {

const QString On1 = QStringLiteral("ON1");

// The .onp fixture with each "@name" data replaced by the Base64 of that fixture file.
QString OnpFixture() {
  QString text = FixtureText("presets.onp");
  // Captures the file name without the quotes and the @. The quotes belong to the match, so the
  // replacement has to write them again.
  const QRegularExpression reference(QStringLiteral("\"@([\\w.-]+)\""));
  // Each pass searches from the start and swaps one reference. The loop ends because Base64 has
  // neither @ nor quotes, so inserted text cannot match again.
  for (;;) {
    const auto match = reference.match(text);
    if (!match.hasMatch()) return text;
    const QByteArray base64 =
        FixtureText(match.captured(1).toLatin1().constData()).toUtf8().toBase64();
    text.replace(match.capturedStart(), match.capturedLength(),
                 u'"' + QString::fromLatin1(base64) + u'"');
  }
}

// Pass one single element: the tag after the plist tag becomes the root.
QString PlistOf(const QString& root) {
  return QStringLiteral("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n%1\n</plist>").arg(root);
}

// extra goes beside FilterParams, not into it; that is where the enabled switch belongs. One arg
// call fills all three places, so a percent sign in one text is not taken for the placeholder of
// another.
QString Filter(const QString& filterClass, const QString& params, const QString& extra = {}) {
  return QStringLiteral(
             "<dict><key>FilterClass</key><string>%1</string>%3"
             "<key>FilterParams</key><dict>%2</dict></dict>")
      .arg(filterClass, params, extra);
}

// arg writes the number with a decimal point in any locale, as %2 is not %L2. A comma would make
// the parser read 0.
QString Real(const char* key, double value) {
  return QStringLiteral("<key>%1</key><real>%2</real>").arg(QLatin1String(key)).arg(value);
}

// Each call has its own mapper, so values cannot add up from one case to the next.
TImportedPreset Map(const QString& root) {
  const auto list = ParsePlist(PlistOf(root));
  EXPECT_TRUE(list);
  TMapper mapper;
  MapOn1(list.get(), mapper);
  TImportedPreset record;
  Finish(mapper, On1, QStringLiteral("p"), record);
  return record;
}

TEST(On1Reader, OnpFixtureGivesEachReadablePresetsWholeRecord) {
  std::vector<TImportedPreset> presets;
  QString category;
  // Pack is the fallback name: the second record carries it, while the first has a name of its
  // own.
  ASSERT_TRUE(ParseOnpPresets(OnpFixture(), QStringLiteral("Pack"), presets, category));
  EXPECT_EQ(category, QStringLiteral("Landscapes"));
  // The dated list and the broken Base64 are dropped; a filter's children (the glow in the
  // black-and-white filter's masks) are not walked.
  ASSERT_EQ(presets.size(), 2u);
  ExpectRecord(presets[0], On1,
               {QStringLiteral("Soft Tone"),
                Groups({egTone, egPresence, egGrading, egGrain}),
                {{QStringLiteral("g.contrast"), 80},
                 {QStringLiteral("g.exposure"), 0.25},
                 {QStringLiteral("g.gradeShadowsHue"), 300},
                 {QStringLiteral("g.gradeShadowsSat"), 40},
                 {QStringLiteral("g.gradeBalance"), 50},
                 {QStringLiteral("g.grainAmount"), 20},
                 {QStringLiteral("g.grainSize"), 35}},
                {},
                0,
                8,
                {QStringLiteral("effects"), QStringLiteral("glow")}});
  std::map<QString, double> gray = {
      {QStringLiteral("g.contrast"), 10},           {QStringLiteral("g.gradeHighlightsHue"), 30},
      {QStringLiteral("g.gradeHighlightsSat"), 50}, {QStringLiteral("g.grainAmount"), 10},
      {QStringLiteral("g.grainSize"), 35},          {QStringLiteral("g.noiseLum"), 20}};
  AddGraySaturations(gray);
  ExpectRecord(presets[1], On1,
               {QStringLiteral("Pack"),
                Groups({egTone, egPresence, egMixer, egGrading, egGrain, egDetail}),
                gray,
                {},
                0,
                14,
                {QStringLiteral("local")}});
}

// Groups follow the filter class even when no value comes out, as the empty split-tone filter
// shows. The closing true stands in exactly those cases that expect no numbers.
TEST(On1Reader, FilterEdgeCases) {
  struct TCase {
    QString root;
    TExpectedRecord expected;
  };
  const TEditGroups none;
  // Filters of one list add up: 0.3 gives 30, the second filter's 0.5 gives 50, and the contrast
  // is 80. The count is 2, since both contributions count although they share one value.
  const QString contrast3 = Real("ToneEnhancerContrast", 0.3);
  // Fractions become percentages and are then clamped: 2 would be 200 but ends as texture 100 or
  // sharpening 150. Exposure is taken as it is, and 7 ends at 5. Clarity is the mean of medium and
  // large, (40 + 20) / 2 = 30. Yellow 0.4 gives yellow 40 and orange half of that, 20, while
  // magenta -0.2 reaches purple in full. Grain without a size gets 35.
  const TCase cases[] = {
      {QStringLiteral("<array>%1%2</array>")
           .arg(Filter("ONCoreFilterToneEnhancer", contrast3),
                Filter("ONCoreFilterToneEnhancer", Real("ToneEnhancerContrast", 0.5))),
       {"p", Groups({egTone, egPresence}), {{"g.contrast", 80}}, {}, 0, 2}},
      // Switched off by false or by the number 0, with everything inside.
      {QStringLiteral("<array>%1%2</array>")
           .arg(Filter("ONCoreFilterToneEnhancer", contrast3, "<key>enabled</key><false/>"),
                QStringLiteral(
                    "<dict><key>ENABLED</key><integer>0</integer><key>Inner</key>%1</dict>")
                    .arg(Filter("ONCoreFilterGlow", {}))),
       {"p", none, {}, {}, 0, 0, {}, true}},
      // A layer without class is walked into; blending options are not.
      {QStringLiteral("<dict><key>Layer</key>%1<key>Blend</key><dict><key>FilterClass</key>"
                      "<string>ONCoreFilterBlendingOptions</string><key>FilterParams</key>"
                      "<dict></dict><key>In</key>%2</dict></dict>")
           .arg(Filter("ONCoreFilterVignette", {}), Filter("ONCoreFilterColorTable", {})),
       {"p", none, {}, {}, 0, 0, {"vignette"}, true}},
      {Filter("ONCoreFilterSplitTone", {}), {"p", Groups({egGrading}), {}, {}, 0, 0, {}, true}},
      {Filter("ONCoreFilterSplitTone",
              QStringLiteral("<key>SplitToneHiliteColor</key><data>AACAPgAAAD8AAEA/</data>") +
                  Real("SplitToneHiliteAmount", 0)),
       {"p", Groups({egGrading}), {{"g.gradeHighlightsHue", 210}}, {}, 0, 1}},
      {Filter("ONCoreFilterBlackAndWhite",
              QStringLiteral("<key>BlackAndWhiteShadowColor</key><data>AACAPwAAAAAAAIA/</data>") +
                  Real("BlackAndWhiteShadowAmount", 0)),
       {"p",
        Groups({egTone, egPresence, egMixer}),
        [] {
          // A shadow amount of 0 leaves the tint out: egGrading is not expected, only the numbers
          // AddGraySaturations puts into the map. The split-tone case above differs, as it keeps
          // its hue at amount 0 and loses just the saturation.
          std::map<QString, double> numbers;
          AddGraySaturations(numbers);
          return numbers;
        }(),
        {},
        0,
        8}},
      {Filter("ONCoreFilterFilmGrain", Real("FilmGrainAmount", 0.5)),
       {"p", Groups({egGrain}), {{"g.grainAmount", 50}, {"g.grainSize", 35}}, {}, 0, 2}},
      {Filter("ONCoreFilterBlackAndWhiteColorResponse",
              Real("BlackAndWhiteColorResponseYellow", 0.4) +
                  Real("BlackAndWhiteColorResponseMagenta", -0.2)),
       {"p",
        Groups({egMixer}),
        {{"g.mixYellowLum", 40},
         {"g.mixOrangeLum", 20},
         {"g.mixMagentaLum", -20},
         {"g.mixPurpleLum", -20}},
        {},
        0,
        4}},
      {Filter("ONCoreFilterDynamicContrast", Real("DynamicContrastMedium", 0.4) +
                                                 Real("DynamicContrastLarge", 0.2) +
                                                 Real("DynamicContrastSmall", 2)),
       {"p",
        Groups({egTone, egPresence, egColor}),
        {{"g.clarity", 30}, {"g.texture", 100}},
        {},
        0,
        2}},
      {Filter("ONCoreFilterColorEnhancer",
              Real("ColorEnhancerTint", 1) +
                  QStringLiteral("<key>ColorEnhancerHSB</key><array><dict>%1</dict><dict>%2</dict>"
                                 "<string>x</string></array>")
                      .arg(Real("ColorEnhancerSat", 0), Real("ColorEnhancerHue", 0.1))),
       {"p", Groups({egColor}), {}, {}, 0, 0, {"colorRanges", "whiteBalance"}, true}},
      {Filter("ONCoreFilterDenoiseAI", Real("SharpenAmount", 2) + Real("ColorAmount", 0.3)),
       {"p", Groups({egDetail}), {{"g.sharpAmount", 150}, {"g.noiseColor", 30}}, {}, 0, 2}},
      {Filter("ONCoreFilterAdjustmentNew",
              Real("AdjustmentRawExposure", 7) + Real("AdjustmentRawTemp", -1)),
       {"p",
        Groups({egTone, egPresence, egColor}),
        {{"g.exposure", 5}},
        {},
        0,
        1,
        {"whiteBalance"}}},
  };
  // The trace prints the XML of the case, which is what identifies a failure, since all records
  // here are named p.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.root.toStdString());
    ExpectRecord(Map(c.root), On1, c.expected);
  }
}

// Three numbers share the twelve bytes, four bytes each. 1, 0.5 and 0 have exact binary forms, so
// EXPECT_EQ needs no tolerance.
TEST(On1Reader, PlistColorNeedsTwelveBytes) {
  TPlist data(pkData);
  double r = 0, g = 0, b = 0;
  data.Bytes = QByteArray::fromBase64("AACAPwAAAD8AAAAA");
  EXPECT_TRUE(PlistColor(&data, r, g, b));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 0.5);
  EXPECT_EQ(b, 0);
  // Eleven bytes cut into the last number, and the whole colour is refused, not just blue.
  data.Bytes.chop(1);
  EXPECT_FALSE(PlistColor(&data, r, g, b));
  // Get returns nullptr for a missing key, so its result can be passed on without a check.
  EXPECT_FALSE(PlistColor(nullptr, r, g, b));
  TPlist text(pkString);
  EXPECT_FALSE(PlistColor(&text, r, g, b));
}

TEST(On1Reader, PlistTexts) {
  // Entities are decoded in keys as well as in strings. Blanks around a number and line breaks
  // within data are ignored.
  const auto list = ParsePlist(PlistOf(QStringLiteral(
      "<dict><key>a&amp;b</key><string>x &lt;&amp;&gt; y</string><key>e</key><string/>"
      "<key>n</key><integer> 12 </integer><key>bad</key><real>1,5</real>"
      "<key>d</key><data>\n  AAEC\r\n\tAw==  </data><key>broken</key><data>A?==</data>"
      "<key>t</key><true/><key>A&amp;B</key><false/><key>arr</key><array></array></dict>")));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Kind, pkDict);
  // Keys stay in file order, and the later A&B is kept beside a&b instead of replacing it. Lookups
  // stop at the first match, so the false stored under A&B is out of their reach.
  EXPECT_EQ(list->Keys, QStringList({"a&b", "e", "n", "bad", "d", "broken", "t", "A&B", "arr"}));
  EXPECT_EQ(list->Str(u"A&B"), QStringLiteral("x <&> y"));  // the first key of any case
  // An empty string is still a node, unlike a missing key, for which Get gives nullptr.
  EXPECT_EQ(list->Get(u"e")->Kind, pkString);
  EXPECT_TRUE(list->Str(u"e").isEmpty());
  EXPECT_EQ(list->Real(u"n"), 12);
  // Unreadable number text keeps its kind and counts as 0, so Real gives 0 and not the fallback 9.
  // The fallback is for a node of another kind, such as the Boolean below.
  EXPECT_EQ(list->Get(u"bad")->Kind, pkNumber);
  EXPECT_EQ(list->Real(u"bad", 9), 0);
  // The length is needed because the first byte is 0, where a plain C string would end.
  EXPECT_EQ(list->Get(u"d")->Bytes, QByteArray("\x00\x01\x02\x03", 4));
  // Broken Base64 costs only its own bytes: the node stays, and the keys after it are still read.
  EXPECT_EQ(list->Get(u"broken")->Kind, pkData);
  EXPECT_TRUE(list->Get(u"broken")->Bytes.isEmpty());
  EXPECT_TRUE(list->Flag(u"t", false));
  EXPECT_EQ(list->Get(u"arr")->Kind, pkArray);
  EXPECT_EQ(list->Real(u"t", 7), 7);  // a Boolean is no number for Real
  EXPECT_EQ(list->Get(u"missing"), nullptr);
}

TEST(On1Reader, PlistFailuresAndPrologs) {
  // Tag texts are compared whole. A dict closed in itself and a string with an attribute are
  // therefore unknown tags, although an empty string or true may be closed in itself.
  struct TCase {
    const char* text;
    const char* error;  // nullptr: no root and no error
  };
  // The first tag after the prolog is skipped whatever its name, and the next one is read as the
  // root; that is why a bare dict fails at key. The DOCTYPE ends at the first closing bracket, so
  // a plist tag inside it is swallowed, dict is skipped in its place, and /dict is read as the
  // root.
  const TCase cases[] = {
      {"<plist><dict><key>d</key><date>2024</date></dict>", "plist: unknown tag date"},
      {"<plist><dict><string>x</string></dict>", "plist: a key was expected"},
      {"<plist><dict><key>k</key></dict>", "plist: unknown tag /dict"},
      {"<plist><dict><key>k</key>", "plist: a value was expected"},
      {"<plist><array><string>x</string>", "plist: a value was expected"},
      {"<plist><dict/>", "plist: unknown tag dict/"},
      {"<plist><string xml:space=\"preserve\">x</string>",
       "plist: unknown tag string xml:space=\"preserve\""},
      {"<dict><key>k</key><string>v</string></dict>", "plist: unknown tag key"},
      {"<plist>", nullptr},
      {"", nullptr},
      {"<?xml version=\"1.0\"", nullptr},
      {"<!DOCTYPE plist <plist><dict></dict>", "plist: unknown tag /dict"},
      {"<!DOCTYPE plist", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.error) {
      // EXPECT_THROW would check only the type; catching by hand lets the message be compared too.
      try {
        ParsePlist(QString::fromLatin1(c.text));
        ADD_FAILURE() << "no error";
      } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), c.error);
      }
    } else {
      // Text that ends before a root is no error, so a caller has to test for null besides
      // catching exceptions.
      EXPECT_EQ(ParsePlist(QString::fromLatin1(c.text)), nullptr);
    }
  }
  // Nothing after the root is read: the stray bracket and the missing end of plist do no harm.
  const auto root = ParsePlist(
      u"  <?xml?><?other?>\n<!DOCTYPE plist>\t<plist version=\"1.0\"><dict></dict> trailing <");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Kind, pkDict);
}

TEST(On1Reader, DeeplyNestedListIsDroppedWithoutACrash) {
  // Running out of stack could not be caught, so the parser has to stop with an exception well
  // before that.
  const int depth = 100000;
  const QString nested =
      QStringLiteral("<array>").repeated(depth) + QStringLiteral("</array>").repeated(depth);
  EXPECT_THROW(ParsePlist(PlistOf(nested)), EConvertError);
  // Exactly MaxPlistDepth levels still parse: the limit itself is allowed.
  const QString ok = QStringLiteral("<array>").repeated(MaxPlistDepth) +
                     QStringLiteral("</array>").repeated(MaxPlistDepth);
  EXPECT_TRUE(ParsePlist(PlistOf(ok)));

  // The same two lists in one file: the exception from deep must neither reach the caller nor cost
  // fine its place.
  const QString onp =
      QStringLiteral(R"({"settings": {"deep": {"data": "%1"}, "fine": {"data": "%2"}}})")
          .arg(QString::fromLatin1(PlistOf(nested).toUtf8().toBase64()),
               QString::fromLatin1(PlistOf(ok).toUtf8().toBase64()));
  std::vector<TImportedPreset> presets;
  QString category;
  ASSERT_TRUE(ParseOnpPresets(onp, QStringLiteral("Pack"), presets, category));
  ASSERT_EQ(presets.size(), 1u);
  // The record left is fine. Its arrays hold no filter, so it is kept but marked as skipped.
  EXPECT_TRUE(presets[0].Skipped);
}

TEST(On1Reader, OnpFileEdgeCases) {
  const QString list =
      QString::fromLatin1(PlistOf(Filter("ONCoreFilterGlow", {})).toUtf8().toBase64());
  const QString bom = QString::fromLatin1(
      ("\xEF\xBB\xBF" + PlistOf(Filter("ONCoreFilterGlow", {})).toUtf8()).toBase64());
  // One byte order mark is accepted, a second one is not, and the entry is dropped.
  const QString twoBoms = QString::fromLatin1(
      ("\xEF\xBB\xBF\xEF\xBB\xBF" + PlistOf(Filter("ONCoreFilterGlow", {})).toUtf8()).toBase64());
  // C3 opens a two-byte sequence that 28 cannot continue. The pair stands after the closing tag,
  // where the parser does not look, so the data must be checked as a whole.
  const QString badUtf8 = QString::fromLatin1(
      (PlistOf(QStringLiteral("<string>x</string>")).toUtf8() + "\xC3\x28").toBase64());
  struct TCase {
    QString text;
    bool ok;
    QStringList names;
    QString category;
  };
  // In the last case a has an empty name and c has no metadata, so both become Pack. d is dropped
  // for its two marks and e for the blank after its Base64. In the case before it the only entry
  // is dropped, and a file that yields no preset returns false.
  const TCase cases[] = {
      {QStringLiteral("not json"), false, {}, {}},
      {QStringLiteral("[1]"), false, {}, {}},
      // The category is read before the settings are found missing.
      {QStringLiteral(R"({"categories": {"a": {"name": "C"}}})"), false, {}, "C"},
      {QStringLiteral(R"({"categories": {"a": {"name": "C"}}, "settings": []})"), false, {}, "C"},
      {QStringLiteral(R"({"settings": {"a": {"data": "%1"}}})").arg(badUtf8), false, {}, {}},
      {QStringLiteral(R"({"categories": {"a": {"id": 1}}, "settings": {"a": {"data": "%1",
          "metadata": {"name": ""}}, "b": {"data": "%1", "metadata": {"name": "B"}},
          "c": {"data": "%2"}, "d": {"data": "%3"}, "e": {"data": "%1 "}}})")
           .arg(list, bom, twoBoms),
       true,
       {"Pack", "B", "Pack"},
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text.left(80).toStdString());
    // Both outputs start dirty, to show that they are cleared even when the call returns false.
    std::vector<TImportedPreset> presets(1);
    QString category = QStringLiteral("stale");
    EXPECT_EQ(ParseOnpPresets(c.text, QStringLiteral("Pack"), presets, category), c.ok);
    QStringList names;
    for (const TImportedPreset& preset : presets)
      names << preset.Name;
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(category, c.category);
  }
}

}  // namespace
