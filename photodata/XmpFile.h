#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "photodata/PhotoMarks.h"
#include "photodata/XmlTree.h"

// The XMP sidecar shared with other photo programs. We read and write three of its properties, the
// rating (xmp:Rating), the colour label (xmp:Label) and the keywords (dc:subject), wherever another
// program keeps them, and leave everything else in the packet as it was.

// What an .xmp holds; each value is meaningful only when its flag is set.
struct TXmpMarks {
  bool HasRating = false;
  std::int32_t Rating = 0;  // -1 (rejected) to 5
  bool HasLabel = false;
  TMarkColor Color = mcNone;
  bool HasTags = false;
  QStringList Tags;
};

// The photo path with its extension replaced by ".xmp"; photos differing only in their extension
// share one sidecar.
QString XmpFileFor(const QString& photoPath);

// True when the file holds a usable XMP packet (which may hold none of the three properties).
// Raises EXmlError for a property element that holds more than one text.
bool ReadXmpMarks(const QString& xmpPath, TXmpMarks& marks);

// Writes the rating (-1 for a rejected photo), label and keywords of the marks into the file, or
// into a new packet when there is no file and something is to be written. True when written or
// when nothing needed writing; false when an existing file is unusable, which is then left as it
// was. Raises EXmlError as the reader does and EInOutError when the file cannot be written.
bool WriteXmpMarks(const QString& xmpPath, const TPhotoMarks& marks);
