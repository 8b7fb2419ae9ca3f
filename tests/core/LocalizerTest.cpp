/*
 * Tests TLocalizer with small tables supplied through SetTextProvider, the function it asks for a
 * language's JSON text. A look-up goes from the current language to English and then to the key
 * itself, so a caller gets something to show even when a table is broken. Further tests cover
 * formatting, plural forms, the caching of tables until Reload, and the notices sent when the
 * language changes. The last one covers the choice of the starting language from codes.
 */
#include "core/Localizer.h"

#include <gtest/gtest.h>

namespace {

// Small tables of their own, so these tests do not depend on the program's texts.
QString TestTable(TAppLanguage language) {
  // The gaps are deliberate: Italian lacks the plural forms, French has nothing else, Spanish does
  // not parse and German is an array, not an object. Each leads to a different fallback below.
  switch (language) {
    case alEnglish:
      return R"({"a.both": "English both", "a.english": "English only", "a.num": 12,
                 "a.skip": [1], "n.files.one": "%0:d file", "n.files.other": "%0:d files",
                 "a.zoom": "View at 100%", "a.fmt": "Hello %s", "a.dup": "first", "a.dup": "second"})";
    case alItalian:
      return R"({"a.both": "Entrambi", "a.fmt": "Ciao %d"})";
    case alFrench:
      return R"({"n.files.one": "%0:d fichier", "n.files.other": "%0:d fichiers"})";
    case alSpanish:
      return "{broken";
    case alGerman:
      return "[1]";
  }
  return {};
}

TLocalizer MakeLocalizer() {
  TLocalizer localizer;
  localizer.SetTextProvider(TestTable);
  return localizer;
}

TEST(Localizer, FallsBackToEnglishThenToTheKey) {
  TLocalizer loc = MakeLocalizer();
  EXPECT_EQ(loc.Tr("a.both"), "English both");
  // A number in a table is returned as text, while an array counts as no text and leads to the
  // key.
  EXPECT_EQ(loc.Tr("a.num"), "12");
  EXPECT_EQ(loc.Tr("a.skip"), "a.skip");
  EXPECT_EQ(loc.Tr("a.dup"), "second");
  EXPECT_EQ(loc.Tr("A.BOTH"), "A.BOTH");  // keys are case-sensitive
  loc.SetLanguage(alItalian);
  EXPECT_EQ(loc.Tr("a.both"), "Entrambi");
  EXPECT_EQ(loc.Tr("a.english"), "English only");
  EXPECT_EQ(loc.Tr("missing.key"), "missing.key");
  // Tables that do not parse or are no object are empty: everything comes from English.
  for (TAppLanguage broken : {alSpanish, alGerman}) {
    loc.SetLanguage(broken);
    EXPECT_EQ(loc.Tr("a.both"), "English both");
    EXPECT_TRUE(loc.Keys(broken).isEmpty());
  }
  EXPECT_EQ(TLocalizer().Tr("a.both"), "a.both");  // no provider
}

TEST(Localizer, TrFmtLeavesTextThatDoesNotFormat) {
  TLocalizer loc = MakeLocalizer();
  EXPECT_EQ(loc.TrFmt("a.zoom", {}), "View at 100%");
  EXPECT_EQ(loc.TrFmt("a.fmt", {"Ann"}), "Hello Ann");
  // With an argument missing, the text comes back with its directive still in it.
  EXPECT_EQ(loc.TrFmt("a.fmt", {}), "Hello %s");
  loc.SetLanguage(alItalian);
  // "Ann" does not fit %d, so the Italian text is returned unformatted; there is no second try
  // with the English one.
  EXPECT_EQ(loc.TrFmt("a.fmt", {"Ann"}), "Ciao %d");
}

TEST(Localizer, PluralFormsPerLanguage) {
  // French uses the singular for 0, English the plural, and -1 is plural in English. Languages
  // whose table lacks the key show the English texts.
  const struct {
    TAppLanguage language;
    qint64 count;
    const char* expected;
  } cases[] = {
      {alEnglish, 0, "0 files"},   {alEnglish, 1, "1 file"},   {alEnglish, 2, "2 files"},
      {alEnglish, -1, "-1 files"}, {alFrench, 0, "0 fichier"}, {alFrench, 1, "1 fichier"},
      {alFrench, 2, "2 fichiers"}, {alItalian, 0, "0 files"},  {alItalian, 1, "1 file"},
      {alGerman, 1, "1 file"},     {alSpanish, 5, "5 files"},
  };
  for (const auto& c : cases) {
    TLocalizer loc = MakeLocalizer();
    loc.SetLanguage(c.language);
    // The count is passed twice: first to choose the form, then as the argument that fills %0:d.
    EXPECT_EQ(loc.TrPlural("n.files", c.count, {c.count}), c.expected)
        << LanguageCodes[c.language] << " " << c.count;
  }
}

TEST(Localizer, TablesAreReadOnceUntilReload) {
  int asked = 0;
  TLocalizer loc;
  loc.SetTextProvider([&asked](TAppLanguage) {
    ++asked;
    return QStringLiteral(R"({"k": "v"})");
  });
  loc.Tr("k");
  // A key that is not found must not cause the table to be read again.
  loc.Tr("x");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(loc.Keys(alEnglish), QStringList{"k"});
  loc.Reload();
  loc.Tr("k");
  // The second request comes from the look-up after Reload; Keys was served from the table already
  // read.
  EXPECT_EQ(asked, 2);
}

TEST(Localizer, ListenersAreCalledOnChangeOnly) {
  TLocalizer loc;
  QStringList calls;
  int ownerA = 0, ownerB = 0, ownerC = 0;
  // Declared before the first listener because that listener captures it by reference; it holds
  // the real token by the time a notice is sent.
  TListenerToken tokenC = 0;
  const TListenerToken tokenA = loc.AddListener(&ownerA, [&](TLocalizer& sender) {
    EXPECT_EQ(&sender, &loc);
    calls << "a";
    loc.RemoveListener(tokenC);  // removed during the notice: not called
    // A listener added during a notice waits for the next one, so "late" is missing from the first
    // result.
    loc.AddListener(&calls, [&](TLocalizer&) { calls << "late"; });
  });
  // An owner has one listener: the second call returns the existing token and keeps the first
  // callback, so "dup" is never logged.
  EXPECT_EQ(loc.AddListener(&ownerA, [&](TLocalizer&) { calls << "dup"; }), tokenA);
  loc.AddListener(&ownerB, [&](TLocalizer&) { calls << "b"; });
  tokenC = loc.AddListener(&ownerC, [&](TLocalizer&) { calls << "c"; });

  // English is already the current language, so no notice is sent.
  loc.SetLanguage(alEnglish);
  EXPECT_TRUE(calls.isEmpty());
  loc.SetLanguage(alGerman);
  EXPECT_EQ(calls, QStringList({"a", "b"}));
  EXPECT_EQ(loc.Language(), alGerman);

  calls.clear();
  loc.RemoveListener(tokenA);
  loc.SetLanguage(alFrench);
  EXPECT_EQ(calls, QStringList({"b", "late"}));
}

TEST(Localizer, ParsesLanguageCodes) {
  // Surrounding white space, letter case and a region after "-" or "_" are ignored. What remains
  // must be exactly one of the known two-letter codes, so "eng" and "e" fail.
  const struct {
    const char* code;
    bool ok;
    TAppLanguage language;
  } cases[] = {
      {" DE-at ", true, alGerman}, {"en_GB", true, alEnglish},  {"\tfr\n", true, alFrench},
      {"It", true, alItalian},     {"es-419", true, alSpanish}, {"pt_BR", false, alEnglish},
      {"", false, alEnglish},      {"e", false, alEnglish},     {"eng", false, alEnglish},
      {"-en", false, alEnglish},
  };
  for (const auto& c : cases) {
    TAppLanguage language = alEnglish;
    EXPECT_EQ(TLocalizer::TryParseLanguageCode(c.code, language), c.ok) << c.code;
    if (c.ok) {
      EXPECT_EQ(language, c.language) << c.code;
    }
  }
  // The first code wins if it is known, then the second, and English is the last resort.
  EXPECT_EQ(TLocalizer::ResolveInitialLanguage("de", "it_IT"), alGerman);
  EXPECT_EQ(TLocalizer::ResolveInitialLanguage("xx", "it_IT"), alItalian);
  EXPECT_EQ(TLocalizer::ResolveInitialLanguage("", "pt_PT"), alEnglish);
}

}  // namespace
