#pragma once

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
