#pragma once

#include <QMetaObject>
#include <QSet>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class TFolderIndex;
class TFolderNode;

// Shows the folder tree of a catalogue in a tree widget and reports the folders the user selects.
// Items carry their folder's path; the expanded state of each folder and the selection survive a
// Rebuild by path. Holds neither the catalogue nor the tree. Main thread only.
class TFolderTreeBinder {
 public:
  // Does not fill the tree.
  TFolderTreeBinder(TFolderIndex* index, QTreeWidget* tree);
  ~TFolderTreeBinder();
  TFolderTreeBinder(const TFolderTreeBinder&) = delete;
  TFolderTreeBinder& operator=(const TFolderTreeBinder&) = delete;

  // Shows another catalogue (or none, nullptr) with every folder expanded and none selected.
  void SetIndex(TFolderIndex* index);
  // Refills the tree from the catalogue, keeping expanded states and the selection; folders new to
  // the tree come expanded.
  void Rebuild();
  // Selects the item of the path and expands its parent; false, changing nothing, when no item has
  // that path.
  bool SelectPath(const QString& path);
  // The selected folder's path, empty when none is selected.
  QString SelectedPath() const;

  // The user selected another folder; never fired for the binder's own changes.
  std::function<void(TFolderTreeBinder& sender)> OnSelect;

 private:
  void AddNode(const TFolderNode& node, QTreeWidgetItem* parent, const QSet<QString>& known,
               const QSet<QString>& expanded);
  QTreeWidgetItem* FindItem(const QString& path) const;
  void SelectionChanged();

  TFolderIndex* fIndex;
  QTreeWidget* fTree;
  bool fUpdating = false;
  QMetaObject::Connection fConnection;
};
