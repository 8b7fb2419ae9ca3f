#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstdint>

#include "export/ExportImage.h"

// The program's own PNG encoder: a truecolour image of 8 or 16 bits per sample with the ICC
// profile (iCCP), the resolution (pHYs) and the EXIF block (eXIf) of the encode info. Only the
// compression itself is zlib's.

// Writes the whole file. Level 2 or below: zlib level 1 and the Sub filter on every row; 3: level 1
// with adaptive filters; 4 to 6: zlib's default level; 7 and above: level 9. Raises "PNG: no
// picture" before writing anything for an empty bitmap or another depth; a failed write raises
// EInOutError and leaves what was written.
void EncodePng(const TExportBitmap& bitmap, const TEncodeInfo& info, int level, QIODevice& out);

// One chunk: big-endian data length, type, data, and the CRC-32 of type and data.
void WriteChunkBytes(QIODevice& out, const char type[4], const QByteArray& data);

// The CRC-32 PNG uses, continued from crc (0 to start).
std::uint32_t PngCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count);

// The sum of the magnitudes of the filtered bytes (after the type byte), each read as signed.
std::uint32_t FilterCost(const unsigned char* candidate, std::size_t rowSize);

// IDAT chunks hold at most this much of the compressed stream.
inline constexpr qsizetype PngIdatMax = 1048576;
