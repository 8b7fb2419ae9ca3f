#include "core/WheelNotches.h"

#include <QWheelEvent>

namespace {

constexpr int NotchDelta = 120;

}  // namespace

int TWheelNotches::Add(const QWheelEvent* event) {
  // Some platforms turn a vertical wheel held with Shift into a horizontal one.
  const QPoint delta = event->angleDelta();
  fRest += delta.y() != 0 ? delta.y() : delta.x();
  const int notches = fRest / NotchDelta;
  fRest -= notches * NotchDelta;
  return notches;
}
