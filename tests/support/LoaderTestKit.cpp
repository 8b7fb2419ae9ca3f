/*
 * Lets a test step a worker thread and the main thread in a known order, with a time limit on the
 * waits. The gate keeps its closed and entered paths under one mutex, and one condition variable
 * signals both ways: a read has begun, or a path was opened.
 */
#include "tests/support/LoaderTestKit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr auto SafetyBound = std::chrono::seconds(10);

}  // namespace

bool ProcessEventsUntil(const std::function<bool()>& done, int safetyMs) {
  const QDeadlineTimer deadline(safetyMs);
  // Only to re-check the bound: deliveries themselves wake the loop.
  QTimer tick;
  tick.start(20);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

void DrainQueuedCalls() {
  bool reached = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
  ProcessEventsUntil([&reached] { return reached; });
}

void TReadGate::Close(const QString& path) {
  std::lock_guard<std::mutex> guard(fLock);
  fClosed.append(path);
}

void TReadGate::Open(const QString& path) {
  {
    std::lock_guard<std::mutex> guard(fLock);
    // Removes every entry, so one Open undoes repeated Close calls for the same path.
    fClosed.removeAll(path);
  }
  fChanged.notify_all();
}

void TReadGate::Pass(const QString& path) {
  std::unique_lock<std::mutex> guard(fLock);
  // Recorded before the wait, so WaitEntered can return while the read is still held.
  fEntered.append(path);
  fChanged.notify_all();
  // Bounded, so a broken test cannot keep the worker (and the loader's destructor) forever.
  fChanged.wait_for(guard, SafetyBound, [&] { return !fClosed.contains(path); });
}

bool TReadGate::WaitEntered(const QString& path, int count) {
  std::unique_lock<std::mutex> guard(fLock);
  // Entries are never removed, so the count covers the gate's whole life: waiting for a second
  // read needs a count of 2.
  return fChanged.wait_for(guard, SafetyBound, [&] { return fEntered.count(path) >= count; });
}

int TReadGate::Reads(const QString& path) {
  std::lock_guard<std::mutex> guard(fLock);
  return int(fEntered.count(path));
}

TWatchdog::TWatchdog(const char* what, int limitMs) {
  fThread = std::thread([this, what, limitMs] {
    std::unique_lock<std::mutex> guard(fLock);
    if (!fDone.wait_for(guard, std::chrono::milliseconds(limitMs), [this] { return fDisarmed; })) {
      std::fprintf(stderr, "Hung: %s did not end within %d ms\n", what, limitMs);
      // Ends at once without running destructors, which might wait on the very thread that hangs.
      std::_Exit(3);
    }
  });
}

TWatchdog::~TWatchdog() {
  {
    std::lock_guard<std::mutex> guard(fLock);
    fDisarmed = true;
  }
  fDone.notify_all();
  fThread.join();
}
