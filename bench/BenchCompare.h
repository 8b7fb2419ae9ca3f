#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

// Ours and a reference timed in every iteration, alternating which runs first so that neither
// always finds the warmer cache; the counters give both in milliseconds and their "ratio".

inline double BenchSeconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// prepare, when given, runs untimed before each of ours (work in place starts from the same input).
inline void CompareWithReference(benchmark::State& st, const std::function<void()>& ours,
                                 const std::function<void()>& reference,
                                 const std::function<void()>& prepare = {}) {
  double oursTotal = 0, referenceTotal = 0;
  bool referenceFirst = false;
  for (auto _ : st) {
    if (prepare) prepare();
    if (referenceFirst) referenceTotal += BenchSeconds(reference);
    const double t = BenchSeconds(ours);
    if (!referenceFirst) referenceTotal += BenchSeconds(reference);
    oursTotal += t;
    st.SetIterationTime(t);
    referenceFirst = !referenceFirst;
  }
  st.counters["ours_ms"] = benchmark::Counter(oursTotal * 1000, benchmark::Counter::kAvgIterations);
  st.counters["reference_ms"] =
      benchmark::Counter(referenceTotal * 1000, benchmark::Counter::kAvgIterations);
  st.counters["ratio"] = oursTotal / referenceTotal;
}
