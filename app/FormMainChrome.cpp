// The custom title bar. Until it exists the window keeps the system frame and the top bar stays an
// ordinary bar below it.
#include "app/FormMain.h"

void TFormMain::SetupWindowChrome() {}

int TFormMain::ChromeHitTest(QPointF) {
  return 0;
}

void TFormMain::ChromeStateChanged() {}

void TFormMain::ChromeMaxButton(bool, bool) {}

void TFormMain::CaptionMinimizeClick() {}

void TFormMain::CaptionMaximizeClick() {}

void TFormMain::CaptionCloseClick() {}
