#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Tools for the loaders' tests: waiting for queued deliveries on the main thread, holding a
// worker inside a read, and a watchdog that turns a hang into a failure.

// Runs the main thread's events until the condition holds; false once the safety bound passed.
bool ProcessEventsUntil(const std::function<bool()>& done, int safetyMs = 10000);

// Runs every call queued to the main thread so far: a marker queued now runs after all of them.
void DrainQueuedCalls();

// Reads of the gated paths wait inside the worker until the test opens the gate, so the test
// knows a read is under way. Every read is recorded in the order it began.
class TReadGate {
 public:
  void Close(const QString& path);
  void Open(const QString& path);
  // Called by the test's reader on the worker thread.
  void Pass(const QString& path);
  // Waits (bounded) until a read of the path has begun; false after the safety bound.
  bool WaitEntered(const QString& path, int count = 1);
  int Reads(const QString& path);

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  QStringList fClosed;
  QStringList fEntered;
};

// Ends the test program with a message when it is not disarmed in time, so that a hang fails
// instead of stalling the run.
class TWatchdog {
 public:
  TWatchdog(const char* what, int limitMs);
  ~TWatchdog();

 private:
  std::mutex fLock;
  std::condition_variable fDone;
  bool fDisarmed = false;
  std::thread fThread;
};
