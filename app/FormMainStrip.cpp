// The filmstrip's panel and its thumbnail size.
#include <QSlider>
#include <QWidget>

#include "app/FormMain.h"
#include "core/Settings.h"

void TFormMain::FitFilmstripPanel() {
  // The strip, its tool bar above it, its top and bottom margins and the status bar below.
  fPanelBottom->setFixedHeight(int(fStrip->PreferredHeight()) + FilmstripBarHeight + 12 +
                               StatusHeight);
}

void TFormMain::ThumbSizeChange() {
  if (!fStrip) return;
  fStrip->SetThumbSize(fTrackThumb->value());
  FitFilmstripPanel();
  if (!fApplyingSettings) fSettings.SetThumbSize(fStrip->ThumbSize());
}
