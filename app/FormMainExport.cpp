// The Export command: the export dialog on the filmstrip's photos, then the export run.
#include "app/FormMain.h"
#include "export/ExportRequest.h"
#include "export/FormExport.h"

void TFormMain::MenuExportClick() {
  if (!fStrip || fStrip->Count() == 0) {
    SetStatusKey(QStringLiteral("export.noPhotos"));
    return;
  }
  FlushEdits();
  TExportRequest request;
  request.CurrentPath = fPhotoPath;
  for (int i = 0; i < fStrip->Count(); ++i)
    request.FolderPaths << fStrip->PathAt(i);
  if (!fPhotoPath.isEmpty()) {
    int width = 0, height = 0;
    request.PreviewBgra = fStrip->ThumbnailBgra(fPhotoPath, width, height);
    request.PreviewWidth = width;
    request.PreviewHeight = height;
  }
  TFormExport::ExportWithDialog(request, this);
}
