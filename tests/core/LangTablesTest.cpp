/*
 * Checks the five language tables built into the program as resources against each other and
 * against the C++ sources. The fixture loads each table once, as raw bytes and as parsed JSON, and
 * the tests share both. English is the reference: the other tables must have its keys in its order
 * and its format directives. The last test reads the source tree from disk, so it needs the
 * sources in place when it runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Json.h"

namespace {

const char* const LangCodes[] = {"en", "it", "fr", "es", "de"};
// Must be changed along with the tables whenever a key is added or removed.
constexpr int KeyCount = 675;

// A resource that cannot be opened gives empty bytes, which ParseJson then rejects while the suite
// is being set up.
QByteArray ReadResource(const char* code) {
  QFile file(QStringLiteral(":/lang/Lang_%1.json").arg(QLatin1String(code)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Keeps the table's own order, so comparing two results compares order as well as content.
std::vector<std::string> KeysOf(const TJson& table) {
  std::vector<std::string> keys;
  for (auto it = table.begin(); it != table.end(); ++it)
    keys.push_back(it.key());
  return keys;
}

// The directives a text is formatted with: the plain ones ("%s", "%d") in order, the indexed
// ones ("%0:s", "%1:d") as a sorted list, since a translation may place them in another order.
// "%%" and a "%" that starts no directive ("100%") do not count.
std::string DirectiveSignature(const QString& text) {
  // "%%" is the first alternative, so in "%%s" both signs are consumed together and the "s" is
  // left as plain text. Groups 1 and 2 hold the index and letter of an indexed directive, group 3
  // the letter of a plain one.
  static const QRegularExpression directive(QStringLiteral("%(?:%|(\\d+):([sd])|([sd]))"));
  std::string plain;
  // A multiset sorts the indexed directives but keeps repeats, so using "%0:s" twice differs from
  // using it once.
  std::multiset<std::string> indexed;
  for (auto it = directive.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0) == QLatin1String("%%")) continue;
    if (m.hasCaptured(1))
      indexed.insert((m.captured(1) + m.captured(2)).toStdString());
    else
      plain += m.captured(3).toStdString();
  }
  // The bar separates the two kinds: "%1:d in %0:s" gives "|0s,1d,", and "%s: %d" gives "sd|".
  std::string result = plain + "|";
  for (const auto& d : indexed)
    result += d + ",";
  return result;
}

class LangTables : public testing::Test {
 protected:
  // Runs once before the first test of the suite; the tests only read what it loads.
  static void SetUpTestSuite() {
    for (const char* code : LangCodes) {
      const QByteArray bytes = ReadResource(code);
      fBytes[code] = bytes;
      fTables[code] = ParseJson(std::string_view(bytes.constData(), bytes.size()));
    }
  }
  static const TJson& English() { return fTables["en"]; }

  static inline std::map<std::string, QByteArray> fBytes;
  static inline std::map<std::string, TJson> fTables;
};

TEST_F(LangTables, ExactLayoutWithoutByteOrderMark) {
  for (const char* code : LangCodes) {
    const QByteArray& bytes = fBytes[code];
    ASSERT_FALSE(bytes.isEmpty()) << code;
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << code;
    EXPECT_FALSE(bytes.contains('\r')) << code;
    // Decoding replaces invalid sequences with U+FFFD, so the bytes come back changed unless they
    // were valid UTF-8.
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << code << ": not valid UTF-8";
    // Writing the parsed table again must give the same bytes. This catches wrong indentation,
    // needless escapes, a final line break and repeated keys, which the parser would have merged.
    EXPECT_EQ(JsonToUtf8(fTables[code], JsonIndentedLf), bytes.toStdString()) << code;
  }
}

TEST_F(LangTables, SameKeysInSameOrderWithStringValues) {
  // A key has at least two parts joined by dots, each beginning with a lower-case letter and
  // holding only ASCII letters and digits.
  static const QRegularExpression keyForm(
      QStringLiteral("^[a-z][a-zA-Z0-9]*(\\.[a-z][a-zA-Z0-9]*)+$"));
  const std::vector<std::string> keys = KeysOf(English());
  EXPECT_EQ(static_cast<int>(keys.size()), KeyCount);
  for (const auto& key : keys)
    EXPECT_TRUE(keyForm.match(QString::fromStdString(key)).hasMatch()) << key;
  for (const char* code : LangCodes) {
    const TJson& table = fTables[code];
    ASSERT_TRUE(table.is_object()) << code;
    EXPECT_EQ(KeysOf(table), keys) << code;
    for (auto it = table.begin(); it != table.end(); ++it) {
      ASSERT_TRUE(it.value().is_string()) << code << " " << it.key();
      EXPECT_FALSE(it.value().get<std::string>().empty()) << code << " " << it.key();
    }
  }
}

TEST_F(LangTables, PluralPairsAreComplete) {
  std::set<std::string> keys;
  for (const auto& key : KeysOf(English()))
    keys.insert(key);
  int pairs = 0;
  for (const auto& key : keys) {
    const QString k = QString::fromStdString(key);
    if (k.endsWith(QLatin1String(".one"))) {
      ++pairs;
      // Removes the four characters of ".one" and looks for the partner; the branch below removes
      // the six of ".other".
      EXPECT_TRUE(keys.count(k.chopped(4).toStdString() + ".other")) << key;
    } else if (k.endsWith(QLatin1String(".other"))) {
      EXPECT_TRUE(keys.count(k.chopped(6).toStdString() + ".one")) << key;
    }
  }
  // Without this, a table that had lost all its plural keys would pass.
  EXPECT_GT(pairs, 0);
}

TEST_F(LangTables, EveryTranslationKeepsTheEnglishDirectives) {
  // Cases of the signature itself: a stray "%" is no directive, indexed ones may move.
  EXPECT_EQ(DirectiveSignature(QStringLiteral("View at 100%")), "|");
  EXPECT_EQ(DirectiveSignature(QStringLiteral("Size (% of the short side) %%")), "|");
  EXPECT_EQ(DirectiveSignature(QStringLiteral("%s: %d presets")), "sd|");
  EXPECT_EQ(DirectiveSignature(QStringLiteral("%1:d in %0:s")),
            DirectiveSignature(QStringLiteral("%0:s  –  %1:d")));
  // Plain directives take their arguments in sequence, so their order does count.
  EXPECT_NE(DirectiveSignature(QStringLiteral("%d %s")),
            DirectiveSignature(QStringLiteral("%s %d")));

  for (const char* code : LangCodes) {
    const TJson& table = fTables[code];
    for (auto it = English().begin(); it != English().end(); ++it) {
      // Missing keys and values that are not strings are reported by the test of keys and values,
      // so they are passed over here.
      if (!table.contains(it.key()) || !table[it.key()].is_string()) continue;
      EXPECT_EQ(DirectiveSignature(JsonQString(table[it.key()])),
                DirectiveSignature(JsonQString(it.value())))
          << code << " " << it.key();
    }
  }
}

// Every language key written as a literal in the program's sources (tables of keys and calls of the
// look-up alike) must exist in English. File names such as "export.json" look like keys and are
// left out by their extension.
TEST_F(LangTables, EveryKeyInTheSourcesExistsInEnglish) {
  // Two levels up from this source file's folder is the project root; the check that follows stops
  // the test if the path does not lead there.
  const QDir root(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../.."));
  ASSERT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("core/lang/Lang_en.json"))))
      << root.path().toStdString();

  // Holds the first part of every English key. A literal whose first part is not among them is
  // taken for something other than a language key.
  QSet<QString> areas;
  for (const auto& key : KeysOf(English()))
    areas.insert(QString::fromStdString(key).section(QLatin1Char('.'), 0, 0));
  // Compared with the last part of a literal, so a real key ending in one of these words would go
  // unchecked.
  static const QSet<QString> fileExtensions = {
      "json", "db",  "bak", "bad",  "tmp",        "dop",      "xmp", "kvpreset", "jpg",
      "jpeg", "png", "tif", "tiff", "gif",        "webp",     "nef", "raf",      "zip",
      "txt",  "so",  "dll", "exe",  "lrtemplate", "onpreset", "onp", "costyle",  "costylepack",
      "qrc",  "log", "ini", "html", "md",         "h",        "cpp"};
  static const QRegularExpression literal(
      QStringLiteral("\"([a-z][a-zA-Z0-9]*(?:\\.[a-z][a-zA-Z0-9]*)+)\""));

  int scanned = 0;
  // Only subfolders are scanned, not sources lying directly in the root. Tests are skipped below
  // because they use made-up keys, and build and hidden folders because they hold no sources of
  // the program.
  const QStringList folders = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& folder : folders) {
    if (folder == QLatin1String("tests") || folder.startsWith(QLatin1String("build")) ||
        folder.startsWith('.'))
      continue;
    QDirIterator files(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
      const QString source = QString::fromUtf8(file.readAll());
      ++scanned;
      for (auto it = literal.globalMatch(source); it.hasNext();) {
        const QString key = it.next().captured(1);
        if (!areas.contains(key.section(QLatin1Char('.'), 0, 0))) continue;
        if (fileExtensions.contains(key.section(QLatin1Char('.'), -1))) continue;
        const std::string k = key.toStdString();
        // Plural look-ups name the stem alone, so a literal without an entry of its own passes if
        // both its ".one" and ".other" forms exist.
        EXPECT_TRUE(English().contains(k) ||
                    (English().contains(k + ".one") && English().contains(k + ".other")))
            << k << " in " << file.fileName().toStdString();
      }
    }
  }
  // A scan that found no files would otherwise pass without checking anything.
  EXPECT_GT(scanned, 0);
}

}  // namespace
