/*
 * Lists the folders to search for bundled files, finds the running program's folder through /proc,
 * and checks owner and mode bits for files under libs/linux64.
 */
#include "core/BundledFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int ParentFoldersSearched = 6;

bool OwnedAndClosed(const QString& path) {
  struct stat info {};
  // stat follows links, so the link's target is judged; a path that cannot be read counts as not
  // owned.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
  return (info.st_uid == ::getuid() || info.st_uid == 0) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

QStringList BundledFolders(const QString& programFolder) {
  const QDir program(programFolder);
  QStringList folders{QDir::cleanPath(programFolder), program.filePath(QStringLiteral("libs"))};
  QString folder = QDir::cleanPath(programFolder);
  for (int i = 0; i < ParentFoldersSearched; ++i) {
    // From /opt/kelvo/bin this adds libs/linux64 under /opt/kelvo, /opt and /; the root is its own
    // parent, which ends the loop.
    const QString parent = QFileInfo(folder).path();
    if (parent.isEmpty() || parent == folder) break;
    folder = parent;
    folders << QDir(folder).filePath(QStringLiteral("libs/linux64"));
  }
  return folders;
}

QString ProgramFolder() {
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool BundledFileTrusted(const QString& path) {
  const QFileInfo file(path);
  const QString linux64 = file.path();
  const QString libs = QFileInfo(linux64).path();
  if (QFileInfo(linux64).fileName() != QLatin1String("linux64") ||
      QFileInfo(libs).fileName() != QLatin1String("libs"))
    return true;
  return OwnedAndClosed(path) && OwnedAndClosed(linux64) && OwnedAndClosed(libs);
}
