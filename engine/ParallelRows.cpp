#include "engine/ParallelRows.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

// ThreadSanitizer's own entry points, linked only into a ThreadSanitizer build and null elsewhere:
// a release on an address comes before every later acquire on it.
extern "C" void __tsan_acquire(void* addr) __attribute__((weak));
extern "C" void __tsan_release(void* addr) __attribute__((weak));

namespace {

// The order TBB's scheduler guarantees, told to ThreadSanitizer: everything before the loop comes
// before every range, and every range before the return. The scheduler synchronises inside the
// uninstrumented libtbb, where the race detector cannot see it; ranges stay unordered among
// themselves, so two ranges touching the same data are still reported.
class TRangeOrder {
 public:
  void LoopStarts() { Release(&fStart); }
  void RangeStarts() { Acquire(&fStart); }
  void RangeEnds() { Release(&fEnd); }
  void LoopEnds() { Acquire(&fEnd); }

 private:
  static void Acquire(void* sync) {
    if (__tsan_acquire) __tsan_acquire(sync);
  }
  static void Release(void* sync) {
    if (__tsan_release) __tsan_release(sync);
  }
  char fStart = 0, fEnd = 0;
};

}  // namespace

void ParallelForRows(int rowCount, const TRowRangeFunc& rows) {
  if (rowCount <= 0) return;
  if (rowCount == 1) {
    rows(0, 1);
    return;
  }
  TRangeOrder order;
  order.LoopStarts();
  struct TLoopEnd {
    TRangeOrder& Order;
    ~TLoopEnd() { Order.LoopEnds(); }
  } loopEnd{order};
  // Single rows as the grain: an image row is thousands of pixels, so even one row outweighs the
  // cost of handing it to a thread, and the auto partitioner joins rows into larger ranges itself.
  tbb::parallel_for(tbb::blocked_range<int>(0, rowCount, 1),
                    [&rows, &order](const tbb::blocked_range<int>& range) {
                      order.RangeStarts();
                      struct TRangeEnd {
                        TRangeOrder& Order;
                        ~TRangeEnd() { Order.RangeEnds(); }
                      } rangeEnd{order};
                      rows(range.begin(), range.end());
                    });
}
