#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

#include "photodata/ByteSource.h"
#include "photodata/Metadata.h"

// Reads the metadata of a photo file into its four sections: TIFF-based RAW files (the TIFF
// directories of the file itself), Fujifilm RAF files (the EXIF data of the embedded JPEG) and
// JPEG data (APP1 EXIF, APP13 IPTC, APP2 ICC in chunks). Reads only, never raises to its caller:
// damage gives the rows read up to it.

// The blocks collected from a JPEG's marker segments.
struct TJpegBlocks {
  QByteArray Exif;
  QByteArray Iptc;
  QByteArray Icc;
};

// Scans the marker segments of the JPEG at [start, start + length) of the source, up to the start
// of the scan; the ICC chunks are joined by their sequence numbers.
void ScanJpeg(TByteSource& source, qint64 start, qint64 length, TJpegBlocks& blocks);

// Walks a Nikon or Fujifilm maker note into the section; true when the section holds rows
// afterwards. A note of another maker reads nothing.
bool DecodeMakerNote(const QByteArray& bytes, TMetaSection& section, TReadBudget& budget);

// Deletes every row of exactly that name.
void RemoveRow(TMetaSection& section, const QString& name);

// The metadata of an open, seekable device; only sections with rows, in the order EXIF, MAKER
// NOTE, IPTC, ICC.
std::unique_ptr<TPhotoMetadata> ReadMetadataFromStream(QIODevice& stream);

// The same for a file; empty metadata when it is no regular file or cannot be opened.
std::unique_ptr<TPhotoMetadata> ReadPhotoMetadata(const QString& path);
