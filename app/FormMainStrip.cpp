// The filmstrip's panel and thumbnail size, marks and the photo commands of its context menu. The
// marks and photo handlers are wired; their work is still to come.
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

void TFormMain::ShowPhotoMarks(const QString&) {}

void TFormMain::FlushMarks() {}

void TFormMain::MarksEdited() {}

void TFormMain::StripMarkEdit(int, TMarkField, int) {}

void TFormMain::IndexMarks(const QString&, const TPhotoMarks&) {}

void TFormMain::UpdateTagSuggestions() {}

void TFormMain::StripContextMenu(int, QPointF) {}

void TFormMain::PhotoRevert(const QString&) {}

void TFormMain::PhotoRotate(const QString&, bool) {}

void TFormMain::PhotoDelete(const QString&) {}
