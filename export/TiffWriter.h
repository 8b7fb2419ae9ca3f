#pragma once

#include <QIODevice>

#include "export/ExportImage.h"
#include "export/ExportTypes.h"

// A baseline little-endian RGB TIFF with one image of 8 or 16 bits per sample, in strips of about
// 512 KiB of pixel data made on all cores; with tcZip each strip is horizontally differenced and
// deflated. The ICC profile goes into IFD0 and the EXIF facts of the metadata level into IFD0 and
// an Exif IFD of the file's own; the EXIF block of the encode info is not used.

// Rows per strip for rows of the given length: max(1, 524288 div rowBytes).
int TiffRowsPerStrip(qint64 rowBytes);

// Writes the whole file. Raises "TIFF: no picture" for an empty bitmap or another depth, and every
// failure of the strips, before anything is written; a failed write raises EInOutError.
void EncodeTiff(const TExportBitmap& bitmap, const TEncodeInfo& info, TTiffCompression compression,
                QIODevice& out);

// Replaces each sample but the first pixel's by its difference from the same channel one pixel to
// the left, modulo 2^bits (16-bit samples as little-endian words).
void DifferenceRow(unsigned char* row, int width, int bits);
