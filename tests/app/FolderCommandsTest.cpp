#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/FormMain.h"
#include "core/Json.h"
#include "core/Settings.h"
#include "library/FolderTreeBinder.h"
#include "photodata/FolderIndex.h"
#include "tests/app/AppTestKit.h"

namespace {

class FolderCommands : public TMainWindowTest {
 protected:
  // The window on the catalogue "Trip" with the folders, none selected.
  TFormMain& Open(const QStringList& folders = {}) {
    Home().WriteCatalog("Trip", folders);
    TAppSettings settings(Home().Data("settings.json"));
    settings.SetCatalogName("Trip");
    settings.Save();
    return MakeWindow();
  }
  // Empty files are enough: the folder lists names, not contents.
  QString MakeFolder(const QString& name, const QStringList& files) {
    const QString folder = fPhotos.File(name);
    QDir().mkpath(folder);
    for (const QString& file : files)
      fPhotos.Write(name + "/" + file, {});
    return folder;
  }
  QString FolderLine() { return fWindow->findChild<QLabel*>("LabelFolder")->text(); }
  QTreeWidget* Tree() { return fWindow->findChild<QTreeWidget*>("TreeFolders"); }
  // The tree's item of a folder, by the path it carries (its text may say more).
  QTreeWidgetItem* ItemOf(const QString& path) {
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toString() == path) return *it;
    return nullptr;
  }
  QString Hint() {
    const auto* hint = fWindow->findChild<QLabel*>("LabelEmpty");
    return hint->isHidden() ? QString() : hint->text();
  }
  QStringList StripFiles() {
    QStringList files;
    for (int i = 0; i < fWindow->Strip()->Count(); ++i)
      files << QFileInfo(fWindow->Strip()->PathAt(i)).fileName();
    return files;
  }
  // The last folder as the catalogue file holds it.
  QString StoredLastFolder() {
    const TJson root = ReadCatalogJson(Home().Data("catalogs/Trip.json"));
    return QString::fromStdString(root.value("lastFolder", std::string()));
  }

  TTempFolder fPhotos;
};

}  // namespace

// The chosen folder is added, selected, listed in the strip in ordinal order and remembered; the
// next dialog opens in its parent, and a folder added again is only selected.
TEST_F(FolderCommands, AddShowsTheNewFolderAtOnce) {
  const QString holiday =
      MakeFolder("Holiday", {"b.nef", "B.raf", "a.NEF", "notes.txt", "c.jpg", "A.raf"});
  const QString other = MakeFolder("Other", {"x.nef"});
  TFormMain& window = Open();
  EXPECT_EQ(Hint(), "No folders yet.\nUse + to add a photo folder.");
  TFolderAnswers folders({holiday, "", other, holiday + "/"});
  window.AddFolderClick();
  EXPECT_EQ(window.Index()->Folders(), QStringList({holiday}));
  EXPECT_EQ(window.Binder()->SelectedPath(), holiday);
  EXPECT_EQ(StripFiles(), QStringList({"A.raf", "B.raf", "a.NEF", "b.nef"}));
  EXPECT_EQ(window.Strip()->ItemIndex(), 0);
  EXPECT_EQ(FolderLine(), QString::fromUtf8("Holiday  –  4 images"));
  EXPECT_EQ(window.StatusText(), "Folder added: " + holiday);
  EXPECT_EQ(Hint(), "");
  EXPECT_EQ(StoredLastFolder(), holiday);

  window.AddFolderClick();  // cancelled
  EXPECT_EQ(window.Index()->Folders().size(), 1);
  window.AddFolderClick();
  EXPECT_EQ(window.Binder()->SelectedPath(), other);
  EXPECT_EQ(FolderLine(), QString::fromUtf8("Other  –  1 image"));
  window.AddFolderClick();
  EXPECT_EQ(window.Index()->Folders(), QStringList({holiday, other}));
  EXPECT_EQ(window.Binder()->SelectedPath(), holiday);
  EXPECT_EQ(window.StatusText(), "Folder already in the catalogue: " + holiday);
  EXPECT_EQ(folders.StartFolders(),
            QStringList({"", fPhotos.Path(), fPhotos.Path(), fPhotos.Path()}));
}

// Selecting a folder in the tree shows it and writes the catalogue at once; a folder that is gone
// says so above an empty strip.
TEST_F(FolderCommands, TheTreeSelectionIsShownAndRemembered) {
  const QString one = MakeFolder("One", {"a.nef"});
  const QString gone = fPhotos.File("Gone");
  TFormMain& window = Open({one, gone});
  EXPECT_EQ(FolderLine(), "No folder selected");
  EXPECT_EQ(window.Strip()->Count(), 0);
  for (const auto& [path, line, count] : {std::tuple{one, QString::fromUtf8("One  –  1 image"), 1},
                                          std::tuple{gone, "Folder not found: " + gone, 0}}) {
    QTreeWidgetItem* item = ItemOf(path);
    ASSERT_NE(item, nullptr);
    Tree()->setCurrentItem(item);
    EXPECT_EQ(FolderLine(), line);
    EXPECT_EQ(window.Strip()->Count(), count);
    EXPECT_EQ(StoredLastFolder(), path);
  }
}

// Remove asks first, naming the folder (the root by its whole path) and the catalogue; the Delete
// key in the tree runs it, and without a selection it only asks for one.
TEST_F(FolderCommands, RemoveAsksAndTakesTheFolderOut) {
  const QString one = MakeFolder("One", {"a.nef"});
  TFormMain& window = Open({one, "/"});
  window.RemoveFolderClick();
  EXPECT_EQ(window.StatusText(), "Select a folder to remove");

  const struct {
    QString Path;
    QString Named;
  } cases[] = {{"/", "/"}, {one, "One"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(window.Binder()->SelectPath(c.Path));
    TDialogAnswers answers;
    answers.Cancel().Ok();
    int key = Qt::Key_Delete;
    window.TreeFoldersKeyDown(key);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(window.Index()->Contains(c.Path));
    window.TreeFoldersKeyDown(key = Qt::Key_Delete);
    ASSERT_EQ(answers.Seen().size(), 2u);
    EXPECT_EQ(answers.Seen()[0].Title, "Remove folder");
    EXPECT_EQ(answers.Seen()[0].OkCaption, "Remove");
    EXPECT_TRUE(answers.Seen()[0].Message.startsWith(
        QString::fromUtf8("Remove “%1” from the catalogue “Trip”?\n").arg(c.Named)))
        << answers.Seen()[0].Message.toStdString();
    EXPECT_FALSE(window.Index()->Contains(c.Path));
    EXPECT_EQ(window.StatusText(), "Removed from the catalogue (files are not touched): " + c.Path);
  }
  EXPECT_EQ(Hint(), "No folders yet.\nUse + to add a photo folder.");
  EXPECT_EQ(FolderLine(), "No folder selected");
  EXPECT_EQ(StoredLastFolder(), "");
  int other = Qt::Key_A;
  window.TreeFoldersKeyDown(other);
  EXPECT_EQ(other, Qt::Key_A);
}

// Refresh lists the folder again, so files copied in meanwhile appear, and makes the first photo
// current; F5 runs it.
TEST_F(FolderCommands, RefreshListsTheFolderAgain) {
  const QString one = MakeFolder("One", {"b.nef", "c.nef"});
  TFormMain& window = Open({one});
  window.Binder()->SelectPath(one);
  window.FolderSelected();
  window.Strip()->SelectIndex(1, false);
  fPhotos.Write("One/a.nef", {});
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_F5);
  EXPECT_EQ(StripFiles(), QStringList({"a.nef", "b.nef", "c.nef"}));
  EXPECT_EQ(window.Strip()->ItemIndex(), 0);
  EXPECT_EQ(FolderLine(), QString::fromUtf8("One  –  3 images"));
  EXPECT_EQ(window.StatusText(), "Folders refreshed");
}
