/*
 * Keeps a list of folders, the last folder used and a tree derived from the list, and stores the
 * first two as JSON. The flat list is the source of truth: adding, removing, loading and
 * refreshing discard the whole tree and build it anew, so node pointers taken earlier become
 * invalid. Paths are made absolute and clean before they are stored, and are compared through
 * PathKey. Add, Remove and Load call OnChange once the new tree stands. None of them writes the
 * file; that happens only in Save.
 */
#include "photodata/FolderIndex.h"

#include <climits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>

#include "core/FileUtils.h"
#include "core/Json.h"
#include "core/TextFold.h"
#include "photodata/ByteReaders.h"

namespace {

[[noreturn]] void RaiseInvalidPath(const QString& path) {
  throw EInOutError(QStringLiteral("Invalid path \"%1\"").arg(path));
}

// Names that compare equal may come out in any order, as std::sort is not stable.
void SortByName(std::vector<std::unique_ptr<TFolderNode>>& nodes) {
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
    return CompareTextAscii(a->Name(), b->Name()) < 0;
  });
}

}  // namespace

TJson ReadCatalogJson(const QString& fileName) {
  const QByteArray bytes = ReadStoredFile(fileName, MaxCatalogFileBytes);
  return ParseJson(std::string_view(bytes.constData(), size_t(bytes.size())));
}

TFolderNode::TFolderNode(const QString& path)
    : fPath(path), fName(QFileInfo(path).fileName()), fAvailable(QFileInfo(path).isDir()) {
  // The root directory "/" has no file name, so its full path serves as the name.
  if (fName.isEmpty()) fName = path;
}

TFolderIndex::TFolderIndex(const QString& fileName) : fFileName(fileName) {}

TFolderIndex::~TFolderIndex() = default;

// Cleaning works on the text alone: "." and ".." are resolved, but the folder need not exist and
// symbolic links stay as they are. A relative path depends on the current directory at the time of
// the call.
QString TFolderIndex::NormalizePath(const QString& path) {
  if (TrimText(path).isEmpty() || path.contains(QChar(0))) RaiseInvalidPath(path);
  const QString result = QDir::cleanPath(QDir::current().absoluteFilePath(path));
  // PATH_MAX counts the terminating NUL, so the encoded path itself must be shorter. The length is
  // measured in encoded bytes, not in characters.
  if (QFile::encodeName(result).size() >= PATH_MAX) RaiseInvalidPath(path);
  return result;
}

bool TFolderIndex::IsAncestor(const QString& parent, const QString& child) {
  QString p = PathKey(parent);
  // The closing separator stops "/photos" from passing as an ancestor of "/photos2/a". The root
  // already ends with one.
  if (!p.endsWith(u'/')) p += u'/';
  const QString c = PathKey(child);
  // The size test makes the relation strict: a folder is not its own ancestor.
  return c.size() > p.size() && c.startsWith(p);
}

// Raises an error for an invalid path instead of returning -1, and so do Contains and Remove,
// which call it.
int TFolderIndex::IndexOfPath(const QString& path) const {
  const QString key = PathKey(NormalizePath(path));
  for (int i = 0; i < fFolders.size(); ++i)
    if (PathKey(fFolders[i]) == key) return i;
  return -1;
}

bool TFolderIndex::Contains(const QString& path) const {
  return IndexOfPath(path) >= 0;
}

QString TFolderIndex::Add(const QString& path) {
  if (TrimText(path).isEmpty()) throw EFolderIndexError(QStringLiteral("Empty folder path"));
  const QString normalized = NormalizePath(path);
  const int index = IndexOfPath(normalized);
  // A folder already listed returns its stored spelling, with no rebuild and no notification.
  if (index >= 0) return fFolders[index];
  fFolders.append(normalized);
  RebuildTree();
  Changed();
  return normalized;
}

bool TFolderIndex::Remove(const QString& path) {
  const int index = IndexOfPath(path);
  if (index < 0) return false;
  // This must come before the removal, after which the index refers to another folder or to none.
  if (PathKey(fLastFolder) == PathKey(fFolders[index])) fLastFolder.clear();
  fFolders.removeAt(index);
  RebuildTree();
  Changed();
  return true;
}

// A folder that is not listed is ignored and the previous one kept. No notification is sent,
// unlike for changes to the list.
void TFolderIndex::SetLastFolder(const QString& path) {
  if (path.isEmpty()) {
    fLastFolder.clear();
    return;
  }
  if (Contains(path)) fLastFolder = NormalizePath(path);
}

QString TFolderIndex::Name() const {
  const QString name = QFileInfo(fFileName).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

void TFolderIndex::Refresh() {
  RebuildTree();
}

void TFolderIndex::Changed() {
  if (OnChange) OnChange(*this);
}

void TFolderIndex::RebuildTree() {
  fRoots.clear();
  std::vector<std::unique_ptr<TFolderNode>> nodes;
  nodes.reserve(size_t(fFolders.size()));
  for (const QString& folder : std::as_const(fFolders))
    nodes.push_back(std::make_unique<TFolderNode>(folder));

  // A node's parent is the listed folder nearest above it: the longest listed path that ends at
  // one of its separators. Walking up the components finds it without comparing every pair.
  // Parents are chosen before any node moves, so the choice depends on the list alone.
  QHash<QString, TFolderNode*> byKey;
  // The map and the parent list hold plain pointers. They stay valid while ownership moves below,
  // because moving a unique_ptr does not move the node.
  for (const auto& node : nodes)
    byKey.insert(PathKey(node->Path()), node.get());
  std::vector<TFolderNode*> parents(nodes.size(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const QString key = PathKey(nodes[i]->Path());
    // For "/a/b/c" the keys tried are "/a/b", "/a" and "/", until one is listed. Starting at -2
    // skips the last character, so "/" does not find itself. The test for slash > 0 is needed
    // because a start of -1 would mean the end of the string and begin the walk again.
    for (qsizetype slash = key.lastIndexOf(u'/', -2); slash >= 0 && !parents[i];
         slash = slash > 0 ? key.lastIndexOf(u'/', slash - 1) : -1)
      parents[i] = byKey.value(key.left(slash == 0 ? 1 : slash));
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    TFolderNode* parent = parents[i];
    // The parent is set while nodes[i] still owns the node; the move below leaves that entry null.
    nodes[i]->fParent = parent;
    if (parent)
      parent->fChildren.push_back(std::move(nodes[i]));
    else
      fRoots.push_back(std::move(nodes[i]));
  }

  SortByName(fRoots);
  std::vector<TFolderNode*> pending;
  for (const auto& root : fRoots)
    pending.push_back(root.get());
  // An explicit stack instead of recursion visits each node once and sorts its children, so deep
  // nesting costs no call depth.
  while (!pending.empty()) {
    TFolderNode* node = pending.back();
    pending.pop_back();
    SortByName(node->fChildren);
    for (const auto& child : node->fChildren)
      pending.push_back(child.get());
  }
}

// Appends to the list, so the caller must have cleared it. Entries that are not strings or are
// blank are skipped and the first of several equal paths wins, but an invalid path raises an error
// and ends the whole read.
void TFolderIndex::ReadFile() {
  const TJson root = ReadCatalogJson(fFileName);
  if (!root.is_object())
    throw EFolderIndexError(QStringLiteral("The index file is not a JSON object"));
  const auto folders = root.find("folders");
  if (folders != root.end() && folders->is_array()) {
    QSet<QString> keys;
    for (const TJson& element : *folders) {
      if (!element.is_string()) continue;
      const QString path = JsonQString(element);
      if (TrimText(path).isEmpty()) continue;
      const QString normalized = NormalizePath(path);
      if (!keys.contains(PathKey(normalized))) {
        keys.insert(PathKey(normalized));
        fFolders.append(normalized);
      }
    }
  }
  // Read after the folders, because SetLastFolder accepts only a folder that is already listed.
  const auto last = root.find("lastFolder");
  if (last != root.end() && last->is_string()) SetLastFolder(JsonQString(*last));
}

// A missing file gives an empty index without an error. The tree is rebuilt and OnChange called
// after a failed read too, with the reason left in fLoadError.
void TFolderIndex::Load() {
  fFolders.clear();
  fLastFolder.clear();
  fLoadError.clear();
  if (QFileInfo::exists(fFileName)) {
    try {
      ReadFile();
    } catch (const EKelvoError& error) {
      // The read may have failed halfway, so whatever it had added is dropped rather than kept as
      // a partial list.
      fFolders.clear();
      fLastFolder.clear();
      fLoadError = error.Message();
      KeepCorruptCopy(fFileName);
    }
  }
  RebuildTree();
  Changed();
}

// Folders are written in list order, which is the order they were added in, not the sorted order
// of the tree.
void TFolderIndex::Save() const {
  TJson folders = TJson::array();
  for (const QString& folder : fFolders)
    folders.push_back(JsonString(folder));
  TJson root = TJson::object();
  root["version"] = 1;
  root["lastFolder"] = JsonString(fLastFolder);
  root["folders"] = std::move(folders);
  WriteTextAtomic(fFileName, JsonToText(root, JsonIndentedCrLf), true, true);
}
