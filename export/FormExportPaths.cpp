/*
 * Turns the dialog's scope and filter into the photos to export, and builds the summary, the
 * example name and the destination check from the same settings. Paths and PathCount take the same
 * three branches: the current photo alone, the whole folder when the filter is open, or the photos
 * whose marks pass. That last branch needs LoadMarks first, which fills fMarks in the order of the
 * folder's paths. Change one of the two without the other and the count shown no longer matches
 * the photos handed back.
 */
#include <QFileInfo>
#include <algorithm>

#include "core/Localizer.h"
#include "export/ExportNaming.h"
#include "export/FormExport.h"
#include "export/FormExportLayout.h"

// Which photos Export hands back, and the summary and example name made of them.

namespace {

const QString ExampleStem = QStringLiteral("DSC_0042");

}  // namespace

// Rooted means a path from "/"; the folder need not exist yet.
bool TFormExport::FolderCheck() const {
  if (fSettings.Folder != xfCustom) return true;
  // The text is trimmed before the test, so "  /photos/out" passes while "photos/out" and a field
  // of blanks do not.
  const QString folder = fSettings.CustomFolder.trimmed();
  return !folder.isEmpty() && folder.startsWith(u'/');
}

QString TFormExport::MakeSummary(qint64 count) {
  const TExportSettings& s = fSettings;
  QStringList lines;
  switch (s.Format) {
    case efJpeg:
      lines << QStringLiteral("JPEG, ") + TrFmt(QStringLiteral("export.sum.quality"), {s.Quality});
      break;
    case efPng:
    case efTiff:
      lines << (s.Format == efPng ? QStringLiteral("PNG, ") : QStringLiteral("TIFF, ")) +
                   TrFmt(QStringLiteral("export.sum.bits"), {s.BitDepth});
      break;
    case efWebp:
      lines << QStringLiteral("WebP, ") +
                   (s.WebpLossless ? Tr(QStringLiteral("export.sum.lossless"))
                                   : TrFmt(QStringLiteral("export.sum.quality"), {s.Quality}));
      break;
    case efGif:
      lines << QStringLiteral("GIF, ") + TrFmt(QStringLiteral("export.sum.colors"), {s.GifColors});
      break;
  }
  lines << (s.Resize ? TrFmt(QStringLiteral("export.sum.longSide"), {s.LongSide})
                     : Tr(QStringLiteral("export.sum.fullSize")));
  if (s.Format == efGif) {
    // GIF is stated as sRGB whatever s.Space holds, in line with the space control being disabled
    // for that format.
    lines << QStringLiteral("sRGB");
  } else {
    QString space = Tr(QLatin1String(SpaceKeys[s.Space]));
    // The space is named even when no profile goes into the file; the bracketed note then tells
    // the reader so.
    if (!(s.EmbedProfile && FormatHasProfile(s.Format)))
      space += QStringLiteral(" (") + Tr(QStringLiteral("export.sum.noProfile")) + u')';
    lines << space;
  }
  if (FormatHasDpi(s.Format)) lines << TrFmt(QStringLiteral("export.sum.dpi"), {s.Dpi});
  lines << TrPlural(QStringLiteral("export.sum.photos"), count, {count});
  if (!FolderCheck()) lines << Tr(QStringLiteral("export.customMissing"));
  // Lines are joined with CRLF; UpdateUi turns these into plain line feeds for the label and keeps
  // this form in fSummaryText.
  return lines.join(QStringLiteral("\r\n"));
}

QString TFormExport::ExampleName() {
  return ExampleNameFor(PathCount());
}

// Takes the count as an argument so that UpdateUi can filter the folder once and use the number
// three times. A count of 0 is passed on as 1, so the example never numbers photo 1 out of 0.
QString TFormExport::ExampleNameFor(qsizetype count) const {
  const QString name = fRequest.CurrentPath.isEmpty()
                           ? ExampleStem
                           : QFileInfo(fRequest.CurrentPath).completeBaseName();
  const QString nameTemplate = fSettings.NameTemplate.trimmed().isEmpty() ? QStringLiteral("{name}")
                                                                          : fSettings.NameTemplate;
  return ExpandNameTemplate(nameTemplate, name, QString(), 1, int(std::max<qsizetype>(1, count)),
                            QDateTime()) +
         u'.' + QLatin1String(ExportFileExtensions[fSettings.Format]);
}

QStringList TFormExport::Paths() {
  if (!fScopeFolder)
    return fRequest.CurrentPath.isEmpty() ? QStringList() : QStringList{fRequest.CurrentPath};
  if (ExportFilterIsOpen(fSettings)) return fRequest.FolderPaths;
  LoadMarks();
  QStringList paths;
  // The index serves both lists: fMarks[i] belongs to FolderPaths[i], and the result keeps the
  // folder's order.
  for (qsizetype i = 0; i < fRequest.FolderPaths.size(); ++i)
    if (Passes(fMarks[size_t(i)])) paths << fRequest.FolderPaths[i];
  return paths;
}

qsizetype TFormExport::PathCount() {
  if (!fScopeFolder) return fRequest.CurrentPath.isEmpty() ? 0 : 1;
  if (ExportFilterIsOpen(fSettings)) return fRequest.FolderPaths.size();
  LoadMarks();
  return std::count_if(fMarks.begin(), fMarks.end(),
                       [this](const TPhotoMarks& marks) { return Passes(marks); });
}

bool TFormExport::Passes(const TPhotoMarks& marks) const {
  return ExportFilterMatches(fSettings, marks.Rating, marks.Color, marks.Status);
}

void TFormExport::LoadMarks() {
  // The flag, not the size of fMarks, tells whether the marks were read. They are read on the
  // first call made with a closed filter and reused for later filter changes.
  if (fMarksLoaded) return;
  const TFormExportSeams& seams = FormExportSeams();
  fMarks.clear();
  fMarks.reserve(size_t(fRequest.FolderPaths.size()));
  for (const QString& path : fRequest.FolderPaths)
    fMarks.push_back(seams.ReadMarks(path));
  fMarksLoaded = true;
}
