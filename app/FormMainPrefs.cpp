// Preferences and the GPU renderer in the main window. The handlers are wired and called where
// they belong; applying the preferences and the preferences window are still to come.
#include "app/FormMain.h"

void TFormMain::MenuPreferencesClick() {
  ShowNotImplemented(QStringLiteral("menu.preferences"));
}

void TFormMain::ApplyPreferences() {}

void TFormMain::ApplyGpuPreference() {}

void TFormMain::GpuNotice(TGpuNotice) {}

void TFormMain::ShowGpuNotice(TGpuNotice) {}

QString TFormMain::GpuPreferenceInfo() {
  return {};
}
