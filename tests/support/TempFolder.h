#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh folder for one test, removed with everything in it when the test ends.
class TTempFolder {
 public:
  TTempFolder();
  QString Path() const { return fDir.path(); }
  QString File(const QString& name) const { return fDir.filePath(name); }
  // Whole-file helpers for checking exactly what a writer left on disk.
  QByteArray Read(const QString& name) const;
  void Write(const QString& name, const QByteArray& bytes) const;
  bool Exists(const QString& name) const;

 private:
  QTemporaryDir fDir;
};
