#pragma once

#include <QList>
#include <QStringList>
#include <cstdint>

#include "photodata/PhotoMarks.h"

// Selects photos by their marks: a photo passes when its status and colour are among the accepted
// ones and it has at least MinRating stars.
struct TPhotoFilter {
  std::int32_t Statuses = 0;  // bit n accepts the TReviewStatus of ordinal n
  std::int32_t Colors = 0;    // bit n accepts the TMarkColor of ordinal n
  std::int32_t MinRating = 0;
};

inline constexpr std::int32_t AllStatusBits = (1 << ReviewStatusCount) - 1;
inline constexpr std::int32_t AllColorBits = (1 << MarkColorCount) - 1;

// Accepts everything.
TPhotoFilter OpenPhotoFilter();
// Every status and colour bit set and MinRating 0 or less; other bits are not looked at.
bool PhotoFilterIsOpen(const TPhotoFilter& filter);
bool PhotoFilterMatches(const TPhotoFilter& filter, const TPhotoMarks& marks);

// The marks of each photo from its sidecars, in the order of the paths; a photo whose sidecars
// raise gets the empty marks.
QList<TPhotoMarks> LoadMarksOf(const QStringList& photoPaths);
// The paths whose marks pass the filter, in their order; all of them, with nothing read, for the
// open filter. marks[i] belongs to photoPaths[i]; marks of another count are read anew.
QStringList FilterPhotoPaths(const QStringList& photoPaths, const TPhotoFilter& filter,
                             const QList<TPhotoMarks>& marks);
