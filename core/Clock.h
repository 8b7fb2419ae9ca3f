#pragma once

#include <QtGlobal>
#include <functional>

// The program's one source of "now" for timers, merge windows and time-outs. Tests replace it with a
// clock they move by hand, so no test sleeps.
class TClock {
 public:
  using TSource = std::function<qint64()>;

  // Milliseconds on a monotonic scale (the origin is arbitrary).
  static qint64 NowMs();
  // Installs a replacement; an empty function restores the steady clock.
  static void SetSource(TSource source);
};

// A clock for tests: starts at 0 and moves only when told.
class TManualClock {
 public:
  TManualClock();
  ~TManualClock();
  TManualClock(const TManualClock&) = delete;
  TManualClock& operator=(const TManualClock&) = delete;

  void Advance(qint64 ms) { fNow += ms; }
  qint64 Now() const { return fNow; }

 private:
  qint64 fNow = 0;
};
