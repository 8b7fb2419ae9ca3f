/*
 * Keeps the catalogues of one folder as a list of names, read from its ".json" files, and creates,
 * opens, renames and deletes them. A new name passes the form checks first and is then compared
 * with the list in memory, not with the disk. That list stays empty until Refresh runs, so call it
 * after construction and before relying on Exists or CheckName. Creating, moving or deleting a
 * catalogue ends with another Refresh.
 */
#include "photodata/CatalogManager.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/FileUtils.h"
#include "core/TextFold.h"
#include "photodata/ByteReaders.h"
#include "photodata/CatalogDb.h"
#include "photodata/FileMove.h"

namespace {

// Refusing both slashes keeps a name a single file name inside the folder.
bool IsInvalidNameChar(QChar c) {
  return c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c);
}

}  // namespace

const std::array<const char*, 22> ReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// The code is used as an index, so CatalogNameErrorKeys needs an entry at the position of every
// code passed here.
ECatalogError::ECatalogError(TCatalogNameError code, const QString& name)
    : EKelvoError(QStringLiteral("Invalid catalog name \"%1\" (%2)")
                      .arg(name, QLatin1String(CatalogNameErrorKeys[size_t(code)]))),
      fCode(code) {}

TCatalogManager::TCatalogManager(const QString& folder) : fFolder(folder) {}

QString TCatalogManager::DefaultFolder() {
  return QDir(KelvoDataFolder()).filePath(QStringLiteral("catalogs"));
}

// The first failing test decides the outcome: 101 characters with a "?" among them give
// cneTooLong, not cneInvalidChars.
TCatalogNameError TCatalogManager::ValidateName(const QString& name) {
  const QString trimmed = TrimText(name);
  if (trimmed.isEmpty()) return cneEmpty;
  if (trimmed.size() > MaxCatalogNameLength) return cneTooLong;
  if (std::any_of(trimmed.begin(), trimmed.end(), IsInvalidNameChar)) return cneInvalidChars;
  if (trimmed.endsWith(u'.')) return cneInvalidChars;
  for (const char* reserved : ReservedNames)
    if (SameTextAscii(trimmed, QLatin1String(reserved))) return cneReserved;
  return cneNone;
}

TCatalogNameError TCatalogManager::CheckName(const QString& name,
                                             const QString& nameToIgnore) const {
  const TCatalogNameError error = ValidateName(name);
  if (error != cneNone) return error;
  const int index = IndexOfName(TrimText(name));
  // Renaming "Trip" to "TRIP" finds "Trip" in the list, but that is the ignored name, so the
  // result is cneNone.
  if (index >= 0 && !SameTextAscii(fNames[index], TrimText(nameToIgnore))) return cneExists;
  return cneNone;
}

bool TCatalogManager::Exists(const QString& name) const {
  return IndexOfName(TrimText(name)) >= 0;
}

int TCatalogManager::IndexOfName(const QString& name) const {
  for (int i = 0; i < fNames.size(); ++i)
    if (SameTextAscii(fNames[i], name)) return i;
  return -1;
}

QString TCatalogManager::FileNameOf(const QString& name) const {
  // The extension is appended, not exchanged, so "Tour 1.5" becomes "Tour 1.5.json"; Refresh cuts
  // at the last dot to get the name back.
  return QDir(fFolder).filePath(name + QStringLiteral(".json"));
}

void TCatalogManager::Refresh() {
  fNames.clear();
  fUnreadable = 0;
  const QDir folder(fFolder);
  if (!folder.exists()) return;
  // Without QDir::System: FIFOs, sockets and devices are no catalogues.
  for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const qsizetype dot = file.lastIndexOf(u'.');
    if (dot < 0 || !SameTextAscii(file.mid(dot), QStringLiteral(".json"))) continue;
    bool readable = false;
    try {
      // JSON that parses but has an array or a plain value as its root counts as unreadable too.
      readable = ReadCatalogJson(folder.filePath(file)).is_object();
    } catch (const EKelvoError&) {
      // Counted below; the file is left as it is.
    }
    if (readable)
      fNames.append(file.left(dot));
    else
      ++fUnreadable;
  }
  std::stable_sort(fNames.begin(), fNames.end(),
                   [](const QString& a, const QString& b) { return CompareTextAscii(a, b) < 0; });
}

QString TCatalogManager::CreateCatalog(const QString& name) {
  const QString trimmed = TrimText(name);
  const TCatalogNameError error = CheckName(trimmed);
  if (error != cneNone) throw ECatalogError(error, trimmed);
  TFolderIndex(FileNameOf(trimmed)).Save();
  Refresh();
  return trimmed;
}

// The name goes into the path untrimmed, so pass it as it stands in Names().
std::unique_ptr<TFolderIndex> TCatalogManager::OpenCatalog(const QString& name) const {
  auto document = std::make_unique<TFolderIndex>(FileNameOf(name));
  document->Load();
  return document;
}

// The catalogue file moves first, and a failure there leaves backup, index and document untouched.
// Later failures to move the backup or index do not undo the rename.
void TCatalogManager::RenameCatalog(TFolderIndex& document, const QString& newName) {
  const QString trimmed = TrimText(newName);
  const TCatalogNameError error = CheckName(trimmed, document.Name());
  if (error != cneNone) throw ECatalogError(error, trimmed);
  const QString oldFile = document.FileName();
  const QString newFile = FileNameOf(trimmed);
  if (oldFile == newFile) return;

  // Catalogue names differing only in letter case name one catalogue: its file is renamed through
  // a third name, the way such a rename works on every file system.
  const bool caseOnly = SameTextAscii(oldFile, newFile);
  if (caseOnly)
    MoveFileThroughRename(oldFile, newFile);
  else
    MoveFileNoReplace(oldFile, newFile);

  const QString oldBackup = oldFile + QStringLiteral(".bak");
  const QString newBackup = newFile + QStringLiteral(".bak");
  if (QFileInfo::exists(oldBackup)) {
    try {
      // A leftover backup under the new name would block the move. In a case-only rename that path
      // can be the very backup being moved, so it must not be deleted.
      if (!caseOnly) DeleteFileIfExists(newBackup);
      MoveFileNoReplace(oldBackup, newBackup);
    } catch (const EInOutError&) {
      // The backup is a convenience; the catalogue itself has moved.
    }
  }
  try {
    TCatalogDb::MoveFiles(TCatalogDb::DatabaseFileFor(oldFile),
                          TCatalogDb::DatabaseFileFor(newFile));
  } catch (const EInOutError&) {
    // The index is derived data: a lost one is rebuilt as photos are shown.
  }
  // The document changes its path only once its file has moved.
  document.SetFileName(newFile);
  Refresh();
}

// Only index failures are swallowed; an exception from the first two deletions reaches the caller.
void TCatalogManager::DeleteCatalog(TFolderIndex& document) {
  const QString file = document.FileName();
  DeleteFileIfExists(file);
  DeleteFileIfExists(file + QStringLiteral(".bak"));
  try {
    TCatalogDb::DeleteAllFiles(TCatalogDb::DatabaseFileFor(file));
  } catch (const EInOutError&) {
    // Index files left behind are set aside or reused when a catalogue of that name comes back.
  }
  Refresh();
}
