/*
 * Checks the catalogue manager on temporary folders, where a catalogue is a JSON file with an
 * optional backup and an index database beside it. The manager works from a list of names that
 * Refresh reads from the folder and that creating, renaming and deleting keep up to date. Name
 * checks use that list, so a file that appears later is noticed only when a file operation meets
 * it. The tests compare whole folder listings, which also exposes files left over or wrongly
 * removed.
 */
#include "photodata/CatalogManager.h"

#include <gtest/gtest.h>

#include <QDir>

#include "core/FileUtils.h"
#include "photodata/CatalogDb.h"
#include "tests/support/TempFolder.h"

namespace {

QStringList FilesIn(const TTempFolder& dir) {
  // Hidden files are included, so leftovers with a leading dot show up too; subfolders are not
  // listed.
  return QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(CatalogManager, ValidateNameTable) {
  const struct {
    QString name;
    TCatalogNameError expected;
  } cases[] = {
      {"  Trips 2024  ", cneNone},
      {"\t\r\n", cneEmpty},
      {QString(100, 'a'), cneNone},
      {QString(101, 'a'), cneTooLong},
      {" " + QString(100, 'a') + " ", cneNone},
      {"a/b", cneInvalidChars},
      {"a\\b", cneInvalidChars},
      {"a:b", cneInvalidChars},
      {"a*b", cneInvalidChars},
      {"a?b", cneInvalidChars},
      {"a\"b", cneInvalidChars},
      {"a<b>", cneInvalidChars},
      {"a|b", cneInvalidChars},
      {QString("a") + QChar(0x1F) + "b", cneInvalidChars},
      {"trip.", cneInvalidChars},
      {"..", cneInvalidChars},
      {"lpt1", cneReserved},
      {" Con ", cneReserved},
      {"LPT10", cneNone},
      {"con.x", cneNone},
      {"COM10", cneNone},
      {"\u00c9t\u00e9", cneNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TCatalogManager::ValidateName(c.name), c.expected) << c.name.toStdString();
}

TEST(CatalogManager, DefaultFolderIsInTheDataFolder) {
  EXPECT_EQ(TCatalogManager::DefaultFolder(), KelvoDataFolder() + "/catalogs");
}

TEST(CatalogManager, RefreshListsReadableCataloguesInNameOrder) {
  TTempFolder dir;
  dir.Write("b.json", "{}");
  dir.Write("A.JSON", "{\"folders\": []}");
  dir.Write("c.json", "[]");
  dir.Write("d.json", "{");
  dir.Write("e.txt", "{}");
  dir.Write(".hidden.json", "{}");
  QDir(dir.Path()).mkdir("f.json");
  TCatalogManager manager(dir.Path());
  EXPECT_TRUE(manager.Names().isEmpty());
  manager.Refresh();
  // The extension matches in any letter case, and the names are ordered without regard to case, so
  // "A" comes before "b".
  EXPECT_EQ(manager.Names(), QStringList({".hidden", "A", "b"}));
  // These are c.json, an array, and d.json, which is cut short. The text file and the folder
  // f.json do not count.
  EXPECT_EQ(manager.Unreadable(), 2);
  EXPECT_EQ(FilesIn(dir).size(), 6);  // unreadable files are left alone

  TCatalogManager missing(dir.File("none"));
  missing.Refresh();
  EXPECT_TRUE(missing.Names().isEmpty());
  EXPECT_EQ(missing.Unreadable(), 0);
}

TEST(CatalogManager, CreateCheckAndExistsFoldCase) {
  TTempFolder dir;
  TCatalogManager manager(dir.File("catalogs"));
  // The catalogs folder does not exist yet and is made on the way.
  EXPECT_EQ(manager.CreateCatalog("  Trips 2024 "), "Trips 2024");
  // The exact bytes are fixed: a UTF-8 byte order mark, CRLF line ends, two-space indents and no
  // line end after the last brace.
  EXPECT_EQ(
      dir.Read("catalogs/Trips 2024.json"),
      "\xEF\xBB\xBF{\r\n  \"version\": 1,\r\n  \"lastFolder\": \"\",\r\n  \"folders\": []\r\n}");
  EXPECT_EQ(manager.Names(), QStringList("Trips 2024"));
  EXPECT_TRUE(manager.Exists(" TRIPS 2024"));
  EXPECT_EQ(manager.CheckName("trips 2024"), cneExists);
  // The second argument is the name the catalogue has now, which does not count as a clash, so its
  // letter case can be changed. With another name there, the clash stands.
  EXPECT_EQ(manager.CheckName("trips 2024", "Trips 2024"), cneNone);
  EXPECT_EQ(manager.CheckName("trips 2024", "Other"), cneExists);
  try {
    manager.CreateCatalog(" TRIPS 2024");
    FAIL() << "no exception";
  } catch (const ECatalogError& error) {
    EXPECT_EQ(error.Code(), cneExists);
    EXPECT_EQ(error.Message(), "Invalid catalog name \"TRIPS 2024\" (catalog.error.exists)");
  }
  EXPECT_THROW(manager.CreateCatalog("a/b"), ECatalogError);
  // Lists the parent folder only: nothing was written beside the catalogs folder.
  EXPECT_EQ(FilesIn(dir).size(), 0);
}

TEST(CatalogManager, CreateOverAnUnreadableFileKeepsItAsBackup) {
  TTempFolder dir;
  dir.Write("x.json", "not json");
  TCatalogManager manager(dir.Path());
  manager.Refresh();
  EXPECT_EQ(manager.Unreadable(), 1);
  // An unreadable file is not in the list of names, so "x" counts as free although x.json exists.
  manager.CreateCatalog("x");
  EXPECT_EQ(dir.Read("x.json.bak"), "not json");
  EXPECT_EQ(manager.Names(), QStringList("x"));
  // The count is up to date without another Refresh.
  EXPECT_EQ(manager.Unreadable(), 0);
}

TEST(CatalogManager, OpenLoadsTheDocumentEvenWhenUnreadable) {
  TTempFolder dir;
  dir.Write("good.json", "{\"folders\": [\"/p\"]}");
  dir.Write("bad.json", "[]");
  TCatalogManager manager(dir.Path());
  manager.Refresh();
  const auto good = manager.OpenCatalog("good");
  EXPECT_EQ(good->Folders(), QStringList("/p"));
  EXPECT_EQ(good->FileName(), dir.File("good.json"));
  // Opening by name works for a file the list leaves out. The problem is reported in LoadError
  // instead of an exception, and a copy is kept as bad.json.bad.
  const auto bad = manager.OpenCatalog("bad");
  EXPECT_EQ(bad->LoadError(), "The index file is not a JSON object");
  EXPECT_TRUE(dir.Exists("bad.json.bad"));
}

TEST(CatalogManager, RenameMovesFileBackupAndIndex) {
  TTempFolder dir;
  TCatalogManager manager(dir.Path());
  manager.CreateCatalog("Trips");
  auto document = manager.OpenCatalog("Trips");
  document->Add("/p");
  // Saving over the file made by CreateCatalog leaves a .json.bak, which the rename must carry
  // along.
  document->Save();
  {
    // The block destroys the index object before the files are moved.
    TCatalogDb db(TCatalogDb::DatabaseFileFor(document->FileName()));
    db.Open();
  }
  dir.Write("Trips.db.damaged-20240101-000000", "old");
  manager.RenameCatalog(*document, "  Journeys ");
  EXPECT_EQ(document->FileName(), dir.File("Journeys.json"));
  EXPECT_EQ(document->Name(), "Journeys");
  EXPECT_EQ(manager.Names(), QStringList("Journeys"));
  EXPECT_EQ(FilesIn(dir), QStringList({"Journeys.db", "Journeys.db.damaged-20240101-000000",
                                       "Journeys.json", "Journeys.json.bak"}));
  EXPECT_TRUE(dir.Read("Journeys.json").contains("\"/p\""));

  // Another letter case of the same name goes through ".rename".
  manager.RenameCatalog(*document, "JOURNEYS");
  EXPECT_EQ(manager.Names(), QStringList("JOURNEYS"));
  EXPECT_EQ(FilesIn(dir), QStringList({"JOURNEYS.db", "JOURNEYS.db.damaged-20240101-000000",
                                       "JOURNEYS.json", "JOURNEYS.json.bak"}));
  manager.RenameCatalog(*document, "JOURNEYS");  // the same name changes nothing
  EXPECT_EQ(FilesIn(dir).size(), 4);
}

TEST(CatalogManager, RenameNeverReplacesAnotherCatalogue) {
  TTempFolder dir;
  TCatalogManager manager(dir.Path());
  manager.CreateCatalog("a");
  auto document = manager.OpenCatalog("a");
  EXPECT_THROW(manager.RenameCatalog(*document, "trip."), ECatalogError);
  // A file of the new name that appeared after the last refresh stops the move.
  dir.Write("b.json", "{\"folders\": [\"/keep\"]}");
  // The list does not know "b" yet, so the name check passes and the move itself has to refuse,
  // hence the other exception type.
  EXPECT_THROW(manager.RenameCatalog(*document, "b"), EInOutError);
  EXPECT_TRUE(dir.Read("b.json").contains("/keep"));
  EXPECT_TRUE(dir.Exists("a.json"));
  // After a failed rename the document still points to its old file.
  EXPECT_EQ(document->FileName(), dir.File("a.json"));
  manager.Refresh();
  // Now the name is listed and "B" matches it without regard to case, so the check refuses before
  // any file is touched.
  EXPECT_THROW(manager.RenameCatalog(*document, "B"), ECatalogError);
}

TEST(CatalogManager, DeleteRemovesFileBackupAndIndexFilesButNotTheBadCopy) {
  TTempFolder dir;
  TCatalogManager manager(dir.Path());
  manager.CreateCatalog("a");
  manager.CreateCatalog("ab");
  auto document = manager.OpenCatalog("a");
  // Creates the backup that the deletion has to remove as well.
  document->Save();
  // The names starting with "ab" show that files are matched by the full name and not by a common
  // beginning.
  for (const char* name : {"a.db", "a.db-wal", "a.db.damaged-1", "a.json.bad", "ab.db"})
    dir.Write(name, "x");
  manager.DeleteCatalog(*document);
  EXPECT_EQ(FilesIn(dir), QStringList({"a.json.bad", "ab.db", "ab.json"}));
  EXPECT_EQ(manager.Names(), QStringList("ab"));
}

}  // namespace
