#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/Json.h"
#include "core/KelvoError.h"

class EFolderIndexError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// A catalogue file is read whole; no real one comes near this size.
inline constexpr qint64 MaxCatalogFileBytes = 64 * 1024 * 1024;

// Reads and parses a whole catalogue file (UTF-8, with or without a byte-order mark). Raises
// EInOutError or EJsonError.
TJson ReadCatalogJson(const QString& fileName);


// One folder of the catalogue's tree. Listed folders below another listed folder hang under the
// nearest one, with no nodes for the unlisted folders between them.
class TFolderNode {
 public:
  explicit TFolderNode(const QString& path);
  TFolderNode(const TFolderNode&) = delete;
  TFolderNode& operator=(const TFolderNode&) = delete;

  const QString& Path() const { return fPath; }
  // The last component of the path; the whole path for the root folder.
  const QString& Name() const { return fName; }
  // Whether the folder existed when the tree was built.
  bool Available() const { return fAvailable; }
  TFolderNode* Parent() const { return fParent; }
  const std::vector<std::unique_ptr<TFolderNode>>& Children() const { return fChildren; }

 private:
  friend class TFolderIndex;
  QString fPath;
  QString fName;
  bool fAvailable;
  TFolderNode* fParent = nullptr;
  std::vector<std::unique_ptr<TFolderNode>> fChildren;
};

// A catalogue: the user's photo folders in the order they were added, the folder chosen last and
// the tree built from the list, kept in one JSON file.
class TFolderIndex {
 public:
  explicit TFolderIndex(const QString& fileName);
  virtual ~TFolderIndex();
  TFolderIndex(const TFolderIndex&) = delete;
  TFolderIndex& operator=(const TFolderIndex&) = delete;

  // The path made absolute, "." and ".." resolved and a trailing "/" removed ("/" stays "/").
  // Raises EInOutError for a blank path, one holding a NUL character, or one too long for the
  // system.
  static QString NormalizePath(const QString& path);
  // The key by which folder and photo paths are compared. Linux file names are case-sensitive, so
  // the key is the path itself and a.nef and A.NEF stay two photos.
  static QString PathKey(const QString& text) { return text; }
  // True when the child lies below the parent; a folder is not its own ancestor.
  static bool IsAncestor(const QString& parent, const QString& child);

  bool Contains(const QString& path) const;
  // Adds a folder unless it is listed already; returns the stored path. Raises EFolderIndexError
  // "Empty folder path" for a blank path and EInOutError for a path that cannot be normalised.
  QString Add(const QString& path);
  bool Remove(const QString& path);
  // Rebuilds the tree, testing again which folders exist; fires nothing.
  void Refresh();
  // Never raises: a file that cannot be read leaves the catalogue empty, its message in LoadError
  // and a ".bad" copy beside it.
  void Load();
  // Writes the file atomically, keeping the previous one as ".bak". Raises EInOutError.
  void Save() const;

  const QString& FileName() const { return fFileName; }
  void SetFileName(const QString& fileName) { fFileName = fileName; }
  // The catalogue's name: the file name without folder and extension.
  QString Name() const;
  const QStringList& Folders() const { return fFolders; }
  const std::vector<std::unique_ptr<TFolderNode>>& Roots() const { return fRoots; }
  const QString& LastFolder() const { return fLastFolder; }
  // The empty text clears it; a listed folder is stored normalised; anything else is ignored.
  void SetLastFolder(const QString& path);
  const QString& LoadError() const { return fLoadError; }

  // Fired after the list of folders changed.
  std::function<void(TFolderIndex& sender)> OnChange;

 private:
  int IndexOfPath(const QString& path) const;
  void RebuildTree();
  void ReadFile();
  void Changed();

  QString fFileName;
  QStringList fFolders;
  std::vector<std::unique_ptr<TFolderNode>> fRoots;
  QString fLastFolder;
  QString fLoadError;
};
