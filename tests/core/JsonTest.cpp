/*
 * Pins down the JSON layer in both directions: the exact bytes each write style gives, and which
 * texts ParseJson accepts or rejects with EJsonError. Many tests parse a text and write it back
 * compactly, since number literals must keep their spelling even where a double could not hold
 * them. Object members keep their order, and a repeated name keeps its first place with its last
 * value. TCommaLocale lets one test repeat the number checks under a decimal comma.
 */
#include "core/Json.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <clocale>

#include "core/KelvoError.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(Json, FloatStyle) {
  // Values are rounded to 15 significant digits, so 0.1 + 0.2 gives "0.3" and not
  // 0.30000000000000004. Whole values get ".0" to stay recognisable as floats. The exponent form
  // starts at 1E15 above and below 0.0001, as 0.00001 becomes "1E-5".
  const struct {
    double value;
    const char* text;
  } cases[] = {{25, "25.0"},         {-5, "-5.0"},         {0, "0.0"},
               {0.00001, "1E-5"},     {0.0001, "0.0001"},   {0.5, "0.5"},
               {1.5e-7, "1.5E-7"},    {1e15, "1E15"},       {123456789012345, "123456789012345.0"},
               {0.1 + 0.2, "0.3"},    {-2.25, "-2.25"},     {1234.5678, "1234.5678"},
               {1.0 / 3, "0.333333333333333"}};
  for (const auto& c : cases) EXPECT_EQ(FormatJsonFloat(c.value), c.text) << c.value;
}

TEST(Json, CompactEscapesEveryUnitOutsideAscii) {
  TJson value = TJson::object();
  // The last character lies beyond U+FFFF, so it is written as two escapes, one for each half of
  // its surrogate pair. The slash stays unescaped.
  value["n\u00e9"] = JsonString(QStringLiteral("a\"b\\c/d\b\t\n\f\r\x01\u00e9\U0001F600"));
  EXPECT_EQ(JsonToUtf8(value, JsonCompact),
            "{\"n\\u00E9\":\"a\\\"b\\\\c/d\\b\\t\\n\\f\\r\\u0001\\u00E9\\uD83D\\uDE00\"}");
}

TEST(Json, CompactUnitsEscapesControlsAsUnits) {
  const TJson value = JsonString(QStringLiteral("\b\t\n\f\r\x1F\"\\\u00e9"));
  EXPECT_EQ(JsonToUtf8(value, JsonCompactUnits),
            "\"\\u0008\\u0009\\u000A\\u000C\\u000D\\u001F\\\"\\\\\\u00E9\"");
}

TEST(Json, IndentedLayouts) {
  TJson value = TJson::object();
  value["name"] = JsonString(QStringLiteral("Caf\u00e9"));
  value["list"] = TJson::array({1, 2.5});
  value["empty"] = TJson::object();
  value["none"] = TJson::array();
  EXPECT_EQ(JsonToUtf8(value, JsonIndentedCrLf),
            "{\r\n  \"name\": \"Caf\xC3\xA9\",\r\n  \"list\": [\r\n    1,\r\n    2.5\r\n  ],\r\n"
            "  \"empty\": {},\r\n  \"none\": []\r\n}");
  EXPECT_EQ(JsonToUtf8(TJson::array({true, nullptr}), JsonIndentedLf), "[\n  true,\n  null\n]");

  TJson nested = TJson::object();
  nested["a"] = TJson::array({TJson::object(), TJson::array()});
  nested["tab\x01"] = JsonString(QStringLiteral("\t\u00e9\x1f"));
  // In this style an empty object or array still opens onto a second line, where the other
  // indented styles write {} or []. Non-ASCII text stays as UTF-8, and only control characters are
  // escaped.
  EXPECT_EQ(JsonToUtf8(nested, JsonIndentedCrLfOpenEmpty),
            "{\r\n  \"a\": [\r\n    {\r\n    },\r\n    [\r\n    ]\r\n  ],\r\n"
            "  \"tab\\u0001\": \"\\t\xC3\xA9\\u001F\"\r\n}");
  EXPECT_EQ(JsonToUtf8(TJson::array(), JsonIndentedCrLfOpenEmpty), "[\r\n]");
  EXPECT_EQ(JsonToUtf8(TJson::object(), JsonCompact), "{}");
}

TEST(Json, NumberLiteralsSurviveReadAndWrite) {
  const struct {
    const char* text;
    // The number is the expected value of the first element only; the whole text is compared
    // separately. 1e999 is too large for a double, so it reads as infinity yet must be written
    // back as 1e999. The quoted "1e999" must stay a string.
    double number;
  } cases[] = {{"[0.0000,0.2500,1.0000]", 0.0},
               {"[1e-5,1.50,-0.0]", 1e-5},
               {"[1E-5,25.0,7]", 1e-5},
               {"[1e999,2]", HUGE_VAL},
               {"[-1e999,\"1e999\"]", -HUGE_VAL}};
  for (const auto& c : cases) {
    const TJson tree = ParseJson(std::string_view(c.text));
    EXPECT_EQ(JsonToUtf8(tree, JsonCompact), c.text);
    EXPECT_TRUE(JsonIsNumber(tree[0]));
    EXPECT_EQ(JsonNumber(tree[0]), c.number) << c.text;
  }
  EXPECT_EQ(JsonToUtf8(TJson::array({JsonNumberLiteral("0.2500")}), JsonIndentedLf),
            "[\n  0.2500\n]");

  // Around the bounds of the format: digits, leading and trailing zeros, magnitudes.
  const char* wholes[] = {"0",   "1",   "10",  "12", "100", "99999999999999", "999999999999999",
                          "123456789012345", "1000000000000000"};
  const char* fractions[] = {"0",     "00",    "5",   "50",  "05",  "0001", "001", "00001",
                             "00010", "3",     "1234567890123", "12345678901234",
                             "123456789012345", "1234567890123456"};
  // Gives 2 x 9 x 14 = 252 literals. A pair such as 999999999999999 and 1234567890123456 has more
  // digits than a double can hold, so the text survives only if it is kept or the number is proved
  // to print identically.
  for (const char* sign : {"", "-"})
    for (const char* whole : wholes)
      for (const char* fraction : fractions) {
        const std::string text = std::string("[") + sign + whole + "." + fraction + "]";
        EXPECT_EQ(JsonToUtf8(ParseJson(std::string_view(text)), JsonCompact), text);
      }
}

// Switches LC_NUMERIC to a locale with a decimal comma, built from a small definition, for as long
// as it lives (Qt sets the user's locale at start, so the program may run under one).
class TCommaLocale {
 public:
  // The old locale name is copied into a std::string because a later setlocale call may overwrite
  // the buffer that setlocale returned.
  TCommaLocale()
      : fOld(std::setlocale(LC_NUMERIC, nullptr)),
        fHadPath(qEnvironmentVariableIsSet("LOCPATH")),
        fOldPath(qgetenv("LOCPATH")) {
    fDir.Write("comma",
               "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
               "grouping 3;3\nEND LC_NUMERIC\n");
    QProcess localedef;
    localedef.start("localedef",
                    {"-c", "-i", fDir.File("comma"), "-f", "UTF-8", fDir.File("xx_XX.UTF-8")});
    localedef.waitForFinished(60000);
    // LOCPATH has to be set before setlocale, which looks there for the locale just built.
    qputenv("LOCPATH", fDir.Path().toLocal8Bit());
    // A null result covers every way of failing, including a missing localedef program, so its
    // exit needs no check of its own.
    fActive = std::setlocale(LC_NUMERIC, "xx_XX.UTF-8") != nullptr;
  }
  ~TCommaLocale() {
    std::setlocale(LC_NUMERIC, fOld.c_str());
    fHadPath ? qputenv("LOCPATH", fOldPath) : qunsetenv("LOCPATH");
  }
  bool Active() const { return fActive; }

 private:
  TTempFolder fDir;
  std::string fOld;
  bool fHadPath;
  QByteArray fOldPath;
  bool fActive = false;
};

TEST(Json, NumberLiteralsIgnoreTheLocale) {
  TCommaLocale comma;
  if (!comma.Active()) GTEST_SKIP() << "localedef cannot make a locale with a decimal comma";
  // Under this locale strtod would stop at the point and read 0.2500 as 0.
  const char* text = "[0.2500,1.5e999,0.5,1e-5]";
  const TJson tree = ParseJson(std::string_view(text));
  EXPECT_EQ(JsonNumber(tree[0]), 0.25);
  EXPECT_EQ(JsonNumber(tree[1]), HUGE_VAL);
  EXPECT_EQ(JsonNumber(tree[2]), 0.5);
  EXPECT_EQ(JsonNumber(tree[3]), 1e-5);
  EXPECT_EQ(JsonToUtf8(tree, JsonCompact), text);
}

TEST(Json, LargeObjectsKeepOrderAndTheLastOfEachName) {
  const int count = 100000;
  std::string text = "{";
  for (int i = 0; i < count; ++i)
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k7":"again","nested":{"a":[{"a":1},{"a":2,"a":3}],"b":0,"a":4}})";
  const TJson tree = ParseJson(std::string_view(text));
  // The repeated "k7" adds no member, so the count is k0 to k99999 plus "nested".
  ASSERT_EQ(tree.size(), size_t(count) + 1);
  EXPECT_EQ(tree.begin().key(), "k0");
  EXPECT_EQ(std::next(tree.begin(), 7).key(), "k7");  // the later value, in the first one's place
  EXPECT_EQ(tree["k7"], "again");
  // The first "a" held an array with objects of its own; the later 4 replaces all of it but stays
  // ahead of "b".
  EXPECT_EQ(JsonToUtf8(tree["nested"], JsonCompact), R"({"a":4,"b":0})");
  const TJson list = ParseJson(std::string_view(R"([{"a":[{"a":1},{"a":2,"a":3}]}])"));
  EXPECT_EQ(JsonToUtf8(list, JsonCompact), R"([{"a":[{"a":1},{"a":3}]}])");
  // A null value becomes an object on the first append, and "b" stays before "a" because members
  // are not sorted.
  TJson built;
  JsonAppendMember(built, "b", 1);
  JsonAppendMember(built, "a", 2);
  EXPECT_EQ(JsonToUtf8(built, JsonCompact), R"({"b":1,"a":2})");
}

TEST(Json, OnlyWholeJsonTextsParse) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the embedded NUL bytes; built from a plain char pointer, the view would
  // end at the first one and "[1]\0garbage" would look valid. One byte order mark is allowed at
  // the start, but not two.
  for (const std::string_view bad :
       {"[1e999e5]"sv, "[01e999]"sv, "[01]"sv, "[1.]"sv, "[.5]"sv, "[-]"sv, "[1e]"sv, "[NaN]"sv,
        "[-1e+]"sv, "[1]\0garbage"sv, "{\"a\":1}\0"sv, "[\"a\0b\"]"sv,
        "\xEF\xBB\xBF\xEF\xBB\xBF[1]"sv})
    EXPECT_THROW(ParseJson(bad), EJsonError) << bad;
  for (const char* carried : {"[1e999,-0.0,0.2500]", "[-1E+999,0,1e-999]"})
    EXPECT_EQ(JsonToUtf8(ParseJson(std::string_view(carried)), JsonCompact), carried);
}

TEST(Json, ParseRules) {
  EXPECT_EQ(ParseJson(std::string_view("\xEF\xBB\xBF{\"a\":1,\"a\":2}"))["a"], 2);
  const TJson tree = ParseJson(QStringLiteral("{\"s\":\"\\u00e9\"}"));
  EXPECT_EQ(JsonQString(tree["s"]), QStringLiteral("\u00e9"));
  // Asking a string for its number gives NaN and raises nothing.
  EXPECT_TRUE(std::isnan(JsonNumber(tree["s"])));
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nul", "{\"a\":\"\xFF\"}"})
    EXPECT_THROW(ParseJson(std::string_view(bad)), EJsonError) << bad;
  // The brackets are balanced, so nothing but the depth, one level over the limit, can make this
  // text fail.
  const std::string deep(MaxJsonDepth + 1, '[');
  EXPECT_THROW(ParseJson(std::string_view(deep + std::string(MaxJsonDepth + 1, ']'))), EJsonError);
}

}  // namespace
