// Marks in the main window: those of the current photo read, shown in the information panel and
// written back, those set on a thumbnail, and their record in the catalogue index with the tag
// suggestions it serves.
#include <QDir>
#include <QFileInfo>

#include "app/FormMain.h"
#include "app/ShellDialogs.h"
#include "library/LibraryInfo.h"
#include "photodata/CatalogDb.h"
#include "photodata/DopFile.h"
#include "photodata/MarksIndex.h"
#include "photodata/PhotoMarksStore.h"

QString IndexFolder(const QString& path) {
  // QFileInfo's path ends in "/" only for the root itself.
  return QFileInfo(path).path();
}

void TFormMain::ShowPhotoMarks(const QString& path) {
  if (path == fMarksPath) return;
  FlushMarks();
  fMarksPath = path;
  fMarksReadOnly = false;
  fMarks = TPhotoMarks::None();
  if (path.isEmpty()) {
    fInfo->ShowMarks(fMarks, false);
    return;
  }
  try {
    TMarksLoad load;
    fMarks = LoadPhotoMarks(path, load);
    fMarksReadOnly = load.ReadOnly;
  } catch (const std::exception&) {
    // Unreadable marks show as none; the photo stays editable.
    fMarks = TPhotoMarks::None();
  }
  fInfo->ShowMarks(fMarks, !fMarksReadOnly);
  fStrip->SetMarks(path, fMarks);
  if (!fMarks.IsEmpty()) IndexMarks(path, fMarks);
  UpdateTagSuggestions();
}

void TFormMain::FlushMarks() {
  if (fInfo && !fMarksPath.isEmpty()) fInfo->FlushPending();
}

void TFormMain::MarksEdited() {
  if (fMarksPath.isEmpty() || fMarksReadOnly) return;
  const TPhotoMarks marks = fInfo->CurrentMarks();
  if (marks.Equals(fMarks)) return;
  if (!PhotoThere(fMarksPath)) {
    // Marks of a photo that went can be written nowhere: the editors show what is stored and
    // take no more.
    fMarksReadOnly = true;
    fInfo->ShowMarks(fMarks, false);
    return;
  }
  bool xmpWritten = true;
  try {
    SavePhotoMarks(fMarksPath, marks, xmpWritten);
  } catch (const std::exception& error) {
    const QString message = ErrorMessage(error);
    fMarksFailure = TrFmt(QStringLiteral("marks.saveFailed"), {message});
    // At shut-down the status line goes with the window: the notes would be lost without a word,
    // unless the user already let them go at the close.
    if (fDestroyed) {
      if (!fCloseAnswered) ShowShutdownMessage(QFileInfo(fMarksPath).fileName(), fMarksFailure);
    } else {
      SetStatusArg(QStringLiteral("marks.saveFailed"), message);
    }
    return;
  }
  fMarksFailure.clear();
  fMarks = marks;
  if (fStrip) fStrip->SetMarks(fMarksPath, marks);
  IndexMarks(fMarksPath, marks);
  UpdateTagSuggestions();
  if (!xmpWritten) SetStatusKey(QStringLiteral("marks.xmpSkipped"));
}

void TFormMain::StripMarkEdit(int index, TMarkField field, int value) {
  const QString path = fStrip->PathAt(index);
  if (path.isEmpty()) return;
  const bool shown = path == fMarksPath;
  TPhotoMarks marks;
  if (shown) {
    if (fMarksReadOnly) return;
    // The editors' marks, so a notes edit in progress is saved with the mark.
    marks = fInfo->CurrentMarks();
  } else if (!fStrip->MarksAt(index, marks)) {
    return;
  }
  switch (field) {
    case mfRating:
      marks.Rating = value;
      break;
    case mfColor:
      marks.Color = TMarkColor(value);
      break;
    case mfStatus:
      marks.Status = TReviewStatus(value);
      break;
  }
  marks.Normalize();
  if (!PhotoThere(path)) {
    if (shown) {
      fMarksReadOnly = true;
      fInfo->ShowMarks(fMarks, false);
    }
    return;
  }
  bool xmpWritten = true;
  try {
    SavePhotoMarks(path, marks, xmpWritten);
  } catch (const std::exception& error) {
    SetStatusArg(QStringLiteral("marks.saveFailed"), ErrorMessage(error));
    return;
  }
  IndexMarks(path, marks);
  fStrip->SetMarks(path, marks);
  if (shown) {
    fMarks = marks;
    fInfo->ShowMarks(marks, true);
  }
  UpdateTagSuggestions();
  if (!xmpWritten) SetStatusKey(QStringLiteral("marks.xmpSkipped"));
}

void TFormMain::IndexMarks(const QString& path, const TPhotoMarks& marks) {
  if (!fDb) return;
  try {
    const QFileInfo file(path);
    IndexPhotoMarks(*fDb, IndexFolder(path), file.fileName(), marks, file.size(), FileTimeMs(path));
  } catch (const std::exception&) {
    // The index is derived from the sidecars, which hold the marks in any case.
  }
}

void TFormMain::UpdateTagSuggestions() {
  QStringList tags;
  if (fDb) {
    try {
      tags = UsedTags(*fDb);
    } catch (const std::exception&) {
      tags.clear();
    }
  }
  fInfo->SetTagSuggestions(tags);
}
