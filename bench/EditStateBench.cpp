/*
 * Times three operations on an edit state of 200 keys: applying one change, writing it as indented
 * JSON text, and rebuilding it from parsed JSON. The state is built before the timed loop in each
 * case.
 */
#include <benchmark/benchmark.h>

#include "engine/EditState.h"

namespace {

// A state of 200 keys: numbers of eight targets plus a few JSON texts, as a heavily edited photo.
IEditState MakeState() {
  TEditChanges changes;
  // i / 25 gives prefixes m0 to m7; the last, from i = 175, holds 21 keys. The four changes below
  // bring 196 to 200.
  for (int i = 0; i < 196; ++i)
    changes.push_back(TEditChange::Number(QStringLiteral("m%1.p%2").arg(i / 25).arg(i), i * 0.37));
  changes.push_back(TEditChange::Json(QStringLiteral("g.curveLuma"),
                                      QStringLiteral("[[0.0000,0.0000],[0.2500,0.3100],[1.0000,1.0000]]")));
  changes.push_back(TEditChange::Json(QStringLiteral("masks"), QStringLiteral("[{\"id\":1,\"c\":[]}]")));
  changes.push_back(TEditChange::Text(QStringLiteral("g.note"), QStringLiteral("text")));
  changes.push_back(TEditChange::Number(QStringLiteral("g.exposure"), 0.5));
  return EmptyEditState()->Apply(changes);
}

void BM_ApplyOneChange(benchmark::State& st) {
  const IEditState state = MakeState();
  double v = 0;
  for (auto _ : st) {
    // A new value each round, applied to the same base state, so results don't pile up.
    v += 0.01;
    auto next = state->Apply({TEditChange::Number(QStringLiteral("g.exposure"), v)});
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_ApplyOneChange);

void BM_ToJsonText(benchmark::State& st) {
  const IEditState state = MakeState();
  for (auto _ : st) {
    auto text = JsonToUtf8(state->ToJson(), JsonIndentedCrLf);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ToJsonText);

void BM_FromJson(benchmark::State& st) {
  // Parsed once here, so text parsing stays out of the timing.
  const TJson json = ParseJson(JsonToUtf8(MakeState()->ToJson(), JsonIndentedCrLf));
  for (auto _ : st) {
    auto state = EditStateFromJson(&json);
    benchmark::DoNotOptimize(state);
  }
}
BENCHMARK(BM_FromJson);

}  // namespace
