#include "photo/DevelopedCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/FileUtils.h"
#include "core/Json.h"
#include "engine/ParallelRows.h"
#include "engine/PlaneFilters.h"
#include "photo/EditedPicture.h"
#include "photo/JpegRows.h"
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

// Rows drawn as one block: about half a millisecond of work for a core, so that the encoder soon
// has the first block, finishes soon after the last, and never draws long when it helps.
constexpr int DrawBlockRows = 4;

// The picture drawn on the other cores while this thread encodes the rows drawn so far, so that
// the encoder's one core overlaps the drawing; the drawing leaves that core to it. Blocks are
// handed out top to bottom as threads ask for them, not by the pool's ranges, so they finish about
// in the order the encoder takes them; a thread held up by the system delays its own block only,
// while the others go on. Rather than wait for its next block, the encoder draws one of those not
// yet handed out.
bool DrawAndEncode(const TEditedDrawing& drawing, QIODevice& device) {
  const int w = drawing.Width, h = drawing.Height, pitch = w * 4;
  const int blocks = (h + DrawBlockRows - 1) / DrawBlockRows;
  // On huge pages where the system has them, without zeroing: its eleven megabytes would
  // otherwise cost thousands of page faults on the drawing threads.
  std::vector<quint8, TUninitAllocator<quint8>> memory(size_t(pitch) * size_t(h));
  quint8* const pixels = memory.data();
  const auto drawn = std::make_unique<std::atomic<bool>[]>(size_t(blocks));
  std::atomic<int> next{0}, finished{0};  // blocks handed out; blocks done, or the drawing failed
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  // Draws the next block not handed out yet; false when there is none.
  const auto drawNext = [&] {
    const int block = next.fetch_add(1);
    if (block >= blocks) return false;
    const int top = block * DrawBlockRows;
    DrawEditedRows(drawing, top, std::min(h, top + DrawBlockRows), pixels + qint64(top) * pitch,
                   pitch);
    drawn[size_t(block)].store(true, std::memory_order_release);
    finished.fetch_add(1, std::memory_order_release);
    finished.notify_one();
    return true;
  };
  TJpegRowWriter writer(device, w, h, DevelopedQuality);
  // Declared last, so that it is stopped and joined before anything it uses goes.
  std::jthread drawer([&](std::stop_token stop) {
    try {
      ParallelForRowsBeside(blocks, [&](int first, int end) {
        for (int i = first; i < end && !stop.stop_requested() && drawNext(); ++i) {
        }
      });
    } catch (...) {
      failure = std::current_exception();
      failed = true;
      finished.fetch_add(1, std::memory_order_release);
      finished.notify_one();
    }
  });
  std::exception_ptr ownFailure;
  try {
    for (int block = 0; block < blocks && !writer.Failed(); ++block) {
      // The count is read before the block's flag, so a block done after the check changes it.
      for (int seen = finished.load(std::memory_order_acquire);
           !drawn[size_t(block)].load(std::memory_order_acquire) && !failed;
           seen = finished.load(std::memory_order_acquire))
        if (!drawNext()) finished.wait(seen, std::memory_order_acquire);
      if (failed) break;
      const int top = block * DrawBlockRows;
      writer.WriteRows(pixels + qint64(top) * pitch, pitch, std::min(h, top + DrawBlockRows) - top);
    }
  } catch (...) {
    ownFailure = std::current_exception();
  }
  drawer.request_stop();
  drawer.join();
  if (ownFailure) std::rethrow_exception(ownFailure);
  if (failure) std::rethrow_exception(failure);
  return writer.Finish();
}

// The whole picture, for an encoder put in by a test.
QImage DrawnPicture(const TEditedDrawing& drawing) {
  QImage picture(drawing.Width, drawing.Height, QImage::Format_RGB32);
  DrawEditedRows(drawing, 0, drawing.Height, picture.bits(), int(picture.bytesPerLine()));
  return picture;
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
  TEditedDrawing drawing;
  if (!PlanEditedDrawing(linear, state, whiteBalance, DevelopedMaxSide, drawing)) return false;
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
    bool ok = encode ? encode(DrawnPicture(drawing), file) : DrawAndEncode(drawing, file);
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
