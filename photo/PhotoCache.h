#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "engine/LinearImage.h"
#include "engine/LinearPyramid.h"
#include "photo/RawFile.h"

// What this run has already opened of each photo, kept in memory so that going back to a photo
// shows it at once: the embedded preview, a developed picture read from the disk cache, the
// linear image and the metadata. Bounded by a byte budget of decoded pixels; the least recently
// used entry leaves first, the protected photo (the one on screen) never. An entry whose file
// changed size or last-write time since it was made is dropped when looked up. Main thread only.

class TPhotoCache;

class TPhotoCacheEntry {
 public:
  const QString& Path() const { return fPath; }
  const QImage& Preview() const { return fPreview; }
  int PreviewRotation() const { return fPreviewRotation; }
  // A developed picture read from the disk cache, and the file it came from.
  const QImage& Developed() const { return fDeveloped; }
  const QString& DevelopedFile() const { return fDevelopedFile; }
  const ILinearImage& Linear() const { return fLinear; }
  // The halved levels the viewer draws the linear image from, made on first ask and kept with it,
  // so that going back to the photo does not halve it again; none without a linear image.
  const std::shared_ptr<TLinearPyramid>& Levels();
  // 4 bytes per bitmap pixel and the samples of the linear image and its halved levels.
  qint64 Bytes() const;

  // Written by the main window as the photo loader answers.
  TRawMetadata Meta;
  bool HasMeta = false;
  bool PreviewChecked = false;  // the loader answered for the preview, with or without a picture

 private:
  friend class TPhotoCache;
  explicit TPhotoCacheEntry(const QString& path) : fPath(path) {}

  QString fPath;
  qint64 fFileSize = 0;  // when the entry was made; 0 and a null time when the file was missing
  QDateTime fFileTime;
  qint64 fLastUse = 0;
  QImage fPreview;
  int fPreviewRotation = 0;
  QImage fDeveloped;
  QString fDevelopedFile;
  ILinearImage fLinear;
  std::shared_ptr<TLinearPyramid> fLevels;  // over fLinear
};

class TPhotoCache {
 public:
  explicit TPhotoCache(qint64 budgetBytes) : fBudget(budgetBytes) {}

  // The sum over the entries, computed on every read.
  qint64 Bytes() const;
  qint64 Budget() const { return fBudget; }
  // Trims at once.
  void SetBudget(qint64 bytes);

  // The entry of the path, made the most recently used, while its file still has the size and
  // last-write time it had when the entry was made; a stale entry is deleted (and its protection
  // cleared) and null returned.
  TPhotoCacheEntry* Find(const QString& path);
  // Find, else a new entry recording the file as it is now. Does not trim.
  TPhotoCacheEntry* GetEntry(const QString& path);

  // A null image empties the slot.
  void SetPreview(TPhotoCacheEntry& entry, const QImage& bitmap, int rotation);
  void SetDeveloped(TPhotoCacheEntry& entry, const QImage& bitmap, const QString& fileName);
  // A null image clears the slot; any other replaces the held image only when its scale is not
  // smaller, so a half-size image never replaces a full-size one. Another image drops the levels.
  void SetLinear(TPhotoCacheEntry& entry, const ILinearImage& image);

  // The entry of this path is never trimmed; an empty path protects nothing.
  void Protect(const QString& path);
  // Deletes the least recently used unprotected entries until the cache fits its budget or only
  // the protected entry is left.
  void Trim();
  void Remove(const QString& path);
  void Clear();

  int Count() const { return int(fEntries.size()); }

 private:
  // The index of the path's entry; -1 for none.
  int IndexOf(const QString& path) const;
  void Delete(int index);

  std::vector<std::unique_ptr<TPhotoCacheEntry>> fEntries;  // in order of creation
  qint64 fBudget;
  qint64 fTick = 0;
  QString fProtectedKey;
};
