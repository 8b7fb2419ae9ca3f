#pragma once

#include <memory>
#include <vector>

#include "app/CommandLine.h"

class TClockTimer;
class TFormMain;

// The command line's actions, each a single shot on the program's clock started when queued, so
// the delays count from the end of the main window's construction and actions due together run in
// the order queued. Each reaches the main window through FormMain when it runs, and nothing runs
// once the actions are freed (before the window at shut-down).
class TStartActions {
 public:
  TStartActions();
  ~TStartActions();
  TStartActions(const TStartActions&) = delete;
  TStartActions& operator=(const TStartActions&) = delete;

  void Queue(const std::vector<TStartAction>& actions);
  // Runs one action on the main window, as its menu command or panel button does.
  static void Run(const TStartAction& action, TFormMain& window);

 private:
  std::vector<std::unique_ptr<TClockTimer>> fTimers;
};
