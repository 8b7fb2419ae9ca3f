#include "photodata/MarksLoader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <vector>

#include "core/KelvoError.h"
#include "photodata/DopFile.h"
#include "tests/support/LoaderTestKit.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempFolder.h"

namespace {

TPhotoMarks Rated(int rating) {
  TPhotoMarks marks;
  marks.Rating = rating;
  return marks;
}

// The ratings delivered to the handler, as "path=rating".
struct TDeliveries {
  QStringList Seen;
  TMarksEvent Handler() {
    return [this](const QString& path, const TPhotoMarks& marks) {
      Seen.append(path + '=' + QString::number(marks.Rating));
    };
  }
  bool Has(int count) const { return Seen.size() >= count; }
};

// A reader held at the gate; each path's rating is its length, so results are recognisable.
TMarksReader GatedReader(TReadGate& gate) {
  return [&gate](const QString& path) {
    gate.Pass(path);
    return Rated(int(path.size()));
  };
}

}  // namespace

// The filmstrip's use: the marks of the wanted photos from their sidecars, in the order wanted;
// a path wanted twice is read and delivered twice; a photo whose sidecar raises gets the empty
// marks, so it is not asked for again.
TEST(MarksLoader, DeliversTheWantedMarksFromTheSidecars) {
  TTempFolder folder;
  SaveDopMarks(folder.File("a.NEF"), Rated(3), 0);
  SaveDopMarks(folder.File("b.NEF"), Rated(5), 0);
  folder.Write("bad.NEF.dop", "{\"meta\": {\"rating\": 1E3}}");
  const QString a = folder.File("a.NEF"), b = folder.File("b.NEF"), bad = folder.File("bad.NEF");

  TDeliveries deliveries;
  TMarksLoader loader;
  loader.SetOnResult(deliveries.Handler());
  loader.SetWanted({a, QString(), bad, b, a});
  ASSERT_TRUE(ProcessEventsUntil([&] { return deliveries.Has(4); }));
  DrainQueuedCalls();
  EXPECT_EQ(deliveries.Seen, QStringList({a + "=3", bad + "=0", b + "=5", a + "=3"}));
}

// A new wanted list keeps the generation: a read under way is still delivered. A Reset between a
// read and the arrival of its result drops the result; results read after it arrive again.
TEST(MarksLoader, OnlyResetMakesResultsStale) {
  TReadGate gate;
  TDeliveries deliveries;
  TMarksLoader loader(GatedReader(gate));
  loader.SetOnResult(deliveries.Handler());

  gate.Close("one");
  loader.SetWanted({"one", "never"});
  ASSERT_TRUE(gate.WaitEntered("one"));
  loader.SetWanted({"three"});
  gate.Open("one");
  ASSERT_TRUE(ProcessEventsUntil([&] { return deliveries.Has(2); }));
  EXPECT_EQ(deliveries.Seen, QStringList({"one=3", "three=5"}));

  deliveries.Seen.clear();
  gate.Close("stale");
  loader.SetWanted({"stale", "dropped"});
  ASSERT_TRUE(gate.WaitEntered("stale"));
  loader.Reset();
  gate.Open("stale");
  // Deliveries arrive in the order they were queued: once the later one is in, the stale one has
  // been dropped.
  loader.SetWanted({"fresh"});
  ASSERT_TRUE(ProcessEventsUntil([&] { return deliveries.Has(1); }));
  DrainQueuedCalls();
  EXPECT_EQ(deliveries.Seen, QStringList({"fresh=5"}));
  EXPECT_EQ(gate.Reads("dropped"), 0);
  EXPECT_EQ(gate.Reads("never"), 0);
}

// Results queued when the loader goes are dropped on arrival; a read under way at that moment is
// finished first.
TEST(MarksLoader, NoHandlerCalledAfterTheLoaderIsGone) {
  TReadGate gate;
  TDeliveries deliveries;
  auto loader = std::make_unique<TMarksLoader>(GatedReader(gate));
  loader->SetOnResult(deliveries.Handler());
  gate.Close("last");
  loader->SetWanted({"a", "b", "last"});
  // "last" being read means "a" and "b" are queued.
  ASSERT_TRUE(gate.WaitEntered("last"));
  gate.Open("last");
  loader.reset();
  DrainQueuedCalls();
  EXPECT_TRUE(deliveries.Seen.isEmpty());
}

// Shut-down while a read runs, many times over: the destructor must always return (the watchdog
// ends the program otherwise) and never deliver afterwards. The gate is opened from another
// thread, before or after the destructor starts waiting, whichever comes first.
TEST(MarksLoader, ShutDownWhileReadingNeverHangs) {
  TWatchdog watchdog("200 loader shut-downs", 60000);
  TDeliveries deliveries;
  for (int round = 0; round < 200; ++round) {
    TReadGate gate;
    auto loader = std::make_unique<TMarksLoader>(GatedReader(gate));
    loader->SetOnResult(deliveries.Handler());
    gate.Close("p");
    loader->SetWanted({"p", "q"});
    ASSERT_TRUE(gate.WaitEntered("p"));
    std::thread opener([&gate] { gate.Open("p"); });
    loader.reset();
    opener.join();
  }
  // And with the real reader, a loader freed at once after its first request.
  TTempFolder folder;
  SaveDopMarks(folder.File("a.NEF"), Rated(2), 0);
  for (int round = 0; round < 200; ++round) {
    TMarksLoader loader;
    loader.SetOnResult(deliveries.Handler());
    loader.SetWanted({folder.File("a.NEF")});
  }
  DrainQueuedCalls();
  EXPECT_TRUE(deliveries.Seen.isEmpty());
}
