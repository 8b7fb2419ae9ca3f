#include "photodata/FileMove.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

#include "core/FileUtils.h"
#include "core/KelvoError.h"

void MoveFileNoReplace(const QString& fromPath, const QString& toPath) {
  const QByteArray from = QFile::encodeName(fromPath);
  const QByteArray to = QFile::encodeName(toPath);
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
    return;
  int error = errno;
  // File systems without the no-replace rename: a second name that cannot replace, then the first
  // name removed.
  if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
    if (::link(from.constData(), to.constData()) == 0) {
      if (::unlink(from.constData()) == 0) return;
      error = errno;
      ::unlink(to.constData());
    } else {
      error = errno;
    }
  }
  throw EInOutError(QStringLiteral("Cannot move file \"%1\" to \"%2\": %3")
                        .arg(QDir::toNativeSeparators(fromPath), QDir::toNativeSeparators(toPath),
                             QString::fromLocal8Bit(std::strerror(error))));
}

void DeleteFileIfExists(const QString& path) {
  if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) return;
  RaiseSystemError(QStringLiteral("Cannot delete file"), path, errno);
}

void MoveFileThroughRename(const QString& fromPath, const QString& toPath) {
  const QString between = fromPath + QStringLiteral(".rename");
  MoveFileNoReplace(fromPath, between);
  try {
    MoveFileNoReplace(between, toPath);
  } catch (const EInOutError&) {
    try {
      MoveFileNoReplace(between, fromPath);
    } catch (const EInOutError&) {
      // The first failure is the one to report; the file then stays under its ".rename" name.
    }
    throw;
  }
}
