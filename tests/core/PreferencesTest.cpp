/*
 * Checks the table of preference definitions and the store that holds their values. Key look-ups
 * in the table ignore letter case, while section names must match exactly. The store keeps a
 * registered key only while its value differs from the default, and it also carries unregistered
 * keys from a loaded file, which ToJson gives back. Values arrive through SetInt, which clamps
 * them, or through LoadFrom, which replaces the whole content and is stricter.
 */
#include "core/Preferences.h"

#include <gtest/gtest.h>

namespace {

TEST(PrefRegistry, HoldsTheBuiltInPreferencesInOrder) {
  EXPECT_EQ(PrefSections(), QStringList({"library", "image", "performance"}));
  const QList<TPrefDef> perf = PrefsOfSection("performance");
  ASSERT_EQ(perf.size(), 5);
  EXPECT_EQ(perf[0].Key, PrefThumbWorkers);
  EXPECT_EQ(perf[4].Key, PrefGpuPreference);
  EXPECT_TRUE(PrefsOfSection("Performance").isEmpty());

  const TPrefDef* memory = FindPref("PERFORMANCE.THUMBMEMORY");
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->Key, PrefThumbMemory);
  EXPECT_EQ((std::array{memory->Default, memory->Min, memory->Max, memory->Step}),
            (std::array{256, 64, 2048, 64}));
  const TPrefDef* background = FindPref(PrefImageBackground);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Max, 2);
  EXPECT_EQ(background->ChoiceKey(2), "prefs.item.image.background.black");
  EXPECT_EQ(background->LabelKey(), "prefs.item.image.background");
  EXPECT_EQ(background->HintKey(), "prefs.item.image.background.hint");
  EXPECT_THROW(background->ChoiceKey(3), EArgumentError);
  EXPECT_EQ(FindPref("no.such"), nullptr);
}

TEST(PrefRegistry, NormalizesRanges) {
  // A switch ends up as 0 to 1 in steps of 1 whatever range it was given, and its default of 5 is
  // then clamped to 1.
  TPrefDef sw{"a", "s", pkSwitch, 5, -3, 9, 0, {}, false};
  sw = NormalizePref(sw);
  EXPECT_EQ((std::array{sw.Min, sw.Max, sw.Step, sw.Default}), (std::array{0, 1, 1, 1}));
  // For a choice the range follows from the list: three entries give 0 to 2, and the default -1
  // rises to 0.
  TPrefDef choice = NormalizePref({"b", "s", pkChoice, -1, 4, 9, -2, {"x", "y", "z"}, false});
  EXPECT_EQ((std::array{choice.Min, choice.Max, choice.Step, choice.Default}),
            (std::array{0, 2, 1, 0}));
  TPrefDef number = NormalizePref({"c", "s", pkNumber, 50, 1, 10, 3, {}, false});
  EXPECT_EQ((std::array{number.Min, number.Max, number.Step, number.Default}),
            (std::array{1, 10, 3, 10}));
}

TEST(Preferences, SetIntClampsAndKeepsOnlyNonDefaults) {
  TPreferences prefs;
  prefs.SetInt(PrefThumbWorkers, 20);
  EXPECT_EQ(prefs.Int(PrefThumbWorkers), 8);
  EXPECT_FALSE(prefs.IsDefault(PrefThumbWorkers));
  // 3 is the default, so storing it removes the entry and the count falls back to 0.
  prefs.SetInt(PrefThumbWorkers, 3);
  EXPECT_TRUE(prefs.IsDefault(PrefThumbWorkers));
  EXPECT_EQ(prefs.Count(), 0);

  prefs.SetInt(PrefThumbMemory, 100);  // no rounding to the step of 64
  EXPECT_EQ(prefs.Int(PrefThumbMemory), 100);

  // Any letter case finds the key; the value is stored under the registered spelling.
  prefs.SetInt("Performance.ThumbWorkers", 5);
  EXPECT_EQ(prefs.Int("PERFORMANCE.thumbworkers"), 5);
  EXPECT_FALSE(prefs.IsDefault(PrefThumbWorkers));
  // Unlike Int and SetInt, IsDefault compares the spelling exactly, so it reports true here
  // although 5 is stored.
  EXPECT_TRUE(prefs.IsDefault("Performance.ThumbWorkers"));
  prefs.Reset("Performance.ThumbWorkers");  // exact letter case only: nothing removed
  EXPECT_EQ(prefs.Int(PrefThumbWorkers), 5);

  prefs.SetBool(PrefLibraryWriteXmp, false);
  EXPECT_FALSE(prefs.Bool(PrefLibraryWriteXmp));
  EXPECT_TRUE(prefs.Bool(PrefUseGpu) == false);
}

TEST(Preferences, UnknownKeyRaises) {
  TPreferences prefs;
  try {
    prefs.Int("no.Such");
    FAIL();
  } catch (const EArgumentError& e) {
    EXPECT_EQ(e.Message(), "Unknown preference \"no.Such\"");
  }
  EXPECT_THROW(prefs.SetInt("no.such", 1), EArgumentError);
}

TEST(Preferences, LoadFromKeepsValidNonDefaultsAndUnknownKeys) {
  TPreferences prefs;
  prefs.LoadFrom(ParseJson(std::string_view(
      R"({"performance.photoCache": 5000, "library.writeXmp": 1, "some.other": 7,
          "IMAGE.BACKGROUND": 2, "performance.thumbWorkers": "4", "performance.useGpu": true,
          "performance.thumbMemory": 63})")));
  // Only some.other and image.background stay. Text and boolean values are skipped, and so are
  // numbers out of range: 63 clamped to the minimum 64 would differ from the default 256 and make
  // the count 3.
  EXPECT_EQ(prefs.Count(), 2);
  EXPECT_EQ(prefs.Int(PrefImageBackground), 2);
  EXPECT_FALSE(prefs.IsDefault(PrefImageBackground));
  EXPECT_EQ(prefs.Int(PrefPhotoCache), 600);
  EXPECT_EQ(JsonToUtf8(prefs.ToJson(), JsonCompact), R"({"some.other":7,"image.background":2})");

  TPreferences copy;
  copy.Assign(prefs);
  EXPECT_TRUE(copy.SameAs(prefs));
  copy.SetInt(PrefImageBackground, 1);
  EXPECT_FALSE(copy.SameAs(prefs));

  prefs.LoadFrom(TJson());
  EXPECT_EQ(prefs.Count(), 0);
}

TEST(Preferences, ManyUnregisteredKeysSurviveLoadResetAndWrite) {
  const int count = 100000;
  std::string text = "{";
  for (int i = 0; i < count; ++i)
    text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k5":-5,"performance.thumbWorkers":6})";
  TPreferences prefs;
  prefs.LoadFrom(ParseJson(std::string_view(text)));
  // The second k5 overwrites the first instead of adding an entry, so the extra one is
  // thumbWorkers.
  EXPECT_EQ(prefs.Count(), count + 1);
  prefs.Reset("k3");
  EXPECT_TRUE(prefs.IsDefault("k3"));
  EXPECT_FALSE(prefs.IsDefault("k4"));
  prefs.SetInt(PrefThumbWorkers, 7);  // found at its place after the removal
  EXPECT_EQ(prefs.Int(PrefThumbWorkers), 7);

  const TJson json = prefs.ToJson();
  ASSERT_EQ(json.size(), size_t(count));
  // Removing k3 moved the later entries one place forward: k4 is now at index 3 and k5 at 4.
  EXPECT_EQ(std::next(json.begin(), 3).key(), "k4");
  EXPECT_EQ(std::next(json.begin(), 4).value(), -5);  // the later k5, in the first one's place
  EXPECT_EQ(std::prev(json.end()).key(), PrefThumbWorkers);
  EXPECT_EQ(json.back(), 7);

  TPreferences copy;
  copy.Assign(prefs);
  copy.Reset("k0");
  copy.SetInt(PrefThumbWorkers, 3);
  // k0 is gone, and setting the default 3 dropped thumbWorkers: 100000 - 2.
  EXPECT_EQ(copy.Count(), count - 2);
  EXPECT_EQ(prefs.Int(PrefThumbWorkers), 7);
}

TEST(Preferences, LoadFromRaisesOnNumbersThatAreNotWholeInt32) {
  // Unregistered keys are checked too. 1E3 and 2.0 are refused although their values are whole,
  // and 2147483648 is one above the int32 maximum.
  for (const char* text : {R"({"performance.thumbWorkers": 1.5})", R"({"x": 1E3})", R"({"x": 2.0})",
                           R"({"x": 2147483648})"}) {
    TPreferences prefs;
    EXPECT_THROW(prefs.LoadFrom(ParseJson(std::string_view(text))), EConvertError) << text;
  }
  TPreferences prefs;
  prefs.LoadFrom(ParseJson(std::string_view(R"({"x": -2147483648})")));
  EXPECT_EQ(JsonToUtf8(prefs.ToJson(), JsonCompact), R"({"x":-2147483648})");
}

}  // namespace
