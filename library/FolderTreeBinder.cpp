/*
 * Mirrors a folder index into a tree widget and reports the user's selection through OnSelect. A
 * rebuild clears the tree and creates its items anew, carrying expansion and selection across by
 * path, since the items themselves do not survive. Each item holds its folder's path in a data
 * role, which the lookups compare as keys. The code that rebuilds, selects or changes the index
 * shares fUpdating: while it is set, selection signals from the tree are ignored.
 */
#include "library/FolderTreeBinder.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "core/Localizer.h"
#include "core/ThemeTokens.h"
#include "photodata/FolderIndex.h"

namespace {

constexpr int PathRole = Qt::UserRole;
// Tree items have no opacity of their own: a folder that was not found has its text faded.
constexpr float UnavailableOpacity = 0.45f;

QString ItemPath(const QTreeWidgetItem* item) {
  return item->data(0, PathRole).toString();
}

// Every item depth first: each top-level item, then its children in order.
template <typename TVisit>
bool VisitItems(QTreeWidgetItem* item, const TVisit& visit) {
  // True means stop and passes up through every level, so a search ends at its first match, while
  // a visitor that returns false sees the whole tree.
  if (visit(item)) return true;
  for (int i = 0; i < item->childCount(); ++i)
    if (VisitItems(item->child(i), visit)) return true;
  return false;
}

template <typename TVisit>
void VisitTree(const QTreeWidget* tree, const TVisit& visit) {
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (VisitItems(tree->topLevelItem(i), visit)) return;
}

// Sets the flag for its scope and restores what it found, also when an exception passes.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : fFlag(flag), fSaved(flag) { fFlag = true; }
  ~TFlagScope() { fFlag = fSaved; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& fFlag;
  // Scopes nest: Rebuild calls SelectPath with the flag already set, and putting back the saved
  // true keeps the rest of Rebuild muted.
  bool fSaved;
};

// Holds back the tree's painting for its scope.
class TTreeUpdate {
 public:
  explicit TTreeUpdate(QTreeWidget* tree) : fTree(tree), fWasEnabled(tree->updatesEnabled()) {
    fTree->setUpdatesEnabled(false);
  }
  ~TTreeUpdate() { fTree->setUpdatesEnabled(fWasEnabled); }
  TTreeUpdate(const TTreeUpdate&) = delete;
  TTreeUpdate& operator=(const TTreeUpdate&) = delete;

 private:
  QTreeWidget* fTree;
  bool fWasEnabled;
};

}  // namespace

TFolderTreeBinder::TFolderTreeBinder(TFolderIndex* index, QTreeWidget* tree)
    : fIndex(index), fTree(tree) {
  fConnection =
      QObject::connect(fTree, &QTreeWidget::itemSelectionChanged, [this] { SelectionChanged(); });
}

TFolderTreeBinder::~TFolderTreeBinder() {
  // The connected lambda captures this and has no context object, so without the disconnect a tree
  // that outlives the binder would call into a destroyed one.
  QObject::disconnect(fConnection);
}

void TFolderTreeBinder::SetIndex(TFolderIndex* index) {
  {
    TFlagScope updating(fUpdating);
    // The old items go before Rebuild runs, so it finds no known paths and no selection: the
    // folders of the new index all start expanded.
    fTree->clear();
    fIndex = index;
  }
  Rebuild();
}

void TFolderTreeBinder::Rebuild() {
  TFlagScope updating(fUpdating);
  TTreeUpdate update(fTree);
  const QString selected = SelectedPath();
  QSet<QString> known, expanded;
  VisitTree(fTree, [&](QTreeWidgetItem* item) {
    const QString key = TFolderIndex::PathKey(ItemPath(item));
    known.insert(key);
    if (item->isExpanded()) expanded.insert(key);
    return false;
  });
  fTree->clear();
  if (fIndex)
    for (const auto& root : fIndex->Roots())
      AddNode(*root, nullptr, known, expanded);
  // A folder that is gone is not found: nothing is selected then, and OnSelect is not called.
  if (!selected.isEmpty()) SelectPath(selected);
}

void TFolderTreeBinder::AddNode(const TFolderNode& node, QTreeWidgetItem* parent,
                                const QSet<QString>& known, const QSet<QString>& expanded) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(fTree);
  item->setData(0, PathRole, node.Path());
  if (node.Available()) {
    item->setText(0, node.Name());
    item->setToolTip(0, node.Path());
  } else {
    item->setText(0, QStringLiteral("⚠ ") + node.Name());
    item->setToolTip(0, node.Path() + u'\n' + Tr("folders.unavailableHint"));
    QColor faded = QColor::fromRgba(ColorText);
    faded.setAlphaF(UnavailableOpacity);
    item->setForeground(0, faded);
  }
  for (const auto& child : node.Children())
    AddNode(*child, item, known, expanded);
  const QString key = TFolderIndex::PathKey(node.Path());
  // A folder the tree did not hold before starts expanded, the others keep their state: with A
  // open and B collapsed, a rebuild that adds C leaves A and C open and B collapsed.
  item->setExpanded(!known.contains(key) || expanded.contains(key));
}

QTreeWidgetItem* TFolderTreeBinder::FindItem(const QString& path) const {
  if (path.isEmpty()) return nullptr;
  const QString key = TFolderIndex::PathKey(TFolderIndex::NormalizePath(path));
  QTreeWidgetItem* found = nullptr;
  VisitTree(fTree, [&](QTreeWidgetItem* item) {
    if (TFolderIndex::PathKey(ItemPath(item)) != key) return false;
    found = item;
    return true;
  });
  return found;
}

bool TFolderTreeBinder::SelectPath(const QString& path) {
  QTreeWidgetItem* item = FindItem(path);
  if (!item) return false;
  TFlagScope updating(fUpdating);
  if (QTreeWidgetItem* parent = item->parent()) parent->setExpanded(true);
  fTree->setCurrentItem(item);
  return true;
}

QString TFolderTreeBinder::SelectedPath() const {
  const QList<QTreeWidgetItem*> selected = fTree->selectedItems();
  return selected.isEmpty() ? QString() : ItemPath(selected.first());
}

void TFolderTreeBinder::SelectionChanged() {
  if (fUpdating || !OnSelect) return;
  OnSelect(*this);
}
