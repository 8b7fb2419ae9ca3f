#pragma once

#include <functional>

class TFormMain;

// What tests and tools may add to a start.
struct TStartHooks {
  // Called with the main window once it is shown and the command line's actions are queued, just
  // before the message loop runs.
  std::function<void(TFormMain& window)> Started;
};

// The program's start: the application object (unless one exists), the style, the language, the
// main window, the command line's actions, then the message loop until the window closes; the
// window is freed before returning. A failure before the loop is reported (ReportFailure) and
// gives 1 with no window shown; otherwise the loop's exit code.
int StartKelvo(int& argc, char** argv, const TStartHooks& hooks = {});
