#pragma once

#include <functional>

// The one place where pixel work is spread over the thread pool. A row function gets a half-open
// range of rows [firstRow, endRow) and must touch only those rows of its output; the call returns
// when every row is done. Pool threads run the ranges, and the caller's thread helps, so it is safe
// to call from any thread, including from inside another parallel loop.
using TRowRangeFunc = std::function<void(int firstRow, int endRow)>;

// Runs rows 0 .. rowCount - 1. Nothing happens for rowCount <= 0. A failure raised by the row
// function is raised again on the calling thread once the loop has stopped.
void ParallelForRows(int rowCount, const TRowRangeFunc& rows);

// ParallelForRows on one thread fewer than the pool has, for a loop that runs beside a thread busy
// with its own work (an encoder taking the rows as they are done), so that the two do not take
// turns on one core. On a single-core pool the same as ParallelForRows.
void ParallelForRowsBeside(int rowCount, const TRowRangeFunc& rows);

// How many threads the pool runs ranges on, the caller's included: at least 1.
int ParallelWorkers();
