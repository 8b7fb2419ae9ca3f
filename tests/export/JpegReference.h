#pragma once

#include <QByteArray>

#include "export/ExportImage.h"
#include "export/ExportTypes.h"

// The JPEG encoder as it was before it was vectorised: one pixel, one block and one bit at a time.
// The encoder must keep writing exactly its bytes.
QByteArray ReferenceJpeg(const TExportBitmap& bitmap, const TEncodeInfo& info, int quality,
                         TJpegChroma chroma);
