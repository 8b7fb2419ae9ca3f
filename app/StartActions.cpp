/*
 * Turns command line actions into timers that call the main window. Queue makes one single-shot
 * timer per action and keeps it in fTimers, and its timeout hands the action to Run.
 */
#include "app/StartActions.h"

#include "app/FormMain.h"
#include "core/ClockTimer.h"

TStartActions::TStartActions() = default;

// Defined here because the header only declares TClockTimer, and unique_ptr needs the complete
// type to delete it.
TStartActions::~TStartActions() = default;

void TStartActions::Queue(const std::vector<TStartAction>& actions) {
  for (const TStartAction& action : actions) {
    auto timer = std::make_unique<TClockTimer>();
    timer->SetSingleShot(true);
    timer->SetInterval(action.DelayMs);
    // Captures a copy, so the caller's vector may go before the timer fires.
    timer->OnTimeout = [action] {
      if (FormMain) Run(action, *FormMain);
    };
    timer->Start();
    fTimers.push_back(std::move(timer));
  }
}

void TStartActions::Run(const TStartAction& action, TFormMain& window) {
  switch (action.Kind) {
    case saExport:
      window.MenuExportClick();
      break;
    case saSyncEdits:
      window.MenuSyncEditsClick();
      break;
    case saPresetPreview:
      window.TestPresetPreview(action.Number);
      break;
    case saImportPresets:
      window.ImportPresetFiles({action.FileName});
      break;
    case saPreferences:
      window.MenuPreferencesClick();
      break;
    case saAbout:
      window.MenuAboutClick();
      break;
  }
}
