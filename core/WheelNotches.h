#pragma once

class QWheelEvent;

// Adds wheel deltas up into whole notches of 120, so that a touchpad's fractions of a notch act
// as a mouse wheel's notches do once they make one. One per control.
class TWheelNotches {
 public:
  // The whole notches this event completes, positive away from the user; the rest is kept for
  // the next event.
  int Add(const QWheelEvent* event);

 private:
  int fRest = 0;
};
