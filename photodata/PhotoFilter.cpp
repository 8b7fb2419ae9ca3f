#include "photodata/PhotoFilter.h"

TPhotoFilter OpenPhotoFilter() {
  return {AllStatusBits, AllColorBits, 0};
}

bool PhotoFilterIsOpen(const TPhotoFilter& filter) {
  return (filter.Statuses & AllStatusBits) == AllStatusBits &&
         (filter.Colors & AllColorBits) == AllColorBits && filter.MinRating <= 0;
}

bool PhotoFilterMatches(const TPhotoFilter& filter, const TPhotoMarks& marks) {
  // Out-of-range ordinals (never made by our readers) match nothing rather than shift too far.
  return marks.Rating >= filter.MinRating && marks.Color < MarkColorCount &&
         marks.Status < ReviewStatusCount && (filter.Colors & (1 << marks.Color)) != 0 &&
         (filter.Statuses & (1 << marks.Status)) != 0;
}
