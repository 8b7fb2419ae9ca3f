/*
 * Tests the detection of raw file names and the text helpers that fold, compare and trim. Folding
 * touches ASCII letters alone, so accented letters that differ in case count as different.
 */
#include "core/AppTypes.h"

#include <gtest/gtest.h>

#include "core/TextFold.h"

namespace {

TEST(AppTypes, RawFileNames) {
  // The last extension decides, in upper or lower case, so photo.nef.dop is not raw. The dot is
  // required but a name before it is not.
  const struct {
    const char* name;
    bool raw;
  } cases[] = {{"photo.NEF", true},      {"/a/b/x.raf", true},  {"x.Raf", true},
               {"photo.nef.dop", false}, {"photo.xmp", false}, {"nef", false},
               {".nef", true},           {"a.nefx", false}};
  for (const auto& c : cases) EXPECT_EQ(IsRawFileName(c.name), c.raw) << c.name;
}

TEST(TextFold, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(AsciiLower(QStringLiteral("AbZ\u00C9")), QStringLiteral("abz\u00C9"));
  EXPECT_EQ(AsciiUpper(QStringLiteral("aBz\u00E9\u00DF")), QStringLiteral("ABZ\u00E9\u00DF"));
  EXPECT_EQ(CompareTextAscii("Travel", "travel"), 0);
  EXPECT_LT(CompareTextAscii("abc", "abcd"), 0);  // a prefix comes first
  EXPECT_GT(CompareTextAscii("b", "A"), 0);
  // "z" is taken as "Z" (90), which sorts before "_" (95); lowering would sort it after.
  EXPECT_LT(CompareTextAscii("z", "_"), 0);
  EXPECT_TRUE(SameTextAscii(QStringLiteral("\u00C9t\u00E9"), QStringLiteral("\u00C9T\u00E9")));
  EXPECT_FALSE(SameTextAscii(QStringLiteral("\u00C9"), QStringLiteral("\u00E9")));
}

TEST(TextFold, TrimTextRemovesBlanksAndControlsOnly) {
  // Blanks and control characters go from both ends, the inner blank stays, and a no-break space
  // counts as text.
  EXPECT_EQ(TrimText(QStringLiteral("\t\r\n x y \0\x1f")), "x y");
  EXPECT_EQ(TrimText(QStringLiteral("\u00a0x\u00a0")), QStringLiteral("\u00a0x\u00a0"));
  EXPECT_EQ(TrimText("  "), "");
}

}  // namespace
