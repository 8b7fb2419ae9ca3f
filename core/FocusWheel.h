#pragma once

class QWidget;

// A closed drop-down list in a panel that scrolls must not change its choice while the wheel only
// passes over it: from now on the widget takes the wheel only while it has the keyboard focus the
// user gave it (a click, Tab, a short cut), and the wheel never gives it the focus; otherwise the
// wheel goes on to its parents. The focus a window hands its first control on activation, or a
// program's call, does not count.
void WheelOnlyWithFocus(QWidget* widget);
