#include "core/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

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

std::atomic<quint64> gWriteSerial{0};

// Room for "." + process id + "." + serial in a temporary name, besides its suffix.
constexpr int WriteNameReserve = 1 + 10 + 1 + 20;

// The target's file name as it stands in its temporary names: cut at the end, when needed, so the
// longest temporary name still fits the system's limit for one name.
QString WriteNameStem(const QString& fileName, const QString& suffix) {
  const qsizetype room = NAME_MAX - WriteNameReserve - QFile::encodeName(suffix).size();
  QString stem = fileName;
  while (!stem.isEmpty() && QFile::encodeName(stem).size() > room) {
    stem.chop(1);
    if (!stem.isEmpty() && stem.back().isHighSurrogate()) stem.chop(1);
  }
  return stem;
}

// The path of the target's temporary names up to the process id, dot included.
QString WritePrefix(const QString& target, const QString& suffix) {
  const QFileInfo info(target);
  const QString folder = target.left(target.size() - info.fileName().size());
  return folder + WriteNameStem(info.fileName(), suffix) + u'.';
}

// Tries one name of the write after another until make succeeds or fails for another reason than
// a taken name. make returns 0 or the error number, and so does this, with the last name tried.
template <class TMake>
int MakeAtFreeName(const QString& target, const QString& suffix, QString& name, TMake make) {
  constexpr int MaxTries = 1000;
  int error = EEXIST;
  for (int attempt = 0; attempt < MaxTries && error == EEXIST; ++attempt) {
    name = WriteFileName(target, suffix, gWriteSerial.fetch_add(1));
    const QByteArray path = QFile::encodeName(name);
    do
      error = make(path);
    while (error == EINTR);
  }
  return error;
}

// Writes the whole buffer and syncs it to disk before the file is closed. With a mode (the
// permissions of the file it will replace) the new file takes that mode; a failure to set it is
// ignored, as a replace ignores failures to carry over the old file's attributes.
void WriteSynced(int fd, const QString& fileName, const QByteArray& bytes,
                 std::optional<mode_t> mode) {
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

namespace {

// What an atomic write does with the file's ".bak".
enum TBackupRule { brDrop, brKeep, brLeave };

void WriteAtomic(const QString& fileName, const QByteArray& bytes, TBackupRule backup) {
  const QFileInfo info(fileName);
  const QString folder = info.absolutePath();
  if (!QDir().mkpath(folder))
    RaiseSystemError(QStringLiteral("Cannot create folder"), folder, errno ? errno : EIO);

  const QString tmpSuffix = QStringLiteral(".tmp");
  const QString backupName = fileName + QStringLiteral(".bak");
  const QByteArray target = QFile::encodeName(fileName);
  struct stat previous {};
  const bool existed = ::stat(target.constData(), &previous) == 0;
  // A folder in the file's place would only fail later, and with a less telling message.
  if (existed && S_ISDIR(previous.st_mode))
    RaiseSystemError(QStringLiteral("Cannot replace file"), fileName, EISDIR);
  QString tmpName;
  const int fd = CreateWriteFile(fileName, tmpSuffix, tmpName);
  const QByteArray tmp = QFile::encodeName(tmpName);
  try {
    WriteSynced(fd, tmpName, bytes,
                existed ? std::optional<mode_t>(previous.st_mode & 0777) : std::nullopt);
    if (existed && backup == brKeep) MakeBackup(fileName, backupName);
    if (::rename(tmp.constData(), target.constData()) != 0)
      RaiseSystemError(QStringLiteral("Cannot replace file"), fileName, errno);
  } catch (...) {
    // A partial or empty ".tmp" (a full disk) is of no use to anyone.
    ::unlink(tmp.constData());
    throw;
  }
  if (existed && backup == brDrop) ::unlink(QFile::encodeName(backupName).constData());
  RemoveStaleWriteFiles(fileName, tmpSuffix);
  SyncFolder(folder);
}

QByteArray EncodeText(const QString& text, bool withByteOrderMark) {
  QByteArray bytes;
  if (withByteOrderMark) bytes.append("\xEF\xBB\xBF", 3);
  bytes.append(text.toUtf8());
  return bytes;
}

}  // namespace

void WriteBytesAtomic(const QString& fileName, const QByteArray& bytes, bool keepBackup) {
  WriteAtomic(fileName, bytes, keepBackup ? brKeep : brDrop);
}

void WriteTextAtomic(const QString& fileName, const QString& text, bool keepBackup,
                     bool withByteOrderMark) {
  WriteBytesAtomic(fileName, EncodeText(text, withByteOrderMark), keepBackup);
}

void ReplaceTextFile(const QString& fileName, const QString& text, bool withByteOrderMark) {
  WriteAtomic(fileName, EncodeText(text, withByteOrderMark), brLeave);
}

QString WriteFileName(const QString& target, const QString& suffix, quint64 serial) {
  return WritePrefix(target, suffix) + QString::number(::getpid()) + u'.' +
         QString::number(serial) + suffix;
}

quint64 NextWriteSerial() {
  return gWriteSerial.load();
}

int CreateWriteFile(const QString& target, const QString& suffix, QString& tempName,
                    unsigned permissions) {
  int fd = -1;
  const int error = MakeAtFreeName(target, suffix, tempName, [&](const QByteArray& path) {
    fd = ::open(path.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                mode_t(permissions));
    return fd >= 0 ? 0 : errno;
  });
  if (error != 0) RaiseSystemError(QStringLiteral("Cannot create file"), tempName, error);
  return fd;
}

void RemoveStaleWriteFiles(const QString& target, const QString& suffix) {
  const QString prefixPath = WritePrefix(target, suffix);
  const QFileInfo prefixInfo(prefixPath + u'x');
  DIR* folder = ::opendir(QFile::encodeName(prefixInfo.absolutePath()).constData());
  if (!folder) return;
  const QByteArray prefix = QFile::encodeName(prefixInfo.fileName().chopped(1));
  const QByteArray tail = QFile::encodeName(suffix);
  const int fd = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (name.size() <= size_t(prefix.size() + tail.size()) ||
        !name.starts_with(std::string_view(prefix.constData(), size_t(prefix.size()))) ||
        !name.ends_with(std::string_view(tail.constData(), size_t(tail.size()))))
      continue;
    // Between them exactly "<process id>.<serial>", both in digits.
    const std::string_view middle =
        name.substr(size_t(prefix.size()), name.size() - size_t(prefix.size() + tail.size()));
    const size_t dot = middle.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == middle.size() || dot > 9) continue;
    const auto digits = [](std::string_view text) {
      return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(middle.substr(0, dot)) || !digits(middle.substr(dot + 1))) continue;
    long pid = 0;
    for (const char c : middle.substr(0, dot))
      pid = pid * 10 + (c - '0');
    // Only a process that surely is gone: a running one, or one not ours to ask, keeps its files.
    if (pid <= 0 || pid > INT_MAX || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(folder);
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
  const QString badName = fileName + QStringLiteral(".bad");
  const QByteArray bad = QFile::encodeName(badName);
  QString linkName;
  const int error = MakeAtFreeName(badName, QStringLiteral(".tmp"), linkName, [&](auto& path) {
    return ::link(from.constData(), path.constData()) == 0 ? 0 : errno;
  });
  if (error == 0) {
    const QByteArray link = QFile::encodeName(linkName);
    const bool kept = ::rename(link.constData(), bad.constData()) == 0;
    // A rename between two names of one file does nothing, which leaves the link behind when the
    // same damaged file is kept a second time.
    ::unlink(link.constData());
    return kept;
  }
  if (!LinkUnsupported(error)) return false;
  // Without hard links the file itself moves to the ".bad" name.
  return ::rename(from.constData(), bad.constData()) == 0;
}
