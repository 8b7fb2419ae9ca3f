// The texts that go with the photo on screen: the viewer's message and busy state, the information
// panel's name and histogram, and the photo line at the status bar's right end.
#include <QFileInfo>
#include <QLabel>
#include <cmath>

#include "app/FormMain.h"
#include "app/PhotoInfoLine.h"
#include "bindings/GeometryBinding.h"
#include "core/TextMeasure.h"
#include "library/LibraryInfo.h"

namespace {

constexpr float PhotoInfoFontSize = 12;
constexpr int PhotoInfoPadding = 8;
// The label's own right margin, inside its width.
constexpr int PhotoInfoMargin = 12;

}  // namespace

QString TFormMain::FailureText() const {
  if (!fFailure) return {};
  if (fFailure->Unavailable) {
    switch (fFailure->Problem) {
      case lrpNotFound:
        return Tr(QStringLiteral("photo.libMissing"));
      case lrpWrongVersion:
        return TrFmt(QStringLiteral("photo.libVersion"), {fFailure->FoundVersion});
      case lrpBadLibrary:
        return Tr(QStringLiteral("photo.libBad"));
    }
  }
  return TrFmt(QStringLiteral("photo.error"), {fFailure->ErrorMessage});
}

QString TFormMain::PhotoInfoText() const {
  return PhotoInfoLine(fPhotoState == phDeveloping, fHasPhotoMeta ? &fPhotoMeta : nullptr);
}

void TFormMain::UpdatePhotoTexts() {
  if (!fViewer || !fLabelPhotoInfo) return;
  fViewer->SetMessage(fPhotoState == phNoPreview ? Tr(QStringLiteral("photo.noPreview"))
                      : fPhotoState == phFailed  ? FailureText()
                                                 : QString());
  fViewer->SetBusy(fPhotoState == phLoading || fPhotoState == phDeveloping);

  if (fInfo) {
    QImage picture;
    if (fViewer->HasImage())
      picture = !fViewer->Bitmap().isNull() || fLibHist.isNull() || WantsDevelop()
                    ? fViewer->Bitmap()
                    : fLibHist;
    fInfo->ShowPhoto(QFileInfo(fPhotoPath).fileName(), picture);
  }

  if (fDevelop && fViewer->Linear() != fHistogramImage) {
    fHistogramImage = fViewer->Linear();
    if (fGeoBinding)
      fGeoBinding->SetSourceSize(fHistogramImage ? fHistogramImage->NativeWidth() : 0,
                                 fHistogramImage ? fHistogramImage->NativeHeight() : 0);
    LookChanged(lsNone);
  }

  // Laying the text out to measure it costs a photo switch more than anything else here.
  const QString info = PhotoInfoText();
  if (fPhotoInfoSized == info) return;
  fPhotoInfoSized = info;
  fLabelPhotoInfo->setText(info);
  fLabelPhotoInfo->setFixedWidth(int(std::ceil(LayoutTextWidth(info, PhotoInfoFontSize))) +
                                 PhotoInfoPadding + PhotoInfoMargin);
}
