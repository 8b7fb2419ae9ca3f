/*
 * Checks a saved list of folders: how paths are normalised, how the list becomes a tree, and how
 * it is stored and loaded. Add, Remove and Load change the list, and the tree from Roots follows
 * it; whether a folder exists is shown as it stood when last looked up, and Refresh brings that up
 * to date. The last folder has to be one of those listed. OnChange is counted in several tests
 * because callers are to hear of real changes and not of calls that alter nothing.
 */
#include "photodata/FolderIndex.h"

#include <gtest/gtest.h>

#include <QDir>

#include "tests/support/TempFolder.h"

namespace {

// "name(child, child)" for each root, in order, with "!" after folders that do not exist.
QString TreeText(const std::vector<std::unique_ptr<TFolderNode>>& nodes) {
  QStringList parts;
  for (const auto& node : nodes) {
    QString text = node->Name() + (node->Available() ? "" : "!");
    // Children are written by the same function, so nested parentheses mirror the depth of the
    // tree.
    if (!node->Children().empty()) text += "(" + TreeText(node->Children()) + ")";
    parts.append(text);
  }
  return parts.join(", ");
}

// Relative paths are resolved against the current directory. Empty or blank paths, an embedded NUL
// and a path of 5000 characters are refused with an exception.
TEST(FolderIndexPaths, NormalizePathMakesAbsoluteCleanPaths) {
  const QString cwd = QDir::currentPath();
  EXPECT_EQ(TFolderIndex::NormalizePath("/photos/"), "/photos");
  EXPECT_EQ(TFolderIndex::NormalizePath("/photos/./2024/../2025//"), "/photos/2025");
  EXPECT_EQ(TFolderIndex::NormalizePath("/"), "/");
  EXPECT_EQ(TFolderIndex::NormalizePath("sub/dir"), cwd + "/sub/dir");
  for (const QString& bad :
       {QString(), QString(" \t"), QString("/a") + QChar(0) + "b", "/" + QString(5000, 'x')})
    EXPECT_THROW(TFolderIndex::NormalizePath(bad), EInOutError);
}

// "/d/AB" begins with the text "/d/A" but is a sibling, so a plain prefix test is not enough. The
// root needs care because it already ends in a slash, and a path is not its own ancestor.
TEST(FolderIndexPaths, IsAncestorNeedsAWholeComponent) {
  EXPECT_TRUE(TFolderIndex::IsAncestor("/d/A", "/d/A/B/C"));
  EXPECT_TRUE(TFolderIndex::IsAncestor("/", "/d"));
  EXPECT_FALSE(TFolderIndex::IsAncestor("/d/A", "/d/AB"));
  EXPECT_FALSE(TFolderIndex::IsAncestor("/d/A", "/d/A"));
  EXPECT_FALSE(TFolderIndex::IsAncestor("/d/A", "/d/a/b"));  // paths are compared exactly
}

TEST(FolderIndex, AddKeepsOneEntryPerPathAndFiresOnlyOnChange) {
  // Nothing is loaded or saved here, so the index file need not exist.
  TFolderIndex index("/none/c.json");
  int changes = 0;
  index.OnChange = [&](TFolderIndex&) { ++changes; };
  EXPECT_EQ(index.Add("/d/Photos/"), "/d/Photos");
  // Normalises to the path already listed, so the call returns that path without a second entry or
  // event.
  EXPECT_EQ(index.Add("/d/Photos/x/.."), "/d/Photos");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(index.Add("/d/photos"), "/d/photos");  // another folder on a case-sensitive system
  EXPECT_EQ(index.Folders(), QStringList({"/d/Photos", "/d/photos"}));
  EXPECT_EQ(changes, 2);
  try {
    index.Add(" \r\n");
    FAIL() << "no exception";
  } catch (const EFolderIndexError& error) {
    EXPECT_EQ(error.Message(), "Empty folder path");
  }
  EXPECT_EQ(changes, 2);
}

TEST(FolderIndex, TreeHangsFoldersUnderTheNearestListedAncestor) {
  TTempFolder dir;
  const QString root = dir.Path();
  QDir(root).mkpath("A/B/C");
  QDir(root).mkpath("AB");
  TFolderIndex index("/none/c.json");
  // Added out of order on purpose. A/B is not listed, so C hangs directly under A, and D carries
  // "!" because it was not created. Siblings sort without regard to case: a2 comes before AB,
  // where a case-sensitive order would put it after.
  for (const char* folder : {"A/B/C", "zz", "A", "AB", "a2", "A/B/C/D"})
    index.Add(root + "/" + folder);
  ASSERT_EQ(index.Roots().size(), 4u);
  EXPECT_EQ(TreeText(index.Roots()), "A(C(D!)), a2!, AB, zz!");
  const TFolderNode& c = *index.Roots()[0]->Children()[0];
  EXPECT_EQ(c.Path(), root + "/A/B/C");
  EXPECT_EQ(c.Parent(), index.Roots()[0].get());

  QDir(root).mkpath("zz");
  index.Refresh();
  EXPECT_EQ(TreeText(index.Roots()), "A(C(D!)), a2!, AB, zz");
  // Removing a folder keeps the listed ones below it: C moves up to the roots with its own child
  // and is sorted in among them.
  index.Remove(root + "/A");
  EXPECT_EQ(TreeText(index.Roots()), "a2!, AB, C(D!), zz");

  TFolderIndex top("/none/c.json");
  top.Add("/");
  top.Add("/srv");
  // There is no "!" after srv, so the test needs a /srv folder on the machine that runs it.
  EXPECT_EQ(TreeText(top.Roots()), "/(srv)");
}

TEST(FolderIndex, LastFolderIsOneOfTheListAndFollowsRemoval) {
  TFolderIndex index("/none/c.json");
  int changes = 0;
  index.Add("/p/a");
  index.Add("/p/b");
  index.OnChange = [&](TFolderIndex&) { ++changes; };
  index.SetLastFolder("/p/a/");
  EXPECT_EQ(index.LastFolder(), "/p/a");
  index.SetLastFolder("/p/unlisted");
  EXPECT_EQ(index.LastFolder(), "/p/a");
  EXPECT_FALSE(index.Remove("/p/c"));
  EXPECT_TRUE(index.Remove("/p/b"));
  EXPECT_EQ(index.LastFolder(), "/p/a");
  EXPECT_TRUE(index.Remove("/p/a"));
  EXPECT_EQ(index.LastFolder(), "");
  // The two successful removals account for both events; setting the last folder and removing an
  // unlisted path fire none.
  EXPECT_EQ(changes, 2);
}

TEST(FolderIndexFile, SaveWritesTheExactLayoutAndKeepsABackup) {
  TTempFolder dir;
  TFolderIndex index(dir.File("Trips.json"));
  // Saves an empty list first so that the second save has a file to turn into the ".bak" copy
  // checked below.
  index.Save();
  index.Add("/p/\u00e9t\u00e9");
  index.Add("/p/b");
  index.SetLastFolder("/p/b");
  index.Save();
  EXPECT_EQ(dir.Read("Trips.json"),
            "\xEF\xBB\xBF" + QString("{\r\n  \"version\": 1,\r\n  "
                                     "\"lastFolder\": \"/p/b\",\r\n  \"folders\": [\r\n    "
                                     "\"/p/\u00e9t\u00e9\",\r\n    \"/p/b\"\r\n  ]\r\n}")
                                 .toUtf8());
  EXPECT_TRUE(dir.Read("Trips.json.bak").contains("\"folders\": []"));
  EXPECT_EQ(index.Name(), "Trips");

  TFolderIndex again(dir.File("Trips.json"));
  int changes = 0;
  again.OnChange = [&](TFolderIndex&) { ++changes; };
  again.Load();
  EXPECT_EQ(again.Folders(), index.Folders());
  EXPECT_EQ(again.LastFolder(), "/p/b");
  EXPECT_EQ(again.LoadError(), "");
  EXPECT_EQ(changes, 1);
  // The tree is sorted by name, whereas the saved list keeps the order in which folders were
  // added.
  EXPECT_EQ(TreeText(again.Roots()), "b!, \u00e9t\u00e9!");
}

TEST(FolderIndexFile, LoadSkipsWhatIsNotAFolderAndToleratesMissingMembers) {
  TTempFolder dir;
  // Numbers, null and blank strings are skipped, and "/p/a/" is a repeat once normalised.
  // "lastFolder" stands before "folders" in the text, yet "/q" is accepted, so it cannot be
  // checked until the list has been read.
  dir.Write(
      "a.json",
      R"({"version": "x", "lastFolder": "/q", "folders": [3, "", " ", "/p/a", "/p/a/", null, "/q"]})");
  dir.Write("b.json", R"({"version": 7})");
  TFolderIndex a(dir.File("a.json"));
  a.Load();
  EXPECT_EQ(a.Folders(), QStringList({"/p/a", "/q"}));
  EXPECT_EQ(a.LastFolder(), "/q");
  TFolderIndex b(dir.File("b.json"));
  b.Load();
  EXPECT_TRUE(b.Folders().isEmpty());
  EXPECT_EQ(b.LoadError(), "");
  TFolderIndex missing(dir.File("missing.json"));
  missing.Load();
  // A file that does not exist counts as an empty index, not as an error, and loading does not
  // create it.
  EXPECT_EQ(missing.LoadError(), "");
  EXPECT_FALSE(dir.Exists("missing.json"));
}

TEST(FolderIndexFile, UnreadableFileOpensEmptyWithACorruptCopy) {
  // The last text is valid JSON, but its second path contains a NUL. The whole load then fails,
  // and the good "/p/a" before it is not kept either.
  const struct {
    QByteArray bytes;
    const char* error;  // empty: any message
  } cases[] = {
      {"[\"/p/a\"]", "The index file is not a JSON object"},
      {"{\"folders\": [\"/p/a\"", ""},
      {QByteArray("{\"folders\": [\"/p/a\", \"/p/b\\u0000c\"]}"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.toStdString());
    TTempFolder dir;
    dir.Write("c.json", c.bytes);
    TFolderIndex index(dir.File("c.json"));
    int changes = 0;
    index.OnChange = [&](TFolderIndex&) { ++changes; };
    index.Load();
    EXPECT_TRUE(index.Folders().isEmpty());
    EXPECT_TRUE(index.Roots().empty());
    EXPECT_FALSE(index.LoadError().isEmpty());
    if (*c.error) {
      EXPECT_EQ(index.LoadError(), c.error);
    }
    EXPECT_EQ(dir.Read("c.json.bad"), c.bytes);
    EXPECT_EQ(dir.Read("c.json"), c.bytes);  // left as it is until the catalogue changes
    // A failed load still fires one event, so listeners learn that the index is now empty.
    EXPECT_EQ(changes, 1);
  }
}

}  // namespace
