/*
 * Tests the link between a folder index and a QTreeWidget: filling the tree, keeping expansion and
 * selection over a rebuild, and telling the user's choice from the binder's own changes. The
 * fixture makes real folders, adds them to an index and counts OnSelect calls in fSelects. A test
 * hands the index over with SetIndex, changes the tree or the index, calls Rebuild where the index
 * has changed, and compares the tree as one line of text. Changes to the index show in the tree
 * only after SetIndex or Rebuild.
 */
#include "library/FolderTreeBinder.h"

#include <QDir>
#include <QTreeWidget>

#include "core/ThemeTokens.h"
#include "photodata/FolderIndex.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetKit.h"

namespace {

// A catalogue of real folders: root, root/A, root/A/B, root/A/B/C and root/D.
class FolderTreeBinder : public TWidgetTest {
 protected:
  // The folders exist on disk before they are added, because one that cannot be found is shown
  // differently. mkpath creates missing parents too, so A/B/C makes three folders.
  void SetUp() override {
    TWidgetTest::SetUp();
    for (const char* folder : {"A/B/C", "D"})
      QDir(fTemp.Path()).mkpath(folder);
    for (const char* folder : {"", "/A", "/A/B", "/A/B/C", "/D"})
      fIndex.Add(Path(folder));
    fBinder.OnSelect = [this](TFolderTreeBinder& sender) {
      EXPECT_EQ(&sender, &fBinder);
      ++fSelects;
    };
  }

  QString Path(const QString& below) const { return fTemp.Path() + below; }

  // Compares the full path kept under Qt::UserRole, since the visible text gets a warning sign
  // when the folder is not found. Gives null if no item matches. The cast is there because
  // QTreeWidgetItemIterator takes a non-const tree.
  QTreeWidgetItem* Item(const QString& below) const {
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&fTree)); *it; ++it)
      if ((*it)->data(0, Qt::UserRole).toString() == Path(below)) found = *it;
    return found;
  }

  // "name" per item depth first, "+" after an expanded one, "*" after the selected one.
  QString TreeText() const {
    QStringList items;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(&fTree)); *it; ++it)
      items.append((*it)->text(0) + ((*it)->isExpanded() ? "+" : "") +
                   ((*it)->isSelected() ? "*" : ""));
    return items.join(' ');
  }

  // The order of these members matters: fIndex takes its file name from fTemp, and fBinder holds a
  // pointer to fTree. Each is built after what it uses and destroyed before it.
  TTempFolder fTemp;
  TFolderIndex fIndex{fTemp.File("catalog.json")};
  QTreeWidget fTree;
  TFolderTreeBinder fBinder{nullptr, &fTree};
  int fSelects = 0;
};

}  // namespace

TEST_F(FolderTreeBinder, OpeningShowsEveryFolderExpandedAndNoneSelected) {
  fBinder.SetIndex(&fIndex);
  const QString root = QDir(fTemp.Path()).dirName();
  // Folders without subfolders, such as C and D, are set to expanded as well, so they carry a plus
  // too.
  EXPECT_EQ(TreeText(), root + "+ A+ B+ C+ D+");
  EXPECT_EQ(fTree.topLevelItem(0)->toolTip(0), Path(""));
  EXPECT_EQ(fBinder.SelectedPath(), "");
  EXPECT_EQ(fSelects, 0);
  fBinder.SetIndex(nullptr);
  EXPECT_EQ(fTree.topLevelItemCount(), 0);
  EXPECT_EQ(fBinder.SelectedPath(), "");
  EXPECT_EQ(fSelects, 0);
}

TEST_F(FolderTreeBinder, RebuildKeepsCollapsedFoldersAndSelectionAndExpandsNewOnes) {
  fBinder.SetIndex(&fIndex);
  Item("/A")->setExpanded(false);
  ASSERT_TRUE(fBinder.SelectPath(Path("/A/B/C")));
  Item("/A/B")->setExpanded(false);
  QDir(fTemp.Path()).mkpath("A/E");
  fIndex.Add(Path("/A/E"));
  // A stays collapsed, the new folder E gets the default and is expanded, and C is selected again.
  // That last step is what opens B, although B was collapsed before the rebuild.
  fBinder.Rebuild();
  const QString root = QDir(fTemp.Path()).dirName();
  // SelectPath opens the selected folder's parent again, nothing above it.
  EXPECT_EQ(TreeText(), root + "+ A B+ C+* E+ D+");
  EXPECT_EQ(fBinder.SelectedPath(), Path("/A/B/C"));
  // Once the selected folder has left the index there is nothing to select again. The selection
  // ends up empty, and OnSelect is not called for it.
  fIndex.Remove(Path("/A/B/C"));
  fBinder.Rebuild();
  EXPECT_EQ(fBinder.SelectedPath(), "");
  EXPECT_EQ(fSelects, 0);
}

TEST_F(FolderTreeBinder, OnlyTheUsersChoiceFires) {
  fBinder.SetIndex(&fIndex);
  // Setting the tree's current item goes through the tree's own signals, as a user's click does.
  // The binder calls below change the same selection but must not be counted.
  fTree.setCurrentItem(Item("/D"));
  EXPECT_EQ(fSelects, 1);
  EXPECT_EQ(fBinder.SelectedPath(), Path("/D"));
  fBinder.Rebuild();
  EXPECT_TRUE(fBinder.SelectPath(Path("/A")));
  fBinder.SetIndex(&fIndex);
  EXPECT_EQ(fSelects, 1);
  // Selection still reports after the binder's own changes.
  fTree.setCurrentItem(Item("/A/B"));
  EXPECT_EQ(fSelects, 2);
}

TEST_F(FolderTreeBinder, SelectPathMatchesTheNormalisedPathExactly) {
  struct TCase {
    QString path;
    QString selected;  // below the root; empty for nothing
  };
  // The path is cleaned as text, without looking at the disk: x does not exist, yet A/B/x/../C
  // still leads to C.
  const TCase cases[] = {
      {Path("/A/B/C"), "/A/B/C"},
      {Path("/A/B/C/"), "/A/B/C"},
      {Path("/A/B/x/../C"), "/A/B/C"},
      {Path("/a/b/c"), ""},  // Linux file names keep their letter case
      {Path("/A/B/Z"), ""},
      {"", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    fBinder.SetIndex(&fIndex);
    EXPECT_EQ(fBinder.SelectPath(c.path), !c.selected.isEmpty());
    // After a failed call the selection has to be empty, not the folder found in the case before.
    EXPECT_EQ(fBinder.SelectedPath(), c.selected.isEmpty() ? "" : Path(c.selected));
  }
  EXPECT_EQ(fSelects, 0);
}

TEST_F(FolderTreeBinder, SelectPathExpandsOnlyTheParent) {
  fBinder.SetIndex(&fIndex);
  Item("/A")->setExpanded(false);
  Item("/A/B")->setExpanded(false);
  ASSERT_TRUE(fBinder.SelectPath(Path("/A/B/C")));
  // A stays closed, so C is selected without being visible in the tree.
  EXPECT_FALSE(Item("/A")->isExpanded());
  EXPECT_TRUE(Item("/A/B")->isExpanded());
  EXPECT_TRUE(Item("/A/B/C")->isSelected());
}

TEST_F(FolderTreeBinder, FolderNotFoundIsMarkedFadedAndHinted) {
  QDir(Path("/D")).removeRecursively();
  // Refresh lets the index notice that D has gone from the disk. The entry itself stays, so its
  // item can still be found by path.
  fIndex.Refresh();
  fBinder.SetIndex(&fIndex);
  QTreeWidgetItem* missing = Item("/D");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->text(0), "⚠ D");
  EXPECT_EQ(missing->toolTip(0), Path("/D") + "\nFolder not found (drive disconnected?)");
  EXPECT_EQ(missing->foreground(0).color().rgba(), Faded(ColorText, 0.45f));
  EXPECT_EQ(Item("/A")->text(0), "A");
  // NoBrush means that the item has no colour of its own and is drawn in the tree's normal text
  // colour.
  EXPECT_EQ(Item("/A")->foreground(0).style(), Qt::NoBrush);
  TScopedLanguage german(alGerman);
  // The hint is written when the items are built, so the new language shows after a rebuild.
  fBinder.Rebuild();
  EXPECT_EQ(Item("/D")->toolTip(0), Path("/D") + "\nOrdner nicht gefunden (Laufwerk getrennt?)");
}
