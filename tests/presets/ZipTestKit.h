#pragma once

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>
#include <utility>
#include <vector>

// Archives written through libzip for the import tests, entries in the order given.
using TZipEntries = std::vector<std::pair<QString, QByteArray>>;

inline void WriteZip(const QString& fileName, const TZipEntries& entries) {
  int code = 0;
  zip* archive =
      zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("cannot create an archive");
  for (const auto& [name, bytes] : entries) {
    // libzip frees the copy once the archive is written.
    void* copy = malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
    if (name.endsWith(u'/')
            ? zip_dir_add(archive, name.chopped(1).toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0
            : zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("cannot add " + name.toStdString());
    if (name.endsWith(u'/')) zip_source_free(source);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write an archive");
}

inline QByteArray ZipBytes(const TZipEntries& entries) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("a.zip"));
  WriteZip(path, entries);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

// Sets the uncompressed size that the local and the central header of an archive's only entry
// record (its data may itself hold such signatures, so only the outer headers are touched).
inline void PatchRecordedSize(QByteArray& archive, quint32 size) {
  const auto put = [&](qsizetype at) {
    for (int i = 0; i < 4; ++i)
      archive[at + i] = char((size >> (8 * i)) & 0xFF);
  };
  put(22);  // the local header is at the start
  put(archive.lastIndexOf("PK\x01\x02") + 24);
}
