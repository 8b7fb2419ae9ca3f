#include "core/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/KelvoError.h"

QString SystemErrorText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

void RaiseSystemError(const QString& what, const QString& fileName, int error) {
  throw EInOutError(QStringLiteral("%1 \"%2\": %3")
                        .arg(what, QDir::toNativeSeparators(fileName), SystemErrorText(error)));
}

namespace {

// Closes a descriptor when it goes out of scope.
struct TFileHandle {
  explicit TFileHandle(int handle) : fd(handle) {}
  ~TFileHandle() {
    if (fd >= 0) ::close(fd);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  const int fd;
};

// Writes the whole buffer and syncs it to disk before the file is closed. With a mode (the
// permissions of the file it will replace) the new file takes that mode; a failure to set it is
// ignored, as a replace ignores failures to carry over the old file's attributes.
void WriteSynced(const QString& fileName, const QByteArray& bytes, std::optional<mode_t> mode) {
  const QByteArray path = QFile::encodeName(fileName);
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) RaiseSystemError(QStringLiteral("Cannot create file"), fileName, errno);
  if (mode) (void)::fchmod(fd, *mode);
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      RaiseSystemError(QStringLiteral("Cannot write file"), fileName, error);
    }
    data += n;
    left -= n;
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    RaiseSystemError(QStringLiteral("Cannot write file"), fileName, error);
  }
  if (::close(fd) != 0) RaiseSystemError(QStringLiteral("Cannot write file"), fileName, errno);
}

// The errors of link(2) on a file system that has no hard links.
bool LinkUnsupported(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// Keeps the current file under the backup name without a moment in which the file is missing:
// the backup is a second name of the same data, made before the new file is renamed over it.
void MakeBackup(const QString& fileName, const QString& backupName) {
  const QByteArray from = QFile::encodeName(fileName);
  const QByteArray to = QFile::encodeName(backupName);
  ::unlink(to.constData());
  if (::link(from.constData(), to.constData()) == 0) return;
  const int error = errno;
  // File systems without hard links get a copy instead.
  if (!LinkUnsupported(error) || !QFile::copy(fileName, backupName))
    RaiseSystemError(QStringLiteral("Cannot keep backup"), backupName, error);
}

}  // namespace

// A failure here changes nothing a reader sees, so it is not reported.
void SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

QString UserHomeFolder() {
  const QString profile = qEnvironmentVariable("USERPROFILE");
  if (!profile.isEmpty()) return profile;
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (!dataHome.isEmpty()) return dataHome;
  const QString home = QDir::homePath();
  if (home.isEmpty()) return {};
  return QDir(home).filePath(QStringLiteral(".local/share"));
}

QString KelvoDataFolder() {
  const QString home = UserHomeFolder();
  if (home.isEmpty()) return QStringLiteral("kelvo");
  return QDir(home).filePath(QStringLiteral("kelvo"));
}

void WriteBytesAtomic(const QString& fileName, const QByteArray& bytes, bool keepBackup) {
  const QFileInfo info(fileName);
  const QString folder = info.absolutePath();
  if (!QDir().mkpath(folder))
    RaiseSystemError(QStringLiteral("Cannot create folder"), folder, errno ? errno : EIO);

  const QString tmpName = fileName + QStringLiteral(".tmp");
  const QString backupName = fileName + QStringLiteral(".bak");
  const QByteArray target = QFile::encodeName(fileName);
  struct stat previous {};
  const bool existed = ::stat(target.constData(), &previous) == 0;
  // A folder in the file's place would only fail later, and with a less telling message.
  if (existed && S_ISDIR(previous.st_mode))
    RaiseSystemError(QStringLiteral("Cannot replace file"), fileName, EISDIR);
  const QByteArray tmp = QFile::encodeName(tmpName);
  try {
    WriteSynced(tmpName, bytes,
                existed ? std::optional<mode_t>(previous.st_mode & 0777) : std::nullopt);
    if (existed && keepBackup) MakeBackup(fileName, backupName);
    if (::rename(tmp.constData(), target.constData()) != 0)
      RaiseSystemError(QStringLiteral("Cannot replace file"), fileName, errno);
  } catch (...) {
    // A partial or empty ".tmp" (a full disk) is of no use to anyone.
    ::unlink(tmp.constData());
    throw;
  }
  if (existed && !keepBackup) ::unlink(QFile::encodeName(backupName).constData());
  SyncFolder(folder);
}

void WriteTextAtomic(const QString& fileName, const QString& text, bool keepBackup,
                     bool withByteOrderMark) {
  QByteArray bytes;
  if (withByteOrderMark) bytes.append("\xEF\xBB\xBF", 3);
  bytes.append(text.toUtf8());
  WriteBytesAtomic(fileName, bytes, keepBackup);
}

int OpenStoredFile(const QString& fileName, QString* error) {
  const auto fail = [&](const QString& cause) {
    if (error) *error = cause;
    return -1;
  };
  const int fd =
      ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(SystemErrorText(errno));
  struct stat info {};
  const int statError = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (statError == 0 && S_ISREG(info.st_mode)) return fd;
  ::close(fd);
  if (statError != 0) return fail(SystemErrorText(statError));
  return fail(S_ISDIR(info.st_mode) ? SystemErrorText(EISDIR)
                                    : QStringLiteral("Not a regular file"));
}

bool TryReadStoredFile(const QString& fileName, qint64 maxSize, QByteArray& bytes, QString* error) {
  bytes.clear();
  const auto fail = [&](const QString& cause) {
    bytes.clear();
    if (error) *error = cause;
    return false;
  };
  const TFileHandle file(OpenStoredFile(fileName, error));
  if (file.fd < 0) return false;
  const QString tooLarge = QStringLiteral("The file is too large");
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return fail(SystemErrorText(errno));
  if (info.st_size > maxSize) return fail(tooLarge);
  // The size only sets the first read: a file that grows while it is read is still caught at the
  // bound, one byte beyond it.
  qint64 want = qint64(info.st_size) + 1;
  for (;;) {
    const qsizetype at = bytes.size();
    bytes.resize(at + std::min(want, maxSize + 1 - at));
    const ssize_t n = ::read(file.fd, bytes.data() + at, size_t(bytes.size() - at));
    const int readError = n < 0 ? errno : 0;
    bytes.resize(at + std::max<ssize_t>(n, 0));
    if (readError == EINTR) continue;
    if (readError != 0) return fail(SystemErrorText(readError));
    if (n == 0) return true;
    if (bytes.size() > maxSize) return fail(tooLarge);
    want = 64 * 1024;
  }
}

QByteArray ReadStoredFile(const QString& fileName, qint64 maxSize) {
  QByteArray bytes;
  QString error;
  if (!TryReadStoredFile(fileName, maxSize, bytes, &error))
    throw EInOutError(QStringLiteral("Cannot read file \"%1\": %2")
                          .arg(QDir::toNativeSeparators(fileName), error));
  return bytes;
}

bool KeepCorruptCopy(const QString& fileName) {
  const QByteArray from = QFile::encodeName(fileName);
  struct stat info {};
  if (::lstat(from.constData(), &info) != 0) return errno == ENOENT;
  if (S_ISDIR(info.st_mode)) return false;
  // A second name of the same bytes costs the same for any size and keeps them exactly; it is made
  // under a temporary name and renamed, so an older ".bad" is replaced in one step.
  const QByteArray bad = QFile::encodeName(fileName + QStringLiteral(".bad"));
  const QByteArray linkName = bad + ".tmp";
  ::unlink(linkName.constData());
  if (::link(from.constData(), linkName.constData()) == 0) {
    const bool kept = ::rename(linkName.constData(), bad.constData()) == 0;
    // A rename between two names of one file does nothing, which leaves the link behind when the
    // same damaged file is kept a second time.
    ::unlink(linkName.constData());
    return kept;
  }
  if (!LinkUnsupported(errno)) return false;
  // Without hard links the file itself moves to the ".bad" name.
  return ::rename(from.constData(), bad.constData()) == 0;
}
