/*
 * Holds sessions in a plain vector and uses a growing counter as its clock. Find and Add stamp an
 * entry with the next tick, and Trim frees the entry with the smallest stamp among those allowed
 * to go. Erasing an entry destroys its session, so a pointer from Find may dangle after a later
 * Add, Remove or Clear.
 */
#include "app/EditSessionCache.h"

#include <algorithm>

#include "engine/EditSession.h"
#include "photodata/FolderIndex.h"

TEditSessionCache::TEditSessionCache(int maxSessions) : fMaxSessions(std::max(1, maxSessions)) {}

TEditSessionCache::~TEditSessionCache() {
  Clear();
}

// Expects a key already made by PathKey, not a raw path.
int TEditSessionCache::IndexOfKey(const QString& key) const {
  for (size_t i = 0; i < fEntries.size(); ++i)
    if (fEntries[i].Key == key) return int(i);
  return -1;
}

TEditSession* TEditSessionCache::Find(const QString& path) {
  const int index = IndexOfKey(TFolderIndex::PathKey(path));
  if (index < 0) return nullptr;
  TEntry& entry = fEntries[size_t(index)];
  entry.LastUse = ++fTick;
  return entry.Session.get();
}

void TEditSessionCache::Add(const QString& path, TEditSession* session) {
  std::unique_ptr<TEditSession> owned(session);
  const QString key = TFolderIndex::PathKey(path);
  const int index = IndexOfKey(key);
  if (index >= 0) {
    // The same session again must survive its old entry.
    if (fEntries[size_t(index)].Session.get() == session) fEntries[size_t(index)].Session.release();
    fEntries.erase(fEntries.begin() + index);
  }
  // The entry owns the session from here on; the raw pointer passed to Trim only marks the newest
  // entry, which must survive even with a limit of 1.
  fEntries.push_back({key, std::move(owned), ++fTick});
  Trim(session);
}

void TEditSessionCache::Remove(const QString& path) {
  const int index = IndexOfKey(TFolderIndex::PathKey(path));
  if (index >= 0) fEntries.erase(fEntries.begin() + index);
}

void TEditSessionCache::Clear() {
  fEntries.clear();
}

// With a limit of 2 and stamps 3, 5 and 6, the entry stamped 3 goes; if it has unsaved edits, 5
// goes instead. Each round searches afresh because erasing shifts the indices, and the return when
// nothing may go keeps the loop from running forever.
void TEditSessionCache::Trim(const TEditSession* keep) {
  while (int(fEntries.size()) > fMaxSessions) {
    int chosen = -1;
    for (size_t i = 0; i < fEntries.size(); ++i) {
      const TEditSession* session = fEntries[i].Session.get();
      if (session == keep || session == fBound || session->Modified() || session->InGesture())
        continue;
      // On equal ages the first in the list goes.
      if (chosen < 0 || fEntries[i].LastUse < fEntries[size_t(chosen)].LastUse) chosen = int(i);
    }
    if (chosen < 0) return;
    fEntries.erase(fEntries.begin() + chosen);
  }
}
