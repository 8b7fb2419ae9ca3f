/*
 * Runs the two parallel row loops against the same contract: each row is handled once, in
 * non-empty ranges inside the count, and an exception thrown in a range reaches the caller. The
 * plain loop must also use several threads, while the one meant to run beside other work must
 * leave a thread of the pool free.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/ParallelRows.h"

namespace {

using TLoop = void (*)(int, const TRowRangeFunc&);
const TLoop Loops[] = {ParallelForRows, ParallelForRowsBeside};

}  // namespace

TEST(ParallelRowsTest, EveryRowRunsExactlyOnce) {
  for (const TLoop loop : Loops)
    for (int count : {0, 1, 2, 7, 1000, 4001}) {
      // The counters are atomic because ranges may run at the same time. With a count of 0 any
      // call would fail the range checks.
      std::vector<std::atomic<int>> hits(std::max(count, 1));
      loop(count, [&](int first, int end) {
        ASSERT_LE(0, first);
        ASSERT_LT(first, end);
        ASSERT_LE(end, count);
        for (int y = first; y < end; ++y)
          hits[y]++;
      });
      for (int y = 0; y < count; ++y)
        EXPECT_EQ(1, hits[y].load()) << "count " << count << " row " << y;
    }
}

TEST(ParallelRowsTest, RunsOnSeveralThreadsWhenThereIsWork) {
  cpu_set_t cpus;
  if (sched_getaffinity(0, sizeof(cpus), &cpus) != 0 || CPU_COUNT(&cpus) < 2)
    GTEST_SKIP() << "one core";
  std::mutex lock;
  std::set<std::thread::id> threads;
  ParallelForRows(256, [&](int first, int end) {
    // Enough work per row that the pool hands rows to other threads.
    volatile double sink = 0;
    for (int y = first; y < end; ++y)
      for (int i = 0; i < 200000; ++i)
        sink = sink + i;
    // Locked only after the work, so the ranges are not forced to run one after another.
    std::lock_guard<std::mutex> guard(lock);
    threads.insert(std::this_thread::get_id());
  });
  EXPECT_GT(threads.size(), 1u);
}

// The loop run beside an encoder never has the whole pool at once: each range holds its thread
// until the whole pool is in or a moment has passed.
TEST(ParallelRowsTest, BesideLeavesOneThreadOfThePool) {
  const int workers = ParallelWorkers();
  if (workers < 2) GTEST_SKIP() << "one thread";
  // A correct loop never gets all workers in at once, so without this shared deadline the waiting
  // ranges would spin forever.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  std::atomic<int> running{0}, most{0};
  ParallelForRowsBeside(4 * workers, [&](int, int) {
    const int now = ++running;
    // Raises the maximum without a lock. A failed exchange reloads seen, and the loop ends once
    // the stored value is at least now.
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    while (most.load() < workers && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
    --running;
  });
  EXPECT_GE(most.load(), 1);
  EXPECT_LE(most.load(), workers - 1);
}

TEST(ParallelRowsTest, FailureReachesTheCaller) {
  for (const TLoop loop : Loops)
    EXPECT_THROW(loop(100,
                      [](int first, int end) {
                        // Exactly one range contains row 50 however the rows are split, so a
                        // single range throws.
                        if (first <= 50 && 50 < end) throw std::runtime_error("row 50");
                      }),
                 std::runtime_error);
}
