#include "core/TextFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatText, Directives) {
  const TFormatArgs args{"Ann", 42, -7};
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {
      {"no directives", "no directives"},
      {"%s has %d", "Ann has 42"},
      {"%1:d then %d", "42 then -7"},  // an index makes the one after it the next
      {"%0:s %0:s %d", "Ann Ann 42"},
      {"%2:d %0:s %d", "-7 Ann 42"},
      {"%2:d%%", "-7%"},
      {"100%% of %s", "100% of Ann"},
      {"%10:s", nullptr},  // no such argument
      {"%s %s", nullptr},  // the second %s meets an integer
      {"%d", nullptr},     // the first argument is a text
      {"%5d", nullptr},    // widths are not supported
      {"%-s", nullptr},
      {"%.2d", nullptr},
      {"%x", nullptr},
      {"%f", nullptr},
      {"%S", nullptr},
      {"%:s", nullptr},
      {"%1:", nullptr},
      {"ends with %", nullptr},
      {"%99999999999999999999:s", nullptr},
  };
  for (const auto& c : cases) {
    if (c.expected) {
      EXPECT_EQ(FormatText(c.format, args), c.expected) << c.format;
    } else {
      EXPECT_THROW(FormatText(c.format, args), EFormatError) << c.format;
    }
  }
}

TEST(FormatText, FloatsFitNoDirectiveAndSpareArgumentsAreIgnored) {
  EXPECT_THROW(FormatText("%s", {2.5}), EFormatError);
  EXPECT_THROW(FormatText("%d", {2.5}), EFormatError);
  EXPECT_EQ(FormatText("%d", {qint64(1) << 40, "spare", 1.0}), "1099511627776");
  EXPECT_EQ(FormatText(QStringLiteral("\u00e9%s\u00e8"), {QStringLiteral("\u00fc")}),
            QStringLiteral("\u00e9\u00fc\u00e8"));
}

}  // namespace
