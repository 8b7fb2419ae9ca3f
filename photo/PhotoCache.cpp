/*
 * Holds the opened photos in a flat list searched linearly by path key, and checks each lookup
 * against the file on disk. Find and GetEntry stamp the entry they return from one rising tick,
 * and Trim compares those stamps to choose what leaves first. The slot setters do not trim, so
 * whoever fills an entry must call Trim afterwards to bring the cache back under its budget. Each
 * entry has its own allocation, so a returned pointer survives changes to the list and ends only
 * when that entry is deleted.
 */
#include "photo/PhotoCache.h"

#include <QFileInfo>

#include "photodata/FolderIndex.h"

namespace {

// How far a scale may fall short of the held one and still count as equal.
constexpr double ScaleTolerance = 0.000001;

qint64 BitmapBytes(const QImage& image) {
  // Widened to qint64 before multiplying, so a large image does not overflow int: 6000 x 4000
  // counts as 96000000 bytes.
  return image.isNull() ? 0 : qint64(image.width()) * image.height() * 4;
}

// The file's size and last-write time, read afresh from the file system: false with 0 and a null
// time when it is missing.
bool FileSignature(const QString& path, qint64& size, QDateTime& time) {
  size = 0;
  time = QDateTime();
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) return false;
  size = info.size();
  time = info.lastModified();
  return true;
}

}  // namespace

const std::shared_ptr<TLinearPyramid>& TPhotoCacheEntry::Levels() {
  if (fLinear && !fLevels) fLevels = std::make_shared<TLinearPyramid>(fLinear);
  return fLevels;
}

qint64 TPhotoCacheEntry::Bytes() const {
  return BitmapBytes(fPreview) + BitmapBytes(fDeveloped) + (fLinear ? fLinear->Bytes() : 0) +
         (fLevels ? fLevels->LevelBytes() : 0);
}

qint64 TPhotoCache::Bytes() const {
  qint64 total = 0;
  for (const auto& entry : fEntries)
    total += entry->Bytes();
  return total;
}

void TPhotoCache::SetBudget(qint64 bytes) {
  fBudget = bytes;
  Trim();
}

TPhotoCacheEntry* TPhotoCache::Find(const QString& path) {
  const int index = IndexOf(path);
  if (index < 0) return nullptr;
  TPhotoCacheEntry& entry = *fEntries[size_t(index)];
  qint64 size;
  QDateTime time;
  // A missing file fails this test even when the entry was made while it was missing, so such an
  // entry is dropped at its next lookup.
  if (FileSignature(path, size, time) && size == entry.fFileSize && time == entry.fFileTime) {
    entry.fLastUse = ++fTick;
    return &entry;
  }
  if (TFolderIndex::PathKey(path) == fProtectedKey) fProtectedKey.clear();
  Delete(index);
  return nullptr;
}

TPhotoCacheEntry* TPhotoCache::GetEntry(const QString& path) {
  if (TPhotoCacheEntry* entry = Find(path)) return entry;
  std::unique_ptr<TPhotoCacheEntry> entry(new TPhotoCacheEntry(path));
  FileSignature(path, entry->fFileSize, entry->fFileTime);
  entry->fLastUse = ++fTick;
  fEntries.push_back(std::move(entry));
  return fEntries.back().get();
}

void TPhotoCache::SetPreview(TPhotoCacheEntry& entry, const QImage& bitmap, int rotation) {
  entry.fPreview = bitmap;
  entry.fPreviewRotation = rotation;
}

void TPhotoCache::SetDeveloped(TPhotoCacheEntry& entry, const QImage& bitmap,
                               const QString& fileName) {
  entry.fDeveloped = bitmap;
  entry.fDevelopedFile = fileName;
}

void TPhotoCache::SetLinear(TPhotoCacheEntry& entry, const ILinearImage& image) {
  // With a held scale of 1, an image of scale 0.5 is turned away, while one of equal scale
  // replaces it; a null image skips the test and clears the slot.
  if (image && entry.fLinear && image->Scale() < entry.fLinear->Scale() - ScaleTolerance) return;
  if (image != entry.fLinear) entry.fLevels.reset();
  entry.fLinear = image;
}

void TPhotoCache::Protect(const QString& path) {
  fProtectedKey = TFolderIndex::PathKey(path);
}

void TPhotoCache::Trim() {
  // Summed afresh each round, because an entry can also grow outside the setters, when Levels
  // makes its pyramid.
  while (Bytes() > fBudget) {
    int oldest = -1;
    for (int i = 0; i < int(fEntries.size()); ++i) {
      const TPhotoCacheEntry& entry = *fEntries[size_t(i)];
      if (!fProtectedKey.isEmpty() && TFolderIndex::PathKey(entry.fPath) == fProtectedKey) continue;
      if (oldest < 0 || entry.fLastUse < fEntries[size_t(oldest)]->fLastUse) oldest = i;
    }
    if (oldest < 0) return;  // only the protected entry is left, over budget or not
    Delete(oldest);
  }
}

void TPhotoCache::Remove(const QString& path) {
  const int index = IndexOf(path);
  if (index >= 0) Delete(index);
  if (TFolderIndex::PathKey(path) == fProtectedKey) fProtectedKey.clear();
}

void TPhotoCache::Clear() {
  fEntries.clear();
  fProtectedKey.clear();
}

int TPhotoCache::IndexOf(const QString& path) const {
  const QString key = TFolderIndex::PathKey(path);
  for (int i = 0; i < int(fEntries.size()); ++i)
    if (TFolderIndex::PathKey(fEntries[size_t(i)]->fPath) == key) return i;
  return -1;
}

void TPhotoCache::Delete(int index) {
  // Frees the entry and moves the later ones down, so an index taken earlier no longer holds; Trim
  // searches again after each deletion.
  fEntries.erase(fEntries.begin() + index);
}
