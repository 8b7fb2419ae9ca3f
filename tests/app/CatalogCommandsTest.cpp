#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include "app/FormMain.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "library/FolderTreeBinder.h"
#include "photodata/CatalogDb.h"
#include "photodata/CatalogManager.h"
#include "photodata/FolderIndex.h"
#include "tests/app/AppTestKit.h"

namespace {

const QString NoCatalogues = QStringLiteral("No catalogues yet.\nUse + to create one.");
const QString NoFolders = QStringLiteral("No folders yet.\nUse + to add a photo folder.");

class CatalogCommands : public TMainWindowTest {
 protected:
  // The window on the catalogues, the settings naming the one to open.
  TFormMain& Open(const QStringList& names, const QString& remembered) {
    for (const QString& name : names)
      Home().WriteCatalog(name);
    TAppSettings settings(Home().Data("settings.json"));
    settings.SetCatalogName(remembered);
    settings.Save();
    return MakeWindow();
  }
  QComboBox* Combo() { return fWindow->findChild<QComboBox*>("ComboCatalog"); }
  QString Hint() {
    const auto* hint = fWindow->findChild<QLabel*>("LabelEmpty");
    return hint->isHidden() ? QString() : hint->text();
  }
  QStringList ComboItems() {
    QStringList items;
    for (int i = 0; i < Combo()->count(); ++i)
      items << Combo()->itemText(i);
    return items;
  }
  QString Catalogs(const QString& file) { return Home().Data("catalogs/" + file); }
  // The settings as the next start reads them.
  QString StoredCatalog() {
    TAppSettings stored(Home().Data("settings.json"));
    stored.Load();
    return stored.CatalogName();
  }
};

}  // namespace

// A new catalogue is created under its trimmed name, opened, selected and remembered.
TEST_F(CatalogCommands, NewCreatesOpensAndSelectsTheTrimmedName) {
  TFormMain& window = Open({"Alps"}, "Alps");
  TDialogAnswers answers;
  answers.Type("  Holidays  ");
  window.NewCatalogClick();
  ASSERT_EQ(answers.Seen().size(), 1u);
  const auto& seen = answers.Seen()[0];
  EXPECT_EQ(seen.Title, "New catalogue");
  EXPECT_EQ(seen.Message, "Catalogue name:");
  EXPECT_EQ(seen.OkCaption, "Create");
  EXPECT_TRUE(seen.HasInput);
  ASSERT_NE(window.Index(), nullptr);
  EXPECT_EQ(window.Index()->Name(), "Holidays");
  EXPECT_EQ(ComboItems(), QStringList({"Alps", "Holidays"}));
  EXPECT_EQ(Combo()->currentText(), "Holidays");
  EXPECT_EQ(Hint(), NoFolders);
  EXPECT_EQ(window.StatusText(), "Catalogue created: Holidays");
  EXPECT_EQ(StoredCatalog(), "Holidays");
  EXPECT_TRUE(QFile::exists(Catalogs("Holidays.json")));
  ASSERT_NE(window.Db(), nullptr);
  EXPECT_EQ(window.Db()->Path(), Catalogs("Holidays.db"));
}

// A refused name shows its reason under the field (none while it is empty) and keeps OK
// disabled, so nothing is created.
TEST_F(CatalogCommands, RefusedNamesKeepOkDisabled) {
  TFormMain& window = Open({"Alps"}, "Alps");
  const struct {
    QString Typed;
    const char* Error;
  } cases[] = {
      {"", ""},
      {"   ", "Enter a name."},
      {"a/b", "A name cannot contain \\ / : * ? \" < > | and cannot end with a full stop."},
      {"Trip.", "A name cannot contain \\ / : * ? \" < > | and cannot end with a full stop."},
      {"CON", "This name is reserved by the system."},
      {QString(101, u'n'), "The name is too long (100 characters at most)."},
      {"ALPS", "A catalogue with this name already exists."},
  };
  for (const auto& c : cases) {
    TDialogAnswers answers;
    answers.Type(c.Typed);
    window.NewCatalogClick();
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_FALSE(answers.Seen()[0].OkEnabled) << c.Typed.toStdString();
    EXPECT_EQ(answers.Seen()[0].Error, QString::fromUtf8(c.Error)) << c.Typed.toStdString();
  }
  EXPECT_EQ(window.Manager()->Names(), QStringList({"Alps"}));
  EXPECT_EQ(window.Index()->Name(), "Alps");
}

// The same text does nothing; a change of letter case is a rename; the index is open again under
// the name the catalogue has afterwards, also when the rename fails.
TEST_F(CatalogCommands, RenameMovesTheCatalogueAndItsIndex) {
  TFormMain& window = Open({"Alps", "trip"}, "trip");
  const QString before = window.StatusText();
  {
    TDialogAnswers answers;
    answers.Type("trip");
    window.RenameCatalogClick();
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].Title, "Rename catalogue");
    EXPECT_EQ(answers.Seen()[0].OkCaption, "Rename");
    EXPECT_EQ(window.StatusText(), before);
  }
  {
    TDialogAnswers answers;
    answers.Type("Alps");
    window.RenameCatalogClick();
    EXPECT_EQ(answers.Seen()[0].Error, "A catalogue with this name already exists.");
    EXPECT_EQ(window.Index()->Name(), "trip");
  }
  {
    TDialogAnswers answers;
    answers.Type(" Trip ");
    window.RenameCatalogClick();
    EXPECT_TRUE(answers.Seen()[0].OkEnabled);
  }
  EXPECT_EQ(window.Index()->Name(), "Trip");
  EXPECT_EQ(window.StatusText(), "Catalogue renamed: Trip");
  EXPECT_EQ(ComboItems(), QStringList({"Alps", "Trip"}));
  EXPECT_EQ(Combo()->currentText(), "Trip");
  EXPECT_EQ(StoredCatalog(), "Trip");
  EXPECT_TRUE(QFile::exists(Catalogs("Trip.json")));
  EXPECT_FALSE(QFile::exists(Catalogs("trip.json")));
  ASSERT_NE(window.Db(), nullptr);
  EXPECT_EQ(window.Db()->Path(), Catalogs("Trip.db"));
  EXPECT_TRUE(QFile::exists(Catalogs("Trip.db")));

  // An unreadable file is no catalogue, so the name passes the check, but the move finds it.
  Home().WriteUnreadableCatalog("Taken");
  {
    TDialogAnswers answers;
    answers.Type("Taken");
    window.RenameCatalogClick();
  }
  EXPECT_TRUE(window.StatusText().startsWith("Catalogue operation failed: "))
      << window.StatusText().toStdString();
  EXPECT_EQ(window.Index()->Name(), "Trip");
  ASSERT_NE(window.Db(), nullptr);
  EXPECT_TRUE(window.Db()->IsOpen());
  EXPECT_EQ(window.Db()->Path(), Catalogs("Trip.db"));
}

// Deleting one of several opens the first remaining one; deleting the last leaves none.
TEST_F(CatalogCommands, DeleteOpensTheFirstRemainingOrNone) {
  TFormMain& window = Open({"Alps", "Trip", "Zoo"}, "Trip");
  {
    TDialogAnswers answers;
    answers.Cancel();
    window.DeleteCatalogClick();
    EXPECT_EQ(answers.Seen()[0].Title, "Delete catalogue");
    EXPECT_FALSE(answers.Seen()[0].HasInput);
    EXPECT_TRUE(answers.Seen()[0].Message.startsWith("Delete the catalogue “Trip”?\n"));
    EXPECT_EQ(answers.Seen()[0].OkCaption, "Delete");
  }
  EXPECT_EQ(window.Index()->Name(), "Trip");
  TDialogAnswers answers;
  answers.Ok().Ok().Ok();
  window.DeleteCatalogClick();
  EXPECT_EQ(window.Index()->Name(), "Alps");
  EXPECT_EQ(ComboItems(), QStringList({"Alps", "Zoo"}));
  EXPECT_EQ(Combo()->currentText(), "Alps");
  EXPECT_EQ(window.StatusText(), "Catalogue deleted (photos untouched): Trip");
  EXPECT_FALSE(QFile::exists(Catalogs("Trip.json")));
  EXPECT_FALSE(QFile::exists(Catalogs("Trip.db")));
  window.DeleteCatalogClick();
  window.DeleteCatalogClick();
  EXPECT_EQ(window.Index(), nullptr);
  EXPECT_EQ(window.Db(), nullptr);
  EXPECT_EQ(Combo()->count(), 0);
  EXPECT_EQ(Hint(), NoCatalogues);
  EXPECT_EQ(StoredCatalog(), "");
  EXPECT_TRUE(answers.Done());
}

// A delete that fails part way lists the catalogues again and opens the deleted one only when it
// is still there.
TEST_F(CatalogCommands, AFailedDeleteReReadsTheList) {
  TFormMain& window = Open({"Alps", "Trip"}, "Trip");
  // A folder where the backup would lie cannot be deleted as a file.
  QDir().mkpath(Catalogs("Trip.json.bak/inside"));
  TDialogAnswers answers;
  answers.Ok();
  window.DeleteCatalogClick();
  EXPECT_TRUE(window.StatusText().startsWith("Catalogue operation failed: "))
      << window.StatusText().toStdString();
  EXPECT_EQ(ComboItems(), QStringList({"Alps"}));
  EXPECT_EQ(window.Index(), nullptr);
  EXPECT_EQ(Hint(), NoCatalogues);
}

// The combo box opens the catalogue chosen, but not while it is being filled; a file that turned
// unreadable opens empty with a note.
TEST_F(CatalogCommands, TheComboBoxSwitchesCatalogues) {
  TFormMain& window = Open({"Alps", "Trip"}, "Alps");
  window.FillCatalogCombo("Trip");
  EXPECT_EQ(window.Index()->Name(), "Alps");
  Combo()->setCurrentIndex(0);
  Combo()->setCurrentIndex(1);
  EXPECT_EQ(window.Index()->Name(), "Trip");
  EXPECT_EQ(StoredCatalog(), "Trip");

  Home().WriteUnreadableCatalog("Alps");
  Combo()->setCurrentIndex(0);
  ASSERT_NE(window.Index(), nullptr);
  EXPECT_EQ(window.Index()->Name(), "Alps");
  EXPECT_TRUE(window.Index()->Folders().isEmpty());
  EXPECT_TRUE(window.StatusText().startsWith(
      "Catalogue unreadable, opened empty; a copy was kept (.bad): "))
      << window.StatusText().toStdString();
}

// Each state of the index database has its own line; the catalogue stays usable without one.
TEST_F(CatalogCommands, TheIndexDatabaseOpensOrSaysWhyNot) {
  const auto damage = [](const QString& db) {
    TCatalogDb made(db);
    made.Open();
    made.Close();
    QFile file(db);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("SQLite format 4");
  };
  const auto tooNew = [](const QString& db) {
    TCatalogDb made(db);
    made.Open();
    made.ExecSQL("PRAGMA user_version = 99");
    made.Close();
  };
  const auto blocked = [](const QString& db) { QDir().mkpath(db + "/inside"); };
  const struct {
    const char* Name;
    std::function<void(const QString&)> Make;
    bool HasDb;
    const char* Status;
  } cases[] = {
      {"fine", [](const QString&) {}, true, "Module: Library"},
      {"damaged", damage, true,
       "The catalogue index was damaged: it was set aside and a new one was started"},
      {"too new", tooNew, false,
       "The catalogue index comes from a newer version of Kelvo: it is not used (photos can "
       "still be browsed)"},
      {"a folder", blocked, false, "Catalogue index unavailable (photos can still be browsed): "},
  };
  for (const auto& c : cases) {
    Home().WriteCatalog(c.Name);
    c.Make(Catalogs(QString(c.Name) + ".db"));
    TAppSettings settings(Home().Data("settings.json"));
    settings.SetCatalogName(c.Name);
    settings.Save();
    TFormMain& window = MakeWindow();
    ASSERT_NE(window.Index(), nullptr) << c.Name;
    EXPECT_EQ(window.Db() != nullptr, c.HasDb) << c.Name;
    EXPECT_TRUE(window.StatusText().startsWith(QString::fromUtf8(c.Status)))
        << c.Name << ": " << window.StatusText().toStdString();
    fWindow.reset();
  }
}

// A failed save of the catalogue file holds back later success lines until a save succeeds.
TEST_F(CatalogCommands, AFailedSaveHoldsBackSuccessLines) {
  TTempFolder photos;
  QDir().mkpath(photos.File("a"));
  TFormMain& window = Open({"Trip"}, "Trip");
  // The atomic writer cannot replace a folder in the catalogue file's place.
  ASSERT_TRUE(QFile::remove(Catalogs("Trip.json")));
  QDir().mkpath(Catalogs("Trip.json/inside"));
  TFolderAnswers folders({photos.File("a")});
  window.AddFolderClick();
  EXPECT_TRUE(window.StatusText().startsWith("Could not save the catalogue: "))
      << window.StatusText().toStdString();
  EXPECT_EQ(window.Index()->Folders(), QStringList({photos.File("a")}));
  QDir(Catalogs("Trip.json")).removeRecursively();
  window.SaveIndex();
  window.SetResultArg("status.folderAdded", "x");
  EXPECT_EQ(window.StatusText(), "Folder added: x");
}

// "…" opens Rename and Delete under the button's bottom-left corner, only with a catalogue open.
TEST_F(CatalogCommands, TheCatalogueMenuOpensUnderItsButton) {
  TFormMain& window = Open({}, "");
  window.move(100, 50);  // the menu is not pushed back onto the screen
  window.show();
  auto* menu = window.findChild<QMenu*>("PopupCatalog");
  ASSERT_NE(menu, nullptr);
  window.CatalogMenuClick();
  EXPECT_FALSE(menu->isVisible());
  Home().WriteCatalog("Alps");
  window.Manager()->Refresh();
  window.OpenCatalog("Alps");
  auto* button = window.findChild<QPushButton*>("ButtonCatalogMenu");
  button->click();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->pos(), button->mapToGlobal(QPoint(0, button->height())));
  menu->close();
}
