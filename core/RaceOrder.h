#pragma once

// Orders told to ThreadSanitizer where the synchronisation happens inside a library it cannot see
// (TBB's scheduler, Qt's event queue): a RaceRelease on an address comes before every later
// RaceAcquire on it. The detector's own entry points are linked only into a ThreadSanitizer build;
// elsewhere they are null and these calls do nothing.
extern "C" void __tsan_acquire(void* addr) __attribute__((weak));
extern "C" void __tsan_release(void* addr) __attribute__((weak));

inline void RaceAcquire(void* sync) {
  if (__tsan_acquire) __tsan_acquire(sync);
}
inline void RaceRelease(void* sync) {
  if (__tsan_release) __tsan_release(sync);
}
