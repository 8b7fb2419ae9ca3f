/*
 * Checks which edit sessions a path-keyed cache keeps and which it deletes once more than its
 * limit are held. Add hands a raw session pointer over to the cache, which from then on decides
 * when it dies; Find returns it and marks it as recently used. Adding past the limit drops the
 * sessions used longest ago, but passes over those that are modified, in a gesture or bound, so
 * the count may exceed the limit. The tests watch deletions from outside through a state shared
 * with each session.
 */
#include "app/EditSessionCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/EditSession.h"
#include "engine/EditState.h"

namespace {

// A session on a state of its own: the state's use count tells whether the session still lives.
struct TProbe {
  IEditState State = EmptyEditState()->Apply({TEditChange::Number("g.exposure", 0.5)});
  // Declared after State because members are initialised in that order and the session is built
  // from it. The probe never deletes the session; a test must add it to a cache.
  TEditSession* Session = new TEditSession(State);
  // The probe holds one reference itself, so a count of 1 means the session has released its own.
  // Session then dangles and must not be dereferenced.
  bool Alive() const { return State.use_count() > 1; }
};

QString PathOf(int i) {
  return QStringLiteral("/photos/DSC_%1.NEF").arg(i, 4, 10, QLatin1Char('0'));
}

// Leaves the session modified until MarkSaved: a probe starts at 0.5, so 1 is a real change.
void Modify(TEditSession& session) {
  session.Apply("edit.exposure", {}, {TEditChange::Number("g.exposure", 1)}, "g.exposure");
}

}  // namespace

TEST(EditSessionCache, ALimitBelowOneKeepsOneSession) {
  for (const int limit : {0, -5, 1}) {
    TEditSessionCache cache(limit);
    EXPECT_EQ(cache.MaxSessions(), 1) << limit;
    cache.Add("/a.nef", new TEditSession);
    cache.Add("/b.nef", new TEditSession);
    EXPECT_EQ(cache.Count(), 1) << limit;
    EXPECT_NE(cache.Find("/b.nef"), nullptr) << limit;
  }
}

TEST(EditSessionCache, TheTwentyFirstSessionEvictsTheOneUsedLongestAgo) {
  TEditSessionCache cache(20);
  std::vector<TProbe> probes(21);
  for (int i = 0; i < 20; ++i)
    cache.Add(PathOf(i), probes[size_t(i)].Session);
  // The first two are used again, so the third is now the one used longest ago; Find never trims.
  EXPECT_EQ(cache.Find(PathOf(0)), probes[0].Session);
  EXPECT_EQ(cache.Find(PathOf(1)), probes[1].Session);
  // The order of use is now 2, 3, ... 19, 0, 1, so the 21st session pushes out number 2.
  cache.Add(PathOf(20), probes[20].Session);
  EXPECT_EQ(cache.Count(), 20);
  EXPECT_FALSE(probes[2].Alive());
  EXPECT_EQ(cache.Find(PathOf(2)), nullptr);
  for (int i : {0, 1, 3, 19, 20})
    EXPECT_TRUE(probes[size_t(i)].Alive()) << i;
}

TEST(EditSessionCache, SessionsWithUnsavedEditsOrInAGestureStayUntilSaved) {
  TEditSessionCache cache(2);
  TProbe modified, dragging, added;
  cache.Add("/modified.nef", modified.Session);
  cache.Add("/dragging.nef", dragging.Session);
  Modify(*modified.Session);
  dragging.Session->BeginGesture("edit.crop", {}, "geometry");
  // This session is neither modified nor in a gesture, yet it stays, because an Add does not evict
  // what it has just added.
  cache.Add("/added.nef", added.Session);
  EXPECT_EQ(cache.Count(), 3);  // none may go: above the limit

  modified.Session->MarkSaved();
  dragging.Session->EndGesture();
  TProbe later;
  // Saving and ending the gesture trim nothing by themselves. This Add makes four sessions and
  // frees the two oldest at once to get back to two.
  cache.Add("/later.nef", later.Session);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_FALSE(modified.Alive());
  EXPECT_FALSE(dragging.Alive());
  EXPECT_TRUE(added.Alive());
  EXPECT_TRUE(later.Alive());
}

TEST(EditSessionCache, TheBoundSessionSurvivesWhenTheOthersStayModified) {
  TEditSessionCache cache(20);
  TProbe bound;
  cache.Add(PathOf(0), bound.Session);
  // Unmodified and the oldest, this session would be the first to go if it were not bound.
  cache.SetBound(bound.Session);
  std::vector<TProbe> others(19);
  for (int i = 0; i < 19; ++i) {
    cache.Add(PathOf(i + 1), others[size_t(i)].Session);
    Modify(*others[size_t(i)].Session);  // their sidecars could not be written
  }
  TProbe twentyFirst;
  // One bound, 19 modified and the new one make 21, with none that may be evicted.
  cache.Add(PathOf(20), twentyFirst.Session);
  EXPECT_EQ(cache.Count(), 21);
  EXPECT_TRUE(bound.Alive());
  EXPECT_EQ(cache.Find(PathOf(0)), bound.Session);
}

TEST(EditSessionCache, AddingForACachedPathReplacesOrRenewsTheEntry) {
  TEditSessionCache cache(2);
  TProbe first, again, other;
  cache.Add("/a.nef", first.Session);
  cache.Add("/b.nef", other.Session);
  // The same session again survives and becomes the newest, so /b goes first now.
  cache.Add("/a.nef", first.Session);
  EXPECT_TRUE(first.Alive());
  TProbe third;
  cache.Add("/c.nef", third.Session);
  EXPECT_FALSE(other.Alive());
  EXPECT_TRUE(first.Alive());
  // Another session for the path frees the older one.
  cache.Add("/a.nef", again.Session);
  EXPECT_FALSE(first.Alive());
  EXPECT_EQ(cache.Find("/a.nef"), again.Session);
  // What remains is /c and the new session of /a: a replacement takes no extra place.
  EXPECT_EQ(cache.Count(), 2);
}

TEST(EditSessionCache, PathsAreTheirOwnKeys) {
  TEditSessionCache cache(20);
  TProbe upper, lower;
  cache.Add("C:\\Photos\\DSC_0001.NEF", upper.Session);
  cache.Add("c:\\photos\\dsc_0001.nef", lower.Session);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.Find("C:\\Photos\\DSC_0001.NEF"), upper.Session);
  EXPECT_EQ(cache.Find("c:\\photos\\dsc_0001.nef"), lower.Session);
  // Neither letter case nor slashes are normalised, so callers must use the same spelling in Add,
  // Find and Remove.
  EXPECT_EQ(cache.Find("C:/Photos/DSC_0001.NEF"), nullptr);

  cache.Remove("/not/cached.nef");
  EXPECT_EQ(cache.Count(), 2);
  cache.Remove("c:\\photos\\dsc_0001.nef");
  EXPECT_FALSE(lower.Alive());
  EXPECT_EQ(cache.Count(), 1);
  cache.Clear();
  EXPECT_FALSE(upper.Alive());
}
