/*
 * Checks preset import in two halves: ReadPresetFile turns a chosen file or archive into
 * collections, presets and reasons for what it could not read, and StorePresetImport files such a
 * result in the preset store. Reading tests build their input in a temporary folder, often as
 * archives made in memory, and compare names and reasons. Storing tests use results made by hand,
 * so they do not depend on a parser. The fixture points TMPDIR at a folder of its own and finds it
 * empty again after each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include "core/FileUtils.h"
#include "presets/PresetImport.h"
#include "tests/presets/ImportTestKit.h"
#include "tests/presets/ZipTestKit.h"
#include "tests/support/TempFolder.h"

namespace {

QByteArray Xmp(const char* extra = "") {
  return QByteArray(
             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description rdf:about=\"\" "
             "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
             "crs:Exposure2012=\"+0.50\"/>") +
         extra + "</rdf:RDF></x:xmpmeta>";
}
QByteArray Fixture(const char* name) {
  return FixtureText(name).toUtf8();
}
// An ON1 file of one preset, in the named category when one is given.
QByteArray Onp(const char* category = nullptr) {
  // The preset's settings are a property list carried as base64 text inside the JSON, so the
  // fixture can be pasted into the string without escaping.
  const QByteArray data = Fixture("on1-toning.plist").toBase64();
  return (category ? QByteArray("{\"categories\":{\"c\":{\"name\":\"") + category + "\"}},"
                   : QByteArray("{")) +
         "\"settings\":{\"a\":{\"metadata\":{\"name\":\"Soft Tone\"},\"data\":\"" + data + "\"}}}";
}

// Collection name and preset names of a result, in order.
using TShape = std::vector<std::pair<QString, QStringList>>;
TShape Shape(const TImportResult& result) {
  // Reduces a result to names, so that one comparison covers which collections exist, their order
  // and what each holds. Collections with equal names would stay separate entries here.
  TShape shape;
  for (const TImportedCollection& collection : result.Collections) {
    QStringList names;
    for (const TImportedPreset& preset : collection.Presets)
      names << preset.Name;
    shape.emplace_back(collection.Name, names);
  }
  return shape;
}

// Every test walks with its own temporary folder, so a nested archive's folder left behind shows.
class TPresetImportTest : public TPresetsTest {
 protected:
  void SetUp() override {
    TPresetsTest::SetUp();
    fOldTmp = qgetenv("TMPDIR");
    // The folder must exist before TMPDIR names it, or temporary folders could not be created in
    // it.
    QDir().mkpath(Tmp());
    qputenv("TMPDIR", Tmp().toUtf8());
  }
  void TearDown() override {
    // Looks before the old TMPDIR is put back and counts hidden entries too, so a leftover fails
    // the very test that caused it.
    EXPECT_EQ(QDir(Tmp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList())
        << "a temporary folder was left behind";
    qputenv("TMPDIR", fOldTmp);
    TPresetsTest::TearDown();
  }
  QString Tmp() const { return fFolder.File(QStringLiteral("tmp")); }
  QString Zip(const QString& name, const TZipEntries& entries) const {
    const QString path = fFolder.File(name);
    WriteZip(path, entries);
    return path;
  }
  QString File(const QString& name, const QByteArray& bytes) const {
    fFolder.Write(name, bytes);
    return fFolder.File(name);
  }
  // Everything under the temporary folder's parent, to see that no entry wrote outside.
  QStringList Around() const {
    // Lists one level only, which is where an entry such as ../Up.zip would land if it were
    // unpacked relative to the temporary folder.
    return QDir(fFolder.Path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }

  TTempFolder fFolder;
  QByteArray fOldTmp;
};

TEST(PresetImportNames, CleanName) {
  // Underscores become spaces, and my_film-presets then keeps its hyphen; warm-tones has no
  // underscore, so there the hyphen becomes the space. Runs of spaces shrink to one and the ends
  // are trimmed. A name with nothing left, such as ___, falls back to Imported, so a collection is
  // not left without a name.
  const std::vector<std::pair<QString, QString>> cases = {{"my_film-presets", "my film-presets"},
                                                          {"warm-tones", "warm tones"},
                                                          {"___", "Imported"},
                                                          {"  a   b  ", "a b"},
                                                          {"", "Imported"},
                                                          {"Film_Look_2", "Film Look 2"}};
  for (const auto& [name, clean] : cases)
    EXPECT_EQ(CleanName(name), clean) << name.toStdString();
}

TEST_F(TPresetImportTest, ChosenFilesByKind) {
  QByteArray big = Xmp();
  // The padding alone fills the limit of 2000 set below, so the text is over it by the length of
  // the preset itself. The other cases are read under the same limit and have to fit.
  big.append(QByteArray(2000, ' '));
  TImportLimits limits;
  limits.MaxText = 2000;
  struct TCase {
    QString File;
    QByteArray Bytes;
    TShape Shape;
    QStringList Unreadable;
  };
  // A lone file goes to Imported and its preset keeps the underscore of Warm_Look, as CleanName is
  // for collections. The wording of reasons differs too: a failed XMP, template or style is named
  // without its extension, while an ON1 file, an unknown kind or a file over the limit is named in
  // full.
  const std::vector<TCase> cases = {
      {"Warm_Look.xmp", Xmp(), {{"Imported", {"Warm_Look"}}}, {}},
      {"Punchy.lrtemplate", Fixture("template-lf.lrtemplate"), {{"Imported", {"Punchy"}}}, {}},
      {"photo.jpg", "JFIF", {}, {"photo.jpg: a kind of file that is not known"}},
      {"Big.xmp", big, {}, {"Big.xmp: too big"}},
      {"Wrong.xmp", "<x/>", {}, {"Wrong: not a Camera Raw preset"}},
      {"Wrong.lrtemplate", "s = {}", {}, {"Wrong: not a Lightroom template"}},
      {"Wrong.costyle", "<x/>", {}, {"Wrong: not a Capture One style"}},
      {"Wrong.onp", "{}", {}, {"Wrong.onp: not an ON1 preset"}},
      {"Bad.zip", "PK not really", {}, {}},
  };
  for (const TCase& c : cases) {
    const TImportResult result = ReadPresetFile(File(c.File, c.Bytes), limits);
    EXPECT_EQ(result.Source, fFolder.File(c.File));
    EXPECT_EQ(Shape(result), c.Shape) << c.File.toStdString();
    // The rest of this reason is not fixed by the test, so only the file name in front is
    // compared; the table's empty list is not used for this case.
    if (c.File == u"Bad.zip") {
      ASSERT_EQ(result.Unreadable.size(), 1);
      EXPECT_TRUE(result.Unreadable[0].startsWith(u"Bad.zip: "))
          << result.Unreadable[0].toStdString();
    } else {
      EXPECT_EQ(result.Unreadable, c.Unreadable) << c.File.toStdString();
    }
  }
  // A file that is not there is reported like an unreadable one: the caller gets a result with a
  // reason, not an exception.
  const TImportResult missing = ReadPresetFile(fFolder.File(QStringLiteral("none.xmp")));
  ASSERT_EQ(missing.Unreadable.size(), 1);
  EXPECT_TRUE(missing.Unreadable[0].startsWith(u"none.xmp: "));
}

TEST_F(TPresetImportTest, ArchiveWalkSkipsClutterAndTwins) {
  // Twins are matched within one folder and without regard to case, so Warm/LOOK.XMP hides
  // Warm/look.lrtemplate while Cold/Look.lrtemplate stays. Clutter, names that climb out or start
  // at a root or drive, and unknown kinds such as picture.jpg are passed over without a reason;
  // the same picture chosen by itself would get one.
  const QString path =
      Zip(QStringLiteral("my_film-presets.zip"),
          {{"Look.xmp", Xmp()},
           {"Look.lrtemplate", Fixture("template-lf.lrtemplate")},  // its XMP twin wins
           {"Warm/LOOK.XMP", Xmp()},
           {"Warm/look.lrtemplate", Fixture("template-lf.lrtemplate")},
           {"Cold/Look.lrtemplate", Fixture("template-lf.lrtemplate")},  // no twin here
           {"__MACOSX/Look.xmp", Xmp()},
           {"Warm/__MACOSX/x.xmp", Xmp()},
           {"Warm/._Look.xmp", Xmp()},
           {"Nested/", ""},
           {".DS_Store", "x"},
           {"Warm/thumbs.db", "x"},
           {"../Up.xmp", Xmp()},
           {"/Root.xmp", Xmp()},
           {"\\Root.xmp", Xmp()},
           {"c:Drive.xmp", Xmp()},
           {"picture.jpg", "JFIF"},
           {"Broken.xmp", "<x/>"},
           {"Style.costyle", Fixture("style.costyle")},
           {"Set/Toning.onp", Onp("Land_scapes")},
           {"Set/Plain.onp", Onp()}});
  const TImportResult result = ReadPresetFile(path);
  ASSERT_FALSE(result.Collections.empty());
  EXPECT_EQ(result.Collections[0].Name, u"my film-presets");
  QStringList names;
  for (const TImportedPreset& preset : result.Collections[0].Presets)
    names << preset.Name;
  // Punchy is the name inside the template: its file in the archive is called Look.lrtemplate.
  EXPECT_EQ(names.mid(0, 3), (QStringList{"Look", "LOOK", "Punchy"}));
  // The three above, then one from Style.costyle and one from Set/Plain.onp, which names no
  // category.
  EXPECT_EQ(names.size(), 5) << names.join(u',').toStdString();
  EXPECT_EQ(result.Unreadable, QStringList{"Broken: not a Camera Raw preset"});
  // The ON1 file's presets go to its category, else to the archive's collection.
  ASSERT_EQ(result.Collections.size(), 2u);
  // A category name is cleaned like an archive name: Land_scapes loses its underscore.
  EXPECT_EQ(result.Collections[1].Name, u"Land scapes");
}

TEST_F(TPresetImportTest, NestedArchivesToTheFourthLevel) {
  // Level 4 holds a preset and one more archive, which is not opened.
  QByteArray inner = ZipBytes({{"Deep.xmp", Xmp()}, {"Level5.zip", ZipBytes({{"No.xmp", Xmp()}})}});
  // Wraps from the inside out. The first round puts the archive above into in/Level4.zip beside
  // Level3.xmp, and the last leaves Level1.xmp with in/Level2.zip, which is then written as
  // Level0.zip. The chosen file counts as the first level, so Level0, Level2, Level3 and Level4
  // are opened and Level5 would be the fifth.
  for (int level = 3; level >= 1; --level)
    inner = ZipBytes({{QStringLiteral("Level%1.xmp").arg(level), Xmp()},
                      {QStringLiteral("in/Level%1.zip").arg(level + 1), inner}});
  const TImportResult result = ReadPresetFile(File(QStringLiteral("Level0.zip"), inner));
  EXPECT_EQ(Shape(result), (TShape{{"Level0", {"Level1"}},
                                   {"Level2", {"Level2"}},
                                   {"Level3", {"Level3"}},
                                   {"Level4", {"Deep"}}}));
  EXPECT_EQ(result.Unreadable, QStringList{"Level5.zip: not opened"});
}

TEST_F(TPresetImportTest, NestedNamesWriteNowhereElse) {
  const QByteArray inner = ZipBytes({{"In.xmp", Xmp()}});
  // A backslash separates folders as a slash does, so sub\Win_Set.zip gives the collection Win
  // Set. The five names that climb out or start at a root or drive are skipped silently, though
  // the archive in them is readable; a damaged archive with a plain name gets a reason.
  const TImportResult result =
      ReadPresetFile(Zip(QStringLiteral("Outer.zip"), {{"sub\\Win_Set.zip", inner},
                                                       {"..\\Up.zip", inner},
                                                       {"a/../Up.zip", inner},
                                                       {"/tmp/Abs.zip", inner},
                                                       {"\\Abs.zip", inner},
                                                       {"c:Drive.zip", inner},
                                                       {"Damaged.zip", "PK\x03\x04 garbage"}}));
  EXPECT_EQ(Shape(result), (TShape{{"Win Set", {"In"}}}));
  ASSERT_EQ(result.Unreadable.size(), 1);
  EXPECT_TRUE(result.Unreadable[0].startsWith(u"Damaged.zip: "))
      << result.Unreadable[0].toStdString();
  // Only the chosen archive and the temporary folder are left beside each other, so no nested
  // archive was written next to them.
  EXPECT_EQ(Around(), (QStringList{"Outer.zip", "tmp"}));
}

TEST_F(TPresetImportTest, LyingSizesAndTheBudget) {
  TImportLimits limits;
  limits.MaxText = 1000;
  limits.MaxNested = 4000;
  // Records 10 bytes for 5000: the bound is counted while inflating, not taken from the record.
  QByteArray lying = ZipBytes({{"Huge.xmp", Xmp() + QByteArray(5000, ' ')}});
  // Only the recorded size changes. A reader that believed it would take 10 bytes as within the
  // limit of 1000 and go on.
  PatchRecordedSize(lying, 10);
  QByteArray noise(9000, 0);
  // Varied bytes keep the inner archive itself above MaxNested: 9000 equal bytes would deflate to
  // far less than 4000, and Big.zip would then be within its limit. The cast keeps the low byte of
  // each value.
  for (int i = 0; i < noise.size(); ++i)
    noise[i] = char((i * 7919) % 251 ^ (i >> 3));
  QByteArray lyingNest = ZipBytes({{"Big.zip", ZipBytes({{"x.bin", noise}})}});
  PatchRecordedSize(lyingNest, 10);
  EXPECT_EQ(ReadPresetFile(File(QStringLiteral("l.zip"), lying), limits).Unreadable,
            QStringList{"Huge.xmp: too big"});
  EXPECT_EQ(ReadPresetFile(File(QStringLiteral("n.zip"), lyingNest), limits).Unreadable,
            QStringList{"Big.zip: not opened"});

  // Three texts of about 300 bytes under a budget of 700: the third no longer fits; a nested
  // archive past the budget is not opened.
  limits.Budget = 700;
  // Pads each text to exactly 300 bytes, which works while Xmp() is shorter than that. A and B use
  // 600 of the 700 and C would make it 900. As 300 is well under MaxText, it is the budget that
  // refuses C, although the reason reads the same.
  const QByteArray text = Xmp() + QByteArray(300 - Xmp().size(), ' ');
  const TImportResult result =
      ReadPresetFile(Zip(QStringLiteral("b.zip"), {{"A.xmp", text},
                                                   {"B.xmp", text},
                                                   {"C.xmp", text},
                                                   {"D.zip", ZipBytes({{"E.xmp", text}})}}),
                     limits);
  EXPECT_EQ(Shape(result), (TShape{{"b", {"A", "B"}}}));
  EXPECT_EQ(result.Unreadable, (QStringList{"C.xmp: too big", "D.zip: not opened"}));
}

TEST_F(TPresetImportTest, PresetLimitStopsTheWalkSilently) {
  TImportLimits limits;
  limits.MaxPresets = 3;
  TZipEntries entries;
  for (int i = 0; i < 5; ++i)
    entries.push_back({QStringLiteral("P%1.xmp").arg(i), Xmp()});
  entries.push_back({"Broken.xmp", "<x/>"});  // past the limit: no reason either
  const TImportResult result = ReadPresetFile(Zip(QStringLiteral("many.zip"), entries), limits);
  EXPECT_EQ(Shape(result), (TShape{{"many", {"P0", "P1", "P2"}}}));
  // P3 and P4 leave no reason either, so a list cut off at the limit cannot be told from a
  // complete one by its reasons.
  EXPECT_TRUE(result.Unreadable.isEmpty());
}

TEST_F(TPresetImportTest, PackagesNameTheirCollections) {
  const QByteArray style = Fixture("style.costyle");
  // A style's folder names its collection, and a style at the top goes to the cleaned name of the
  // pack. A package takes only its own kind, so Other.xmp is left out without a reason, as C.xmp
  // is below.
  const TImportResult pack = ReadPresetFile(
      Zip(QStringLiteral("Studio_Pack.costylepack"), {{"Portrait/Soft.costyle", style},
                                                      {"Loose.costyle", style},
                                                      {"Bad.costyle", "<x/>"},
                                                      {"Other.xmp", Xmp()}}));
  ASSERT_EQ(pack.Collections.size(), 2u);
  EXPECT_EQ(pack.Collections[0].Name, u"Portrait");
  EXPECT_EQ(pack.Collections[1].Name, u"Studio Pack");
  // Inside a package the reason keeps the extension, and for x/B.onp below the folder as well,
  // unlike the reason for a lone style.
  EXPECT_EQ(pack.Unreadable, QStringList{"Bad.costyle: not a Capture One style"});

  const TImportResult on1 = ReadPresetFile(
      Zip(QStringLiteral("Set.onpreset"), {{"A.onp", Onp()}, {"x/B.onp", "{}"}, {"C.xmp", Xmp()}}));
  EXPECT_EQ(Shape(on1), (TShape{{"Set", {"Soft Tone"}}}));
  EXPECT_EQ(on1.Unreadable, QStringList{"x/B.onp: not an ON1 preset"});
}

// A result made by hand: presets named after their collection and position, some unusable.
TImportResult Made(const QString& source, const std::vector<std::pair<QString, int>>& collections,
                   int unusable = 0) {
  TImportResult result;
  result.Source = source;
  for (const auto& [name, count] : collections) {
    TImportedCollection collection{name, {}};
    for (int i = 0; i < count; ++i) {
      TImportedPreset preset;
      preset.Name = name + QString::number(i);
      // The first ones of every collection are the unusable ones: Film with a count of 2 and
      // unusable 1 gives Film0 skipped and Film1 usable.
      preset.Skipped = i < unusable;
      preset.Snapshot.Groups = TEditGroups().With(TEditGroup(0));
      collection.Presets.push_back(preset);
    }
    result.Collections.push_back(collection);
  }
  return result;
}

QStringList Stored() {
  QStringList names;
  for (const TPreset& preset : LoadPresets(pcImported))
    names << preset.Collection + u'/' + preset.Name + u'<' + preset.Source;
  // Sorted so that the tests do not depend on the order of the store. The sort is case-sensitive,
  // which puts film after Film and Imported.
  names.sort();
  return names;
}

// The result stored as an import command of its own.
qint32 StorePresetImport(TImportResult result, qint32& skipped) {
  // A new record for each call lets every call clear what an earlier one stored from the same
  // source. The result is taken by value, so reasons added while storing are lost here; a test
  // that needs them calls the form with three arguments.
  TClearedSources cleared;
  return StorePresetImport(result, skipped, cleared);
}

TEST_F(TPresetImportTest, StoreReplacesOnlyTheSameSource) {
  qint32 skipped = -1;
  // Two lone templates chosen together both land in Imported.
  EXPECT_EQ(StorePresetImport(Made("/a/A.lrtemplate", {{"Imported", 1}}), skipped), 1);
  // Both presets are called Imported0 in the same collection, and only their sources differ: B
  // must not replace A.
  EXPECT_EQ(StorePresetImport(Made("/a/B.lrtemplate", {{"Imported", 1}}), skipped), 1);
  EXPECT_EQ(skipped, 0);
  // The same archive twice leaves one set of each of its collections.
  for (int round = 0; round < 2; ++round)
    EXPECT_EQ(StorePresetImport(Made("/x/Set.zip", {{"Film", 2}, {"film", 1}}), skipped), 3);
  // Film and film stay two collections, and the second round has replaced the first: three presets
  // from Set.zip, not six.
  EXPECT_EQ(Stored(), (QStringList{"Film/Film0<Set.zip", "Film/Film1<Set.zip",
                                   "Imported/Imported0<A.lrtemplate",
                                   "Imported/Imported0<B.lrtemplate", "film/film0<Set.zip"}));
  // A collection with nothing usable leaves the older import alone and counts all as skipped;
  // one with some usable counts its unusable ones.
  EXPECT_EQ(StorePresetImport(Made("/x/Set.zip", {{"Film", 2}}, 2), skipped), 0);
  // With both presets unusable nothing is cleared, so the two older ones in Film survive and the
  // total stays at 5.
  EXPECT_EQ(skipped, 2);
  EXPECT_EQ(Stored().size(), 5);
  EXPECT_EQ(StorePresetImport(Made("/y/Set.zip", {{"Imported", 3}}, 1), skipped), 2);
  EXPECT_EQ(skipped, 1);
  // A.lrtemplate and B.lrtemplate keep one preset each and Set.zip adds two of its three, which
  // makes 4.
  EXPECT_EQ(Stored().filter(u"Imported/").size(), 4);
}

// A collection folder that is a link is refused with a reason, and nothing is written or deleted
// where it leads; the other collections of the file are stored.
TEST_F(TPresetImportTest, StoreRefusesACollectionFolderThatIsALink) {
  TTempFolder elsewhere;
  TPreset earlier;  // what an import of the same file would clear
  earlier.Category = pcImported;
  earlier.Name = "Film0";
  earlier.Source = "Set.zip";
  const QByteArray earlierText = PresetToText(earlier).toUtf8();
  elsewhere.Write("Film0.kvpreset", earlierText);
  // The category folder must exist first, since the link is created inside it.
  QDir().mkpath(PresetCategoryPath(pcImported));
  ASSERT_TRUE(QFile::link(elsewhere.Path(), QDir(PresetCategoryPath(pcImported)).filePath("Film")));
  TImportResult result = Made("/x/Set.zip", {{"Film", 2}, {"Warm", 1}});
  TClearedSources cleared;
  qint32 skipped = -1;
  EXPECT_EQ(StorePresetImport(result, skipped, cleared), 1);
  // The two presets of the refused collection count neither as stored nor as skipped. They show
  // only in the reason, which is added to the caller's result.
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(result.Unreadable, QStringList{"Film: the collection folder is a symbolic link"});
  EXPECT_EQ(QDir(elsewhere.Path()).entryList(QDir::Files), QStringList{"Film0.kvpreset"});
  EXPECT_EQ(elsewhere.Read("Film0.kvpreset"), earlierText);
  // Film0 behind the link is not listed either, so loading does not follow the link any more than
  // storing does.
  EXPECT_EQ(Stored(), QStringList{"Warm/Warm0<Set.zip"});
}

}  // namespace
