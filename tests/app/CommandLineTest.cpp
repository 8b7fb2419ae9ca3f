/*
 * Feeds parameter lists to ParseCommandLine and compares the queued start actions, with their
 * delays, numbers and texts, and the gallery flag against fixed expectations. The parameters are
 * plain string lists, so no window has to be opened. The cases cover how a switch may be spelt,
 * the queue order, number parsing and the gallery's precedence over other switches.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrint.h"

namespace {

struct TSwitchCase {
  const char* Parameter;
  bool Export;
};

}  // namespace

TEST(CommandLine, ASwitchIsADashOrSlashAndTheWholeWordInAnyCase) {
  const TSwitchCase cases[] = {{"-EXPORT", true},   {"/export", true},   {"-Export", true},
                               {"--export", false}, {"export", false},   {"-export=1", false},
                               {"-", false},        {"/exports", false}, {"-éxport", false}};
  for (const TSwitchCase& c : cases) {
    const TCommandLine line = ParseCommandLine({QString::fromUtf8(c.Parameter)});
    // The emptiness test comes first because a refused parameter may leave no Actions[0] to read.
    EXPECT_EQ(!line.Actions.empty() && line.Actions[0].Kind == saExport, c.Export) << c.Parameter;
  }
}

TEST(CommandLine, ActionsAreQueuedInTheirFixedOrderWithTheirDelays) {
  const TCommandLine line = ParseCommandLine(
      {"/about", "-importpresets=/p/A.zip", "-PRESETPREVIEW=9", "-prefs", "-presetpreview=7",
       "-export", "-importpresets=B", "-syncEdits", "-export", "-lang=de", "-importpresets="});
  EXPECT_FALSE(line.Gallery);
  // The order typed does not matter. A repeated -export queues one action, each -importpresets=
  // queues its own, even with empty text, and -presetpreview= queues two that both carry the last
  // number given, 7 and not 9.
  const std::vector<TStartAction> expected = {
      {saExport, 6000, 0, {}},
      {saSyncEdits, 6000, 0, {}},
      {saPresetPreview, 14000, 7, {}},
      {saPresetPreview, 22000, 7, {}},
      {saImportPresets, 6000, 0, "/p/A.zip"},
      {saImportPresets, 6000, 0, "B"},
      {saImportPresets, 6000, 0, ""},
      {saPreferences, 1500, 0, {}},
      {saAbout, 1500, 0, {}},
  };
  EXPECT_EQ(line.Actions, expected);
}

TEST(CommandLine, ThePresetNumberIsReadFromTenCharactersAfterThePrefix) {
  // Only ten characters count, so 00000000012 is cut to 0000000001 and gives 1. Text that is no
  // whole number, such as 12x, or a value above 2147483647 gives 0.
  const struct {
    const char* Parameter;
    int Number;
  } cases[] = {{"-presetpreview=", 0},
               {"-presetpreview=abc", 0},
               {"-presetpreview=7", 7},
               {"-presetpreview=-3", -3},
               {"-presetpreview=2147483647", 2147483647},
               {"-presetpreview=2147483648", 0},
               {"-presetpreview=00000000012", 1},
               {"-presetpreview=12x", 0}};
  for (const auto& c : cases) {
    const TCommandLine line = ParseCommandLine({c.Parameter});
    ASSERT_EQ(line.Actions.size(), 2u) << c.Parameter;
    EXPECT_EQ(line.Actions[0].Number, c.Number) << c.Parameter;
    EXPECT_EQ(line.Actions[1].Number, c.Number) << c.Parameter;
  }
}

TEST(CommandLine, TheGalleryReadsNothingElse) {
  const TCommandLine line =
      ParseCommandLine({"-export", "-prefs", "-importpresets=A", "/GALLERY", "-lang=de"});
  EXPECT_TRUE(line.Gallery);
  EXPECT_TRUE(line.Actions.empty());
}
