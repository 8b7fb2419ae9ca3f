#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class TEditSession;

// The edit sessions of the photos opened recently, so that a photo's undo history and unsaved
// edits survive while the user moves between photos. Owns every session it holds. Above its limit
// it frees the least recently used session that may go: never the one just added, the one bound
// to the editors, one with unsaved edits or one inside a gesture, so it stays above the limit when
// none may go. Sessions are found by the photo's path key. Main thread only.
class TEditSessionCache {
 public:
  // A limit below 1 keeps one session.
  explicit TEditSessionCache(int maxSessions);
  ~TEditSessionCache();
  TEditSessionCache(const TEditSessionCache&) = delete;
  TEditSessionCache& operator=(const TEditSessionCache&) = delete;

  // The session of the path, made the most recently used; null, changing nothing, when there is
  // none. Never frees a session.
  TEditSession* Find(const QString& path);
  // Takes ownership of the session as the newest entry of the path. Another session held for the
  // path is freed; the same session again only becomes the newest. Then trims.
  void Add(const QString& path, TEditSession* session);
  // Frees the path's session; nothing when there is none.
  void Remove(const QString& path);
  void Clear();
  int Count() const { return int(fEntries.size()); }
  int MaxSessions() const { return fMaxSessions; }

  // The session bound to the editors, which trimming never frees (null: none). Only compared,
  // never used, so it may be one the cache does not hold.
  const TEditSession* Bound() const { return fBound; }
  void SetBound(const TEditSession* session) { fBound = session; }

 private:
  struct TEntry {
    QString Key;
    std::unique_ptr<TEditSession> Session;
    qint64 LastUse = 0;
  };

  int IndexOfKey(const QString& key) const;
  void Trim(const TEditSession* keep);

  std::vector<TEntry> fEntries;  // in order of addition
  int fMaxSessions;
  qint64 fTick = 0;
  const TEditSession* fBound = nullptr;
};
