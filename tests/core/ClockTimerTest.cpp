/*
 * Drives TClockTimer through a TManualClock, so time moves only in Advance, and compares the exact
 * firings. A timer started while a manual clock exists runs on that clock, and TClock::NowMs reads
 * the same time inside handlers; with no manual clock the timer needs the Qt event loop, as the
 * last test shows. TTimerLog gathers firings from several timers in one list, which makes order
 * between timers as visible as the times themselves.
 */
#include "core/ClockTimer.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "core/Clock.h"
#include "tests/support/LoaderTestKit.h"
#include "tests/support/QtPrint.h"

namespace {

// Each timer's firings as "name@time".
struct TTimerLog {
  QStringList entries;
  // Sets interval, mode and handler but does not start the timer. The handler captures this log by
  // pointer, so the log must outlive any firing.
  void Attach(TClockTimer& timer, const QString& name, int interval, bool singleShot) {
    timer.SetInterval(interval);
    timer.SetSingleShot(singleShot);
    timer.OnTimeout = [this, name] {
      entries.append(name + u'@' + QString::number(TClock::NowMs()));
    };
  }
};

}  // namespace

TEST(ClockTimer, ManualClockFiresDueTimersInDueOrderAtTheirTimes) {
  TManualClock clock;
  TTimerLog log;
  TClockTimer slow, fast, tie;
  log.Attach(slow, "slow", 50, true);
  log.Attach(fast, "fast", 20, false);
  log.Attach(tie, "tie", 40, true);
  slow.Start();
  fast.Start();
  tie.Start();
  clock.Advance(19);
  EXPECT_TRUE(log.entries.isEmpty());
  // This single step from 19 to 70 covers five firings. Each handler sees its own due time, not
  // 70, and the repeating timer is next due at 80, beyond the end.
  clock.Advance(51);
  // At 40 the single shot goes first: the repeating timer was scheduled again only at 20.
  EXPECT_EQ(log.entries, QStringList({"fast@20", "tie@40", "fast@40", "slow@50", "fast@60"}));
  EXPECT_EQ(clock.Now(), 70);
  EXPECT_TRUE(fast.IsActive());
  EXPECT_FALSE(slow.IsActive());
  EXPECT_FALSE(tie.IsActive());
}

TEST(ClockTimer, StartRestartsAndStopEnds) {
  TManualClock clock;
  TTimerLog log;
  TClockTimer timer;
  log.Attach(timer, "t", 100, true);
  timer.Start();
  clock.Advance(60);
  // Restarting at 60 drops the firing due at 100 and sets a new one at 160, so time 120 is still
  // silent.
  timer.Start();
  clock.Advance(60);
  EXPECT_TRUE(log.entries.isEmpty());
  clock.Advance(40);
  EXPECT_EQ(log.entries, QStringList({"t@160"}));
  timer.Start();
  timer.Stop();
  clock.Advance(500);
  EXPECT_EQ(log.entries.size(), 1);
  EXPECT_FALSE(timer.IsActive());
}

TEST(ClockTimer, HandlersStoppingAndRestartingTimersAreRespectedWithinOneAdvance) {
  TManualClock clock;
  TTimerLog log;
  TClockTimer first, second, repeating;
  log.Attach(second, "second", 30, true);
  log.Attach(repeating, "repeat", 10, false);
  first.SetInterval(10);
  first.SetSingleShot(true);
  int firstCount = 0;
  first.OnTimeout = [&] {
    log.entries.append("first@" + QString::number(TClock::NowMs()));
    // Takes out a timer due at 30 while the clock is already advancing towards 100, so "second"
    // never appears in the log.
    second.Stop();
    if (++firstCount < 3) first.Start();  // a single shot starting itself again
  };
  // Replaces the handler that Attach installed, so that the timer can stop itself at 20.
  repeating.OnTimeout = [&] {
    log.entries.append("repeat@" + QString::number(TClock::NowMs()));
    if (TClock::NowMs() >= 20) repeating.Stop();
  };
  second.Start();
  first.Start();
  repeating.Start();
  clock.Advance(100);
  EXPECT_EQ(log.entries,
            QStringList({"first@10", "repeat@10", "first@20", "repeat@20", "first@30"}));
  EXPECT_FALSE(repeating.IsActive());
}

TEST(ClockTimer, HandlerMayDestroyItsTimer) {
  TManualClock clock;
  auto timer = std::make_unique<TClockTimer>();
  TClockTimer other;
  int otherCount = 0;
  other.SetInterval(5);
  other.OnTimeout = [&] { ++otherCount; };
  timer->SetInterval(5);
  // Destroys the timer, and with it the running handler's own function object; the other timer
  // must still fire at 5 and 10.
  timer->OnTimeout = [&] { timer.reset(); };
  timer->Start();
  other.Start();
  clock.Advance(12);
  EXPECT_EQ(timer, nullptr);
  EXPECT_EQ(otherCount, 2);
}

TEST(ClockTimer, TimersOfAManualClockEndWithIt) {
  TClockTimer timer;
  int count = 0;
  timer.SetInterval(5);
  timer.OnTimeout = [&] { ++count; };
  {
    TManualClock clock;
    timer.Start();
    EXPECT_TRUE(timer.IsActive());
  }
  EXPECT_FALSE(timer.IsActive());
  // A new clock does not revive a timer that was started on an earlier one.
  TManualClock later;
  later.Advance(100);
  EXPECT_EQ(count, 0);
}

TEST(ClockTimer, WithoutAManualClockItRunsOnTheEventLoop) {
  TClockTimer timer;
  timer.SetInterval(0);
  timer.SetSingleShot(true);
  int count = 0;
  timer.OnTimeout = [&] { ++count; };
  timer.Start();
  // Even with interval 0, Start does not call the handler directly; it waits for events to be
  // processed.
  EXPECT_TRUE(timer.IsActive());
  EXPECT_TRUE(ProcessEventsUntil([&] { return count == 1; }));
  EXPECT_FALSE(timer.IsActive());
}
