#pragma once

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>

#include "engine/LinearImage.h"
#include "export/ExportImage.h"
#include "export/ExportProgress.h"
#include "export/ExportSettings.h"
#include "export/Watermark.h"
#include "photo/RawFile.h"

// One RAW file carried all the way to one exported file: developed at full size, rendered with the
// edits of its .dop sidecar, named, and written through a ".part" file that is moved into place
// only once it is complete. Every failure becomes the photo's outcome, so an export goes on with
// the next photo.

enum TExportOutcomeKind { okDone, okSkipped, okFailed, okCancelled };

struct TExportOutcome {
  TExportOutcomeKind Kind = okFailed;
  QString Source;          // the RAW path as given
  QString Target;          // the file written (done) or the existing file (skipped), else empty
  QString Message;         // the failure text (failed, cancelled), else empty
  std::int64_t Bytes = 0;  // size of the written file (done)
  std::int32_t Width = 0;  // of the written picture (done)
  std::int32_t Height = 0;
};

// What the develop step hands on: the file's shot data and its full-size linear image.
struct TDevelopedPhoto {
  TRawMetadata Metadata;
  ILinearImage Image;
};

struct TExportSteps;

// The folder a photo is exported into: a subfolder beside it ("\", "/" and ":" become "_"; a blank
// name, "." and ".." become "Export"), the custom folder unless it is blank, or the photo's own.
QString ExportFolderFor(const QString& rawPath, const TExportSettings& settings);

// The target of folder/name.extension under the rule for existing files: false (skip) with the
// existing path for xcSkip; for xcRename the first free "name (n).extension", n from 2 to 9999.
// Any entry of that name counts as existing, a folder too. Raises EInOutError "Export: no free file
// name" when every one of those names is taken.
bool ResolveExportPath(const QString& folder, const QString& name, const QString& extension,
                       TExportConflict conflict, QString& target);

// The file's bytes through the writer of the settings' format.
void EncodeTo(const TExportBitmap& bitmap, const TEncodeInfo& info, const TExportSettings& settings,
              QIODevice& out);

// Opens the file with the token, develops it at full size to the linear working space and closes
// it; the image owns LibRaw's buffer. Raises ERawError (also when cancelled through the token).
TDevelopedPhoto DevelopForExport(const QString& rawPath, const IRawCancelToken& token);

// The exporter as ExportPhoto runs it, with the steps it is made of.
TExportOutcome ExportPhotoWith(const TExportSteps& steps, const QString& rawPath, int sequence,
                               int count, const TExportSettings& settings,
                               const TTextRasterizer& rasterizer, const TExportProgress& progress,
                               const IRawCancelToken& token);

// The steps an export is made of, each the real one unless replaced: tests hold a photo, fail a
// write halfway or script the per-photo call.
struct TExportSteps {
  std::function<TDevelopedPhoto(const QString& rawPath, const IRawCancelToken& token)> Develop =
      DevelopForExport;
  std::function<void(const TExportBitmap& bitmap, const TEncodeInfo& info,
                     const TExportSettings& settings, QIODevice& out)>
      Encode = EncodeTo;
  // The per-photo call of the export thread.
  std::function<TExportOutcome(const TExportSteps& steps, const QString& rawPath, int sequence,
                               int count, const TExportSettings& settings,
                               const TTextRasterizer& rasterizer, const TExportProgress& progress,
                               const IRawCancelToken& token)>
      Photo = ExportPhotoWith;
};

// Exports the photo with the 1-based sequence number among count photos. The progress (may be
// empty) is called from this thread and from pool threads: 0.12 once developed, up to 0.84 while
// rendering, 1 once the file is in place; a false answer before the write cancels the photo. A
// cancel during the write lets the file be finished. The existing-file rule is applied after the
// render. Raises nothing that derives from std::exception.
TExportOutcome ExportPhoto(const QString& rawPath, int sequence, int count,
                           const TExportSettings& settings, const TTextRasterizer& rasterizer,
                           const TExportProgress& progress, const IRawCancelToken& token);

// The outcome of a failure of one photo: cancelled for EExportCancelled and a LibRaw cancellation,
// else failed with the failure's message.
TExportOutcome OutcomeOfFailure(const QString& rawPath, std::exception_ptr failure);
