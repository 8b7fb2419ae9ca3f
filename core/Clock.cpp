/*
 * Reads time from a replaceable source, or from the steady clock when that is empty. A manual
 * clock installs itself as the source and drives TClockTimer when advanced.
 */
#include "core/Clock.h"

#include <algorithm>
#include <chrono>

#include "core/ClockTimer.h"

namespace {

TClock::TSource& Source() {
  static TClock::TSource source;
  return source;
}

TManualClock* Installed = nullptr;

}  // namespace

qint64 TClock::NowMs() {
  if (const auto& source = Source()) return source();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TClock::SetSource(TSource source) {
  Source() = std::move(source);
}

TManualClock::TManualClock() {
  TClock::SetSource([this] { return fNow; });
  Installed = this;
}

TManualClock::~TManualClock() {
  TClockTimer::StopManualTimers();
  Installed = nullptr;
  TClock::SetSource({});
}

void TManualClock::Advance(qint64 ms) {
  const qint64 target = fNow + ms;
  qint64 due = 0;
  // The next timer is looked up after each firing: from 0, Advance(100) fires a repeating 30 ms
  // timer at 30, 60 and 90, then ends at 100.
  while (TClockTimer* timer = TClockTimer::NextDue(target, due)) {
    fNow = std::max(fNow, due);
    TClockTimer::FireDue(timer);
  }
  fNow = target;
}

bool TManualClock::IsInstalled() {
  return Installed != nullptr;
}
