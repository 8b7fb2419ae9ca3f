/*
 * Reads ZIP entries through libzip, either into memory or into a new file. The constructor opens
 * the archive on a descriptor, and the other methods address its entries by index. Read and
 * Extract both open the entry, pull it in chunks and ask for one byte more than the limit, so that
 * a result of limit + 1 tells the caller the entry is too large. Failures of libzip and of the
 * system leave as exceptions.
 */
#include "presets/ZipReader.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <QFile>
#include <algorithm>
#include <memory>

#include "core/FileUtils.h"
#include "core/KelvoError.h"

namespace {

constexpr qint64 ChunkSize = 64 * 1024;

[[noreturn]] void RaiseZipError(zip_error_t* error) {
  // The text belongs to the error object, so it is copied before zip_error_fini frees it.
  const QString message = QString::fromUtf8(zip_error_strerror(error));
  zip_error_fini(error);
  throw EInOutError(message);
}

[[noreturn]] void RaiseArchiveError(zip* archive) {
  throw EInOutError(QString::fromUtf8(zip_strerror(archive)));
}

struct TEntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TEntry = std::unique_ptr<zip_file_t, TEntryCloser>;

TEntry OpenEntry(zip* archive, qint64 index) {
  TEntry entry(zip_fopen_index(archive, zip_uint64_t(index), 0));
  if (!entry) RaiseArchiveError(archive);
  return entry;
}

// Reads the next chunk of at most want bytes; 0 at the end.
qint64 ReadChunk(zip_file_t* entry, char* buffer, qint64 want) {
  const zip_int64_t n = zip_fread(entry, buffer, zip_uint64_t(want));
  if (n < 0) throw EInOutError(QString::fromUtf8(zip_file_strerror(entry)));
  return n;
}

}  // namespace

TZipReader::TZipReader(const QString& fileName) {
  QString cause;
  const int fd = OpenStoredFile(fileName, &cause);
  if (fd < 0) throw EInOutError(cause);
  int code = 0;
  fArchive = zip_fdopen(fd, ZIP_RDONLY, &code);
  if (!fArchive) {
    ::close(fd);  // only an archive that opened owns the descriptor
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    RaiseZipError(&error);
  }
}

TZipReader::~TZipReader() {
  // Discarding closes the archive without writing anything back. The pointer is null when no
  // archive was opened.
  if (fArchive) zip_discard(fArchive);
}

qint64 TZipReader::Count() const {
  return qint64(zip_get_num_entries(fArchive, 0));
}

QString TZipReader::Name(qint64 index) const {
  const char* name = zip_get_name(fArchive, zip_uint64_t(index), ZIP_FL_ENC_GUESS);
  if (!name) RaiseArchiveError(fArchive);
  return QString::fromUtf8(name);
}

qint64 TZipReader::RecordedSize(qint64 index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(fArchive, zip_uint64_t(index), 0, &stat) != 0) RaiseArchiveError(fArchive);
  // The size counts only when libzip marks it as valid. Values above INT64_MAX are capped, so a
  // huge size cannot turn negative and pass for "none recorded".
  return (stat.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(stat.size, INT64_MAX)) : -1;
}

QByteArray TZipReader::Read(qint64 index, qint64 limit) const {
  const TEntry entry = OpenEntry(fArchive, index);
  QByteArray bytes;
  // The recorded size only sizes the first read; the bound holds whatever it says.
  const qint64 recorded = RecordedSize(index);
  // With 10 bytes recorded and a limit of 100 the first read asks for 11; an unknown size (-1)
  // gives 0, raised to 1. The limit must not be negative, or the clamp's bounds would cross.
  qint64 want = std::clamp<qint64>(recorded + 1, 1, std::min(limit + 1, ChunkSize));
  for (;;) {
    const qsizetype at = bytes.size();
    // With a limit of 4 the total stops at 5 bytes: want then falls to 0 and the loop returns.
    want = std::min(want, limit + 1 - at);
    if (want <= 0) return bytes;
    bytes.resize(at + want);
    const qint64 n = ReadChunk(entry.get(), bytes.data() + at, want);
    // A read may deliver less than asked, so the unused tail is cut off before the next one is
    // appended.
    bytes.resize(at + n);
    if (n == 0) return bytes;
    want = ChunkSize;
  }
}

qint64 TZipReader::Extract(qint64 index, const QString& fileName, qint64 limit) const {
  const TEntry entry = OpenEntry(fArchive, index);
  const QByteArray path = QFile::encodeName(fileName);
  // O_EXCL makes an existing file an error. That error is raised ahead of the try block, so the
  // clean-up there never deletes a file this call did not create.
  const int fd =
      ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) RaiseSystemError(QStringLiteral("Cannot create file"), fileName, errno);
  qint64 written = 0;
  bool open = true;
  try {
    std::unique_ptr<char[]> buffer(new char[ChunkSize]);
    while (written <= limit) {
      const qint64 n =
          ReadChunk(entry.get(), buffer.get(), std::min(ChunkSize, limit + 1 - written));
      if (n == 0) break;
      // A write may take only part of the chunk; the rest is offered again from where it stopped.
      for (qint64 done = 0; done < n;) {
        const ssize_t w = ::write(fd, buffer.get() + done, size_t(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) RaiseSystemError(QStringLiteral("Cannot write file"), fileName, errno);
        done += w;
      }
      written += n;
    }
    // Cleared before closing: when close itself reports an error, the handler must not close the
    // descriptor a second time, as its number may already be in use elsewhere.
    open = false;
    if (::close(fd) != 0) RaiseSystemError(QStringLiteral("Cannot write file"), fileName, errno);
  } catch (...) {
    if (open) ::close(fd);
    ::unlink(path.constData());
    throw;
  }
  // The oversized case does not raise; the caller has to compare the result with the limit to know
  // that no file is left.
  if (written > limit) ::unlink(path.constData());
  return written;
}
