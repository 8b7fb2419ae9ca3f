/*
 * Lists a folder's RAW photos and deletes a photo together with its sidecars. Deletion starts with
 * the photo file, whose failure is reported and ends it, while file errors on the sidecars are
 * swallowed. The same folder listing decides whether the .xmp is still needed by another photo.
 */
#include "photodata/PhotoFolder.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/AppTypes.h"
#include "core/KelvoError.h"
#include "photodata/DopFile.h"
#include "photodata/FileMove.h"
#include "photodata/XmpFile.h"

namespace {

bool SharesXmpWithAnotherPhoto(const QString& photoPath) {
  const QString xmp = XmpFileFor(photoPath);
  const QStringList photos = ListRawFiles(QFileInfo(photoPath).path());
  return std::any_of(photos.begin(), photos.end(), [&](const QString& other) {
    return other != photoPath && XmpFileFor(other) == xmp;
  });
}

void DeleteQuietly(const QString& path) {
  try {
    DeleteFileIfExists(path);
  } catch (const EInOutError&) {
    // A sidecar left behind does no harm: it is read again only with its photo.
  }
}

}  // namespace

bool IsRawFile(const QString& fileName) {
  return IsRawFileName(fileName);
}

QStringList ListRawFiles(const QString& folder) {
  // An empty path would make QDir mean the current directory.
  if (folder.isEmpty()) return {};
  const QDir dir(folder);
  QStringList files;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort))
    if (IsRawFile(name)) files.append(dir.filePath(name));
  // Sorted here by UTF-16 unit, so the directory read can skip its own sorting.
  std::sort(files.begin(), files.end());
  return files;
}

bool DeletePhotoFiles(const QString& photoPath, QString& errorMessage) {
  errorMessage.clear();
  try {
    DeleteFileIfExists(photoPath);
  } catch (const EInOutError& error) {
    errorMessage = error.Message();
    return false;
  }
  DeleteQuietly(DopFileFor(photoPath));
  if (!SharesXmpWithAnotherPhoto(photoPath)) DeleteQuietly(XmpFileFor(photoPath));
  return true;
}
