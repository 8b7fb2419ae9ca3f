// Photo loading and display. The handlers are wired to the filmstrip, the loaders and the viewer;
// their work is still to come.
#include "app/FormMain.h"

void TFormMain::LoadPhoto(const QString&, bool) {}

void TFormMain::FilmstripChange() {}

void TFormMain::PhotoResult(const TPhotoResult&) {}

void TFormMain::ViewerNeedFullSize() {}

void TFormMain::RequestMetadata(const QString&) {}

void TFormMain::MetadataResult(const QString&, const TPhotoMetadata&) {}

QString TFormMain::FailureText() const {
  return {};
}

QString TFormMain::PhotoInfoText() const {
  return {};
}

void TFormMain::UpdatePhotoTexts() {}

void TFormMain::FormKeyDown(int&, QChar&, Qt::KeyboardModifiers) {}
