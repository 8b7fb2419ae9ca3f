#include "photodata/PhotoMarksStore.h"

#include "core/Settings.h"
#include "photodata/DopFile.h"
#include "photodata/XmpFile.h"

namespace {

// The .xmp's values over the .dop's: a rejection keeps the stars it had, a rating lifts a
// rejection, and the keywords replace the tags as a whole.
void LayOver(TPhotoMarks& marks, const TXmpMarks& xmp) {
  if (xmp.HasRating) {
    if (xmp.Rating == -1) {
      marks.Status = rsRejected;
    } else {
      marks.Rating = xmp.Rating;
      if (marks.Status == rsRejected) marks.Status = rsUnset;
    }
  }
  if (xmp.HasLabel) marks.Color = xmp.Color;
  // Normalize, which the caller runs next, cleans the keywords and drops later duplicates.
  if (xmp.HasTags) marks.Tags = xmp.Tags;
}

}  // namespace

TPhotoMarks LoadPhotoMarks(const QString& photoPath, TMarksLoad& load) {
  load = {};
  TPhotoMarks marks;
  std::int64_t storedTime = 0;
  const TDopLoad outcome = LoadDopMarks(photoPath, marks, storedTime);
  load.ReadOnly = outcome == dlTooNew;
  load.Damaged = outcome == dlDamaged;

  const QString xmpPath = XmpFileFor(photoPath);
  const std::int64_t xmpTime = FileTimeMs(xmpPath);
  if (xmpTime == 0 || xmpTime == storedTime) return marks;
  TXmpMarks xmp;
  if (!ReadXmpMarks(xmpPath, xmp)) return marks;

  LayOver(marks, xmp);
  marks.Normalize();
  load.FromXmp = true;
  return marks;
}

void SavePhotoMarks(const QString& photoPath, const TPhotoMarks& marks, bool& xmpWritten) {
  const QString xmpPath = XmpFileFor(photoPath);
  xmpWritten = true;
  if (AppSettings().Prefs().Bool(PrefLibraryWriteXmp)) xmpWritten = WriteXmpMarks(xmpPath, marks);
  SaveDopMarks(photoPath, marks, FileTimeMs(xmpPath));
}
