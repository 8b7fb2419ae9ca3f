#pragma once

#include <QtGlobal>
#include <functional>

// The program's one source of "now" for timers, merge windows and time-outs. Tests replace it with
// a clock they move by hand, so no test sleeps.
class TClock {
 public:
  using TSource = std::function<qint64()>;

  // Milliseconds on a monotonic scale (the origin is arbitrary).
  static qint64 NowMs();
  // Installs a replacement; an empty function restores the steady clock.
  static void SetSource(TSource source);
};

// A clock for tests: starts at 0 and moves only when told. While it exists, TClockTimer timers
// started meanwhile fire from Advance, each at its due time in the order they fall due.
class TManualClock {
 public:
  TManualClock();
  ~TManualClock();
  TManualClock(const TManualClock&) = delete;
  TManualClock& operator=(const TManualClock&) = delete;

  // Moves the clock on by ms, firing every timer that falls due on the way on the calling thread,
  // the clock reading each one's due time; timers stopped or started by a handler count at once.
  void Advance(qint64 ms);
  qint64 Now() const { return fNow; }
  static bool IsInstalled();

 private:
  qint64 fNow = 0;
};
