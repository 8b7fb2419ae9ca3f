#pragma once

#include "export/ExportImage.h"

// Whether a writer can read the bitmap as it stands: a positive size, 8 or 16 bits, and exactly the
// bytes that size takes (a shorter array would be read past its end).
bool BitmapIsWhole(const TExportBitmap& bitmap);
