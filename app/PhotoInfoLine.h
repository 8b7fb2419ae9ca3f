#pragma once

#include <QString>

#include "photo/RawFile.h"

// The photo line at the status bar's right end: "Developing…" while the photo develops, then the
// camera model, ISO, exposure time, f-number, focal length and the upright size, each only when
// known, joined by "   ·   ". Numbers in the user's decimal separator; halves round to even.
QString PhotoInfoLine(bool developing, const TRawMetadata* meta);
