#include "engine/ParallelRows.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>

#include "core/RaceOrder.h"

namespace {

// The order TBB's scheduler guarantees, told to ThreadSanitizer: everything before the loop comes
// before every range, and every range before the return. The scheduler synchronises inside the
// uninstrumented libtbb, where the race detector cannot see it; ranges stay unordered among
// themselves, so two ranges touching the same data are still reported.
class TRangeOrder {
 public:
  void LoopStarts() { RaceRelease(&fStart); }
  void RangeStarts() { RaceAcquire(&fStart); }
  void RangeEnds() { RaceRelease(&fEnd); }
  void LoopEnds() { RaceAcquire(&fEnd); }

 private:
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
  // Isolated: while its own rows are out, the calling thread helps only with them, never picking
  // up a range of another loop (a band of an export, say) that would hold up its return.
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(tbb::blocked_range<int>(0, rowCount, 1),
                      [&rows, &order](const tbb::blocked_range<int>& range) {
                        order.RangeStarts();
                        struct TRangeEnd {
                          TRangeOrder& Order;
                          ~TRangeEnd() { Order.RangeEnds(); }
                        } rangeEnd{order};
                        rows(range.begin(), range.end());
                      });
  });
}

void ParallelForRowsBeside(int rowCount, const TRowRangeFunc& rows) {
  static tbb::task_arena narrower(std::max(1, ParallelWorkers() - 1));
  narrower.execute([&] { ParallelForRows(rowCount, rows); });
}

int ParallelWorkers() {
  return std::max(1, tbb::this_task_arena::max_concurrency());
}
