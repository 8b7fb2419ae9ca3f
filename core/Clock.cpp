#include "core/Clock.h"

#include <chrono>

namespace {

TClock::TSource& Source() {
  static TClock::TSource source;
  return source;
}

}  // namespace

qint64 TClock::NowMs() {
  if (const auto& source = Source()) return source();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void TClock::SetSource(TSource source) { Source() = std::move(source); }

TManualClock::TManualClock() {
  TClock::SetSource([this] { return fNow; });
}

TManualClock::~TManualClock() { TClock::SetSource({}); }
