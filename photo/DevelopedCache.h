#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "engine/ColorMath.h"
#include "engine/EditState.h"
#include "engine/LinearImage.h"

class QImage;
class QIODevice;

// One JPEG per photo and edit state in the data folder's "developed" folder: the photo rendered
// with its edits, so the Library and the thumbnails show edited photos without developing the RAW
// file again. The name holds the photo's path, its edit state and the RAW file's size and time, so
// a stale picture is never found: another state or a touched file gives another name. Every write
// and deletion holds one process-wide lock; reads take none and rely on the rename that completes
// each write.

inline constexpr int DevelopedMaxSide = 2048;
inline constexpr int DevelopedQuality = 88;
// Larger files are not read: a picture of 2048 pixels at quality 88 never comes near.
inline constexpr qint64 DevelopedMaxBytes = 64 << 20;

// The data folder joined with "developed"; made by the first write.
QString CacheFolder();

// MD5 (32 lower-case hex digits) of one line "key=value\n" per key in ordinal order; numbers in
// the general format with up to 15 significant digits ("25", "0.5", "5E-5", "1E15").
QString EditStamp(const IEditState& state);
// MD5 of the path made absolute, with "." and ".." resolved. Letter case counts, as it does for
// the file system.
QString PathHash(const QString& rawPath);
// The picture's path in CacheFolder; empty for an empty path, no state, an empty state or a RAW
// file that does not exist.
QString DevelopedFileName(const QString& rawPath, const IEditState& state);

// The stored picture's bytes; empty when there is none or it cannot be read, and for anything at
// the name that WriteDeveloped would replace.
QByteArray ReadDeveloped(const QString& rawPath, const IEditState& state);
// Deletes every picture of the photo; failures are ignored.
void DropDeveloped(const QString& rawPath);
// Renders the picture on the processor (long side DevelopedMaxSide) and stores it, deleting the
// photo's older pictures once the new one is encoded. True when the picture for this state exists
// afterwards; never raises. Only a regular file of at most DevelopedMaxBytes at the name counts as
// the picture: a FIFO, a link or a larger file there is replaced, and a folder makes it false. A
// failed write leaves no ".part" file and keeps the older pictures.
bool WriteDeveloped(const QString& rawPath, const IEditState& state, const ILinearImage& linear,
                    const TWhiteBalanceInfo& whiteBalance);

// How WriteDeveloped encodes a picture into its ".part" file. Tests put in one that fails or holds
// a write; an empty one restores the JPEG encoder. Set it while no write runs.
using TDevelopedEncoder = std::function<bool(const QImage& picture, QIODevice& device)>;
void SetDevelopedEncoder(TDevelopedEncoder encoder);

// Main thread: the photo path and whether its picture now exists.
using TDevelopedStored = std::function<void(const QString& path, bool ok)>;

// Shared by the store and its tasks, so a task outlives the store safely.
struct TDevelopedLink {
  bool Alive = true;            // main thread only
  std::atomic<int> Running{0};  // tasks started and not yet ended
};

// Writes pictures in tasks of the global thread pool and tells OnStored on the main thread.
class TDevelopedStore {
 public:
  TDevelopedStore();
  // Waits until every task has ended; their notices are not delivered.
  ~TDevelopedStore();
  TDevelopedStore(const TDevelopedStore&) = delete;
  TDevelopedStore& operator=(const TDevelopedStore&) = delete;

  // Nothing without an image or a state. The task uses OnStored as it is now.
  void Store(const QString& path, const IEditState& state, const ILinearImage& linear,
             const TWhiteBalanceInfo& whiteBalance);

  TDevelopedStored OnStored;

 private:
  std::shared_ptr<TDevelopedLink> fLink;
};
