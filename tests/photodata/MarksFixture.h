#pragma once

#include <QStringList>

#include "photodata/PhotoMarks.h"

// Marks written in one line, for the tests of everything that stores or combines them.
inline TPhotoMarks Marks(int rating, TMarkColor color, TReviewStatus status,
                         QStringList tags = {}) {
  TPhotoMarks marks;
  marks.Rating = rating;
  marks.Color = color;
  marks.Status = status;
  marks.Tags = std::move(tags);
  return marks;
}
