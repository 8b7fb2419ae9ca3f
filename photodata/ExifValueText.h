#pragma once

#include <QString>

#include "photodata/TagValue.h"

// The value text of one entry of IFD0, the Exif, GPS or interoperability directory: the rule of
// its tag (units, APEX conversions, enumerations, dates, coordinates, versions, comments) when the
// value fits that rule, else the generic text. An empty text means the entry gives no row.
// Maker-note entries always get the generic text here.
QString FormatExifValue(TIfdKind ifd, quint16 tag, const TTagValue& value);
