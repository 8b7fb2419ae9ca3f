#include "core/ClockTimer.h"

#include <algorithm>
#include <vector>

#include "core/Clock.h"

namespace {

// The running timers that a manual clock fires.
std::vector<TClockTimer*>& ManualTimers() {
  static std::vector<TClockTimer*> timers;
  return timers;
}

quint64 NextOrder() {
  static quint64 order = 0;
  return ++order;
}

void RemoveManual(TClockTimer* timer) {
  auto& timers = ManualTimers();
  timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
}

}  // namespace

TClockTimer::TClockTimer() {
  QObject::connect(&fTimer, &QTimer::timeout, [this] { Fire(); });
}

TClockTimer::~TClockTimer() {
  RemoveManual(this);
}

void TClockTimer::Start() {
  Stop();
  if (TManualClock::IsInstalled()) {
    fManual = true;
    fDue = TClock::NowMs() + fInterval;
    fOrder = NextOrder();
    ManualTimers().push_back(this);
    return;
  }
  fManual = false;
  fTimer.setSingleShot(fSingleShot);
  fTimer.start(fInterval);
}

void TClockTimer::Stop() {
  fTimer.stop();
  RemoveManual(this);
}

bool TClockTimer::IsActive() const {
  if (fManual) {
    const auto& timers = ManualTimers();
    return std::find(timers.begin(), timers.end(), this) != timers.end();
  }
  return fTimer.isActive();
}

TClockTimer* TClockTimer::NextDue(qint64 until, qint64& due) {
  TClockTimer* next = nullptr;
  for (TClockTimer* timer : ManualTimers()) {
    if (timer->fDue > until) continue;
    if (!next || timer->fDue < next->fDue ||
        (timer->fDue == next->fDue && timer->fOrder < next->fOrder))
      next = timer;
  }
  if (next) due = next->fDue;
  return next;
}

void TClockTimer::FireDue(TClockTimer* timer) {
  if (timer->fSingleShot) {
    RemoveManual(timer);
  } else {
    // A zero interval would fire forever within one advance; a manual tick is at least 1 ms.
    timer->fDue += std::max(1, timer->fInterval);
    timer->fOrder = NextOrder();
  }
  timer->Fire();
}

void TClockTimer::StopManualTimers() {
  ManualTimers().clear();
}

void TClockTimer::Fire() {
  // A copy, so a handler that replaces the handler or destroys the timer stays valid while it runs.
  const auto call = OnTimeout;
  if (call) call();
}
