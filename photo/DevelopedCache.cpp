#include "photo/DevelopedCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QThreadPool>
#include <mutex>

#include "core/FileUtils.h"
#include "core/Json.h"
#include "photo/EditedPicture.h"
#include "photodata/LoaderThreads.h"

namespace {

// Serialises every write and deletion in the folder across all threads.
std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

TDevelopedEncoder& Encoder() {
  static TDevelopedEncoder encoder;
  return encoder;
}

bool EncodeJpeg(const QImage& picture, QIODevice& device) {
  QImageWriter writer(&device, "jpeg");
  writer.setQuality(DevelopedQuality);
  return writer.write(picture);
}

// Milliseconds from 30 December 1899 to 1 January 1970: the stamp counts from the former.
constexpr qint64 MsBefore1970 = 2209161600000;

// A file time in milliseconds since 30 December 1899, rounded (halves to even). Read from the
// system's record directly: a local date-time would go through the C library's time zone state,
// which the thumbnail workers' LibRaw calls use at the same time.
qint64 StampTime(const timespec& time) {
  qint64 ms = qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
  const long rest = time.tv_nsec % 1000000;
  if (rest > 500000 || (rest == 500000 && ms % 2 != 0)) ++ms;
  return ms + MsBefore1970;
}

QString Md5Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The JSON writer's general format without its ".0" on whole numbers, and 0 for zero.
QString StampNumber(double value) {
  std::string text = FormatJsonFloat(value);
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return QString::fromStdString(text);
}

QString AbsolutePath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The photo's pictures in the folder, every state.
QStringList PicturesOf(const QString& rawPath) {
  return QDir(CacheFolder())
      .entryList({PathHash(rawPath) + QStringLiteral("-*.jpg")}, QDir::Files | QDir::System);
}

// Stops at the first failure: what is left is found again by the next write or drop.
void DeletePictures(const QString& rawPath) {
  const QDir folder(CacheFolder());
  for (const QString& name : PicturesOf(rawPath))
    if (!QFile::remove(folder.filePath(name))) return;
}

enum TStoredEntry { seWritten, seFolder, seReplaceable };

// What stands at a picture's name. Only a regular file that a reader would read counts as the
// picture; anything else but a folder (a FIFO, a link, an oversized file) goes with the rename.
TStoredEntry StoredEntry(const QString& name) {
  struct stat info {};
  if (::lstat(QFile::encodeName(name).constData(), &info) != 0) return seReplaceable;
  if (S_ISDIR(info.st_mode)) return seFolder;
  return S_ISREG(info.st_mode) && info.st_size <= DevelopedMaxBytes ? seWritten : seReplaceable;
}

// Under the write lock, when no picture stands at the name: render, encode into the ".part" file,
// and only then replace the photo's older pictures.
bool WriteLocked(const QString& name, const QString& rawPath, const IEditState& state,
                 const ILinearImage& linear, const TWhiteBalanceInfo& whiteBalance) {
  QByteArray bytes;
  int width = 0, height = 0;
  if (!RenderEditedPicture(linear, state, whiteBalance, DevelopedMaxSide, bytes, width, height))
    return false;
  const QImage picture(reinterpret_cast<const uchar*>(bytes.constData()), width, height,
                       qsizetype(width) * 4, QImage::Format_RGB32);
  if (!QDir().mkpath(CacheFolder())) return false;

  const QString suffix = QStringLiteral(".part");
  QString part;
  const int fd = CreateWriteFile(name, suffix, part, 0666);
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    QFile::remove(part);
    return false;
  }
  try {
    const TDevelopedEncoder& encode = Encoder();
    bool ok = encode ? encode(picture, file) : EncodeJpeg(picture, file);
    // Synced before the rename, so a crash cannot leave an empty picture under the final name.
    ok = ok && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (ok) {
      DeletePictures(rawPath);
      ok = ::rename(QFile::encodeName(part).constData(), QFile::encodeName(name).constData()) == 0;
    }
    if (!ok) {
      QFile::remove(part);
      return false;
    }
  } catch (...) {
    file.close();
    QFile::remove(part);
    throw;
  }
  RemoveStaleWriteFiles(name, suffix);
  SyncFolder(CacheFolder());
  return true;
}

}  // namespace

QString CacheFolder() {
  return QDir(KelvoDataFolder()).filePath(QStringLiteral("developed"));
}

QString EditStamp(const IEditState& state) {
  QString text;
  if (state)
    for (const auto& [key, value] : state->Values()) {
      text += key;
      text += u'=';
      text += value.Kind == evNumber ? StampNumber(value.Num) : value.Text;
      text += u'\n';
    }
  return Md5Hex(text.toUtf8());
}

QString PathHash(const QString& rawPath) {
  return Md5Hex(AbsolutePath(rawPath).toUtf8());
}

QString DevelopedFileName(const QString& rawPath, const IEditState& state) {
  if (!state || state->IsEmpty() || rawPath.isEmpty()) return {};
  struct stat raw {};
  if (::stat(QFile::encodeName(rawPath).constData(), &raw) != 0) return {};
  const QString stamp = EditStamp(state) + u'|' + QString::number(qint64(raw.st_size)) + u'|' +
                        QString::number(StampTime(raw.st_mtim)) + QStringLiteral("|v1");
  return QDir(CacheFolder())
      .filePath(PathHash(rawPath) + u'-' + Md5Hex(stamp.toUtf8()).left(16) +
                QStringLiteral(".jpg"));
}

QByteArray ReadDeveloped(const QString& rawPath, const IEditState& state) {
  const QString name = DevelopedFileName(rawPath, state);
  QByteArray bytes;
  // A link is no picture of ours, even when it leads to one.
  if (!name.isEmpty() && StoredEntry(name) == seWritten)
    TryReadStoredFile(name, DevelopedMaxBytes, bytes);
  return bytes;
}

void DropDeveloped(const QString& rawPath) {
  if (rawPath.isEmpty() || !QFileInfo(CacheFolder()).isDir()) return;
  std::lock_guard<std::mutex> guard(WriteLock());
  DeletePictures(rawPath);
}

bool WriteDeveloped(const QString& rawPath, const IEditState& state, const ILinearImage& linear,
                    const TWhiteBalanceInfo& whiteBalance) {
  // Nothing may leave: callers are pool tasks, and a missing picture is only a slower thumbnail.
  try {
    const QString name = DevelopedFileName(rawPath, state);
    if (name.isEmpty()) return false;
    std::lock_guard<std::mutex> guard(WriteLock());
    switch (StoredEntry(name)) {
      case seWritten:
        return true;
      case seFolder:
        return false;
      case seReplaceable:
        break;
    }
    return WriteLocked(name, rawPath, state, linear, whiteBalance);
  } catch (const std::exception& error) {
    qWarning("Developed picture of %s not stored: %s", qUtf8Printable(rawPath), error.what());
    return false;
  }
}

void SetDevelopedEncoder(TDevelopedEncoder encoder) {
  std::lock_guard<std::mutex> guard(WriteLock());
  Encoder() = std::move(encoder);
}

TDevelopedStore::TDevelopedStore() : fLink(std::make_shared<TDevelopedLink>()) {}

TDevelopedStore::~TDevelopedStore() {
  fLink->Alive = false;
  OnStored = nullptr;
  for (int running = fLink->Running.load(); running != 0; running = fLink->Running.load())
    fLink->Running.wait(running);
}

void TDevelopedStore::Store(const QString& path, const IEditState& state,
                            const ILinearImage& linear, const TWhiteBalanceInfo& whiteBalance) {
  if (!linear || !state) return;
  fLink->Running.fetch_add(1);
  QThreadPool::globalInstance()->start(
      [link = fLink, handler = OnStored, path, state, linear, whiteBalance] {
        const bool ok = WriteDeveloped(path, state, linear, whiteBalance);
        QueueOnMainThread([link, handler, path, ok] {
          if (link->Alive && handler) handler(path, ok);
        });
        link->Running.fetch_sub(1);
        link->Running.notify_all();
      });
}
