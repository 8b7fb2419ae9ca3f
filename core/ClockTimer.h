#pragma once

#include <QTimer>
#include <QtGlobal>
#include <algorithm>
#include <functional>

// A timer on the program's clock. It runs on a QTimer; while a TManualClock exists, a timer started
// then fires only when that clock is advanced past its due time, so tests never wait for one.
// Main thread only.
class TClockTimer {
 public:
  TClockTimer();
  ~TClockTimer();
  TClockTimer(const TClockTimer&) = delete;
  TClockTimer& operator=(const TClockTimer&) = delete;

  int Interval() const { return fInterval; }
  // Takes effect at the next Start.
  void SetInterval(int ms) { fInterval = std::max(0, ms); }
  bool IsSingleShot() const { return fSingleShot; }
  void SetSingleShot(bool singleShot) { fSingleShot = singleShot; }

  // Starts the interval anew, also when the timer is running.
  void Start();
  void Stop();
  bool IsActive() const;

  // Called on every expiry; a single-shot timer is already inactive then, so the handler may start
  // it again. The handler may also destroy the timer.
  std::function<void()> OnTimeout;

  // For TManualClock: the manual timer due first at or before the time (among equals the one
  // scheduled first, as Qt's timers keep it), or none; its due time in due.
  static TClockTimer* NextDue(qint64 until, qint64& due);
  // Fires a timer NextDue gave, after moving it on (repeating) or stopping it (single shot).
  static void FireDue(TClockTimer* timer);
  // A manual clock is going: its timers can never fire and are stopped.
  static void StopManualTimers();

 private:
  void Fire();

  QTimer fTimer;
  int fInterval = 0;
  bool fSingleShot = false;
  bool fManual = false;  // started while a manual clock existed
  qint64 fDue = 0;
  quint64 fOrder = 0;
};
