/*
 * Narrows a photo list to the photos whose marks fit a filter made of two bit masks and a least
 * star count. FilterPhotoPaths asks PhotoFilterIsOpen first, so an open filter costs no sidecar
 * reads; otherwise it takes the caller's marks, or has LoadMarksOf read them, and tests path and
 * marks by index.
 */
#include "photodata/PhotoFilter.h"

#include "core/KelvoError.h"
#include "photodata/PhotoMarksStore.h"

TPhotoFilter OpenPhotoFilter() {
  return {AllStatusBits, AllColorBits, 0};
}

bool PhotoFilterIsOpen(const TPhotoFilter& filter) {
  return (filter.Statuses & AllStatusBits) == AllStatusBits &&
         (filter.Colors & AllColorBits) == AllColorBits && filter.MinRating <= 0;
}

// With Colors 5 (bits 0 and 2) a photo of colour ordinal 2 can pass, one of ordinal 1 cannot.
bool PhotoFilterMatches(const TPhotoFilter& filter, const TPhotoMarks& marks) {
  // Out-of-range ordinals (never made by our readers) match nothing rather than shift too far.
  return marks.Rating >= filter.MinRating && marks.Color < MarkColorCount &&
         marks.Status < ReviewStatusCount && (filter.Colors & (1 << marks.Color)) != 0 &&
         (filter.Statuses & (1 << marks.Status)) != 0;
}

QList<TPhotoMarks> LoadMarksOf(const QStringList& photoPaths) {
  QList<TPhotoMarks> result;
  result.reserve(photoPaths.size());
  for (const QString& path : photoPaths) {
    TMarksLoad load;
    try {
      result.append(LoadPhotoMarks(path, load));
    } catch (const EKelvoError&) {
      // A failed photo still adds an entry, since FilterPhotoPaths pairs marks and paths by index.
      result.append(TPhotoMarks::None());
    }
  }
  return result;
}

QStringList FilterPhotoPaths(const QStringList& photoPaths, const TPhotoFilter& filter,
                             const QList<TPhotoMarks>& marks) {
  if (PhotoFilterIsOpen(filter)) return photoPaths;
  const QList<TPhotoMarks> read =
      marks.size() == photoPaths.size() ? marks : LoadMarksOf(photoPaths);
  QStringList result;
  for (qsizetype i = 0; i < photoPaths.size(); ++i) {
    if (PhotoFilterMatches(filter, read[i])) result.append(photoPaths[i]);
  }
  return result;
}
