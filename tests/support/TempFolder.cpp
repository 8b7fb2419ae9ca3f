/*
 * Reads and writes whole files in a test's temporary folder, raising on failure so that a broken
 * setup is not taken for a result.
 */
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

TTempFolder::TTempFolder() {
  if (!fDir.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QByteArray TTempFolder::Read(const QString& name) const {
  QFile f(File(name));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + name.toStdString());
  return f.readAll();
}

void TTempFolder::Write(const QString& name, const QByteArray& bytes) const {
  QFileInfo info(File(name));
  // Makes the parent folders first, so a name such as "sub/a.txt" works in a fresh folder.
  QDir().mkpath(info.absolutePath());
  QFile f(info.filePath());
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + name.toStdString());
}

bool TTempFolder::Exists(const QString& name) const { return QFileInfo::exists(File(name)); }
