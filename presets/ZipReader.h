#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

struct zip;

// A ZIP archive opened for reading through libzip. Sizes recorded in an archive can lie, so every
// read counts the bytes it inflates and stops one byte past the bound it is given.
class TZipReader {
 public:
  // Opens a stored file (regular files only, the open never waits). Raises EInOutError.
  explicit TZipReader(const QString& fileName);
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  qint64 Count() const;
  // The entry's name as UTF-8 (names in the old DOS code page are converted).
  QString Name(qint64 index) const;
  // The uncompressed size the archive records; -1 when it records none.
  qint64 RecordedSize(qint64 index) const;

  // Inflates at most limit + 1 bytes of the entry: more than limit bytes back means the entry is
  // larger than the bound. Raises EInOutError.
  QByteArray Read(qint64 index, qint64 limit) const;
  // Inflates the entry into a new file (made with mode 0600, never over an existing one) and
  // returns the bytes written, at most limit + 1; beyond limit the partial file is removed.
  // Raises EInOutError, the partial file removed too.
  qint64 Extract(qint64 index, const QString& fileName, qint64 limit) const;

 private:
  zip* fArchive = nullptr;
};
