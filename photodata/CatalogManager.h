#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <memory>

#include "core/AppTypes.h"
#include "core/KelvoError.h"
#include "photodata/FolderIndex.h"

// A catalogue name that cannot be used; the message names the trimmed name and the outcome's
// language key.
class ECatalogError : public EKelvoError {
 public:
  ECatalogError(TCatalogNameError code, const QString& name);
  TCatalogNameError Code() const { return fCode; }

 private:
  TCatalogNameError fCode;
};

// Device names that cannot be file names on Windows; refused so catalogues move between systems.
extern const std::array<const char*, 22> ReservedNames;

// Catalogue names longer than this are refused.
inline constexpr int MaxCatalogNameLength = 100;

// The catalogue files of one folder: one JSON file per catalogue, named after it, with its index
// database beside it. Catalogue names are compared ignoring the case of a to z.
class TCatalogManager {
 public:
  explicit TCatalogManager(const QString& folder);

  // The data folder's "catalogs" folder.
  static QString DefaultFolder();
  // Checks the trimmed name's form: empty, too long, invalid characters or a reserved name.
  static TCatalogNameError ValidateName(const QString& name);
  // ValidateName, and cneExists when another listed catalogue has the name; the catalogue named
  // nameToIgnore may keep its name in another letter case.
  TCatalogNameError CheckName(const QString& name, const QString& nameToIgnore = {}) const;
  bool Exists(const QString& name) const;

  // Lists the readable catalogues again and counts the ".json" files that are not.
  void Refresh();
  // Writes a new empty catalogue and returns its trimmed name. Raises ECatalogError or EInOutError.
  QString CreateCatalog(const QString& name);
  // The catalogue loaded from its file; LoadError tells whether the file was unreadable.
  std::unique_ptr<TFolderIndex> OpenCatalog(const QString& name) const;
  // Moves the catalogue file, its backup and its index files to the new name. The caller closes
  // the catalogue's index first. Raises ECatalogError or EInOutError.
  void RenameCatalog(TFolderIndex& document, const QString& newName);
  // Deletes the catalogue file, its backup and its index files. The caller closes the index first.
  void DeleteCatalog(TFolderIndex& document);

  const QString& Folder() const { return fFolder; }
  const QStringList& Names() const { return fNames; }
  int Unreadable() const { return fUnreadable; }

 private:
  QString FileNameOf(const QString& name) const;
  int IndexOfName(const QString& name) const;

  QString fFolder;
  QStringList fNames;
  int fUnreadable = 0;
};
