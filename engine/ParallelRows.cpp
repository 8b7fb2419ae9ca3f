#include "engine/ParallelRows.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

void ParallelForRows(int rowCount, const TRowRangeFunc& rows) {
  if (rowCount <= 0) return;
  if (rowCount == 1) {
    rows(0, 1);
    return;
  }
  // Single rows as the grain: an image row is thousands of pixels, so even one row outweighs the
  // cost of handing it to a thread, and the auto partitioner joins rows into larger ranges itself.
  tbb::parallel_for(
      tbb::blocked_range<int>(0, rowCount, 1),
      [&rows](const tbb::blocked_range<int>& range) { rows(range.begin(), range.end()); });
}
