#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include "export/ExportImage.h"

// WebP files through libwebp, loaded at run time, or else its cwebp program run on a temporary PNG.
// An ICC profile or EXIF block is added by rebuilding the encoder's simple file as an extended one.

// Whether WebP can be written; otherwise the reason. Makes the one search of the run on the first
// call from any thread; later calls only read its outcome.
bool WebpAvailable(QString& reason);

// Writes the whole file. Fails with the search's reason, "WebP: needs an 8 bit picture", "WebP: the
// picture is too large for the format (16383 pixels a side)", or the encoder's failure, before
// anything is written. Quality is clamped to 0..100. A started cwebp is never stopped early: it
// runs to its end or to the 20-minute time-out.
void EncodeWebp(const TExportBitmap& bitmap, const TEncodeInfo& info, int quality, bool lossless,
                QIODevice& out);

// The encoder's file unchanged when there is neither profile nor EXIF block; otherwise RIFF with
// VP8X, ICCP, the encoder's image chunks and EXIF. Fails with "WebP: unexpected output of the
// encoder" when the bytes are not a RIFF WebP file.
QByteArray WrapWebp(const QByteArray& encoded, int width, int height, const QByteArray& iccProfile,
                    const QByteArray& exif);

inline constexpr int WebpSideMax = 16383;
inline constexpr int CwebpTimeoutMs = 1200000;

// What a search found: the library's path, else the program's, else the reason.
struct TWebpFound {
  QString Library;
  QString Tool;
  QString Reason;
};

// For tests: the search for the given program folder, with or without the system's loader path and
// PATH, and the time-out cwebp gets. With install its outcome becomes the run's.
TWebpFound SearchWebpFor(const QString& programFolder, bool systemLookup, int toolTimeoutMs,
                         bool install);
