#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "export/ExportTypes.h"

// The plain records that carry an exported picture from the render to the file writers. Their
// byte arrays are implicitly shared and copied with the record.

// The finished pixels of one exported picture: rows top to bottom with no padding, each pixel red,
// green, blue, no alpha. A 16-bit sample is little-endian (writers of big-endian formats swap).
// Sample c of pixel (x, y) starts at byte ((y * Width + x) * 3 + c) * (Bits / 8). After the render
// the samples are final file values in the output space, with its transfer curve applied.
struct TExportBitmap {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Bits = 8;  // 8 or 16
  QByteArray Pixels;      // Width * Height * 3 * (Bits / 8) bytes
};

// The facts the EXIF tags are made of; an empty text, an invalid date or a number of 0 or less
// means "not known" and leaves its tag out.
struct TExifData {
  QString Make;
  QString Model;
  QString Lens;
  QString Software;         // the program's name
  QString Artist;           // the export settings' author
  QString Copyright;        // the export settings' copyright
  QDateTime Taken;          // capture instant; written as local time
  double ExposureTime = 0;  // seconds
  double FNumber = 0;
  double FocalLength = 0;  // millimetres
  std::int32_t Iso = 0;
  std::int32_t Width = 0;  // of the exported picture
  std::int32_t Height = 0;
  bool SpaceIsSrgb = false;  // the colour-space tag says sRGB, else uncalibrated
};

// What a writer embeds beside the pixels; an empty array or a Dpi below 1 means none.
struct TEncodeInfo {
  QByteArray IccProfile;
  std::int32_t Dpi = 0;
  QByteArray Exif;     // the finished EXIF block, for writers that embed a block
  TExifData ExifData;  // the facts, for the writer that puts the tags in its own directories (TIFF)
  TExportMetadata Metadata = xmNone;  // the level Exif was built for and the TIFF writer selects by
};

// A black bitmap of the given size and depth (8 or 16). Raises EIntOverflow when the byte count
// does not fit in 64 bits and EArgumentError for a negative size or another depth.
TExportBitmap NewExportBitmap(std::int32_t width, std::int32_t height, std::int32_t bits);
// The same with its samples left unset, for a caller that writes every one of them in parallel:
// a serial pass that zeroes them first would cost as much as a row of the work.
TExportBitmap UnsetExportBitmap(std::int32_t width, std::int32_t height, std::int32_t bits);
