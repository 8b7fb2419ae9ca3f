#pragma once

#include <QByteArray>
#include <QIODevice>
#include <array>
#include <cstdint>
#include <vector>

#include "export/ExportImage.h"
#include "export/ExportTypes.h"
#include "export/JpegKernels.h"

// The program's own baseline JPEG encoder: JFIF, Annex K quantisation tables scaled by the quality
// and Annex K Huffman tables, the Arai-Agui-Nakajima float DCT with its scaling folded into the
// quantisation, and one restart interval per MCU row so that the rows are encoded in parallel.
// Built with -ffp-contract=off, the same picture gives the same bytes on every run and machine.

// Natural index of each zigzag position.
extern const std::array<std::uint8_t, 64> ZigZag;
// T.81 Tables K.1 and K.2, natural order.
extern const std::array<std::uint8_t, 64> LumaQuant;
extern const std::array<std::uint8_t, 64> ChromaQuant;
// T.81 Tables K.3 to K.6: code-length counts and symbols.
extern const std::array<std::uint8_t, 16> DcLumaBits;
extern const std::array<std::uint8_t, 16> DcChromaBits;
extern const std::array<std::uint8_t, 12> DcValues;
extern const std::array<std::uint8_t, 16> AcLumaBits;
extern const std::array<std::uint8_t, 162> AcLumaValues;
extern const std::array<std::uint8_t, 16> AcChromaBits;
extern const std::array<std::uint8_t, 162> AcChromaValues;
// s[0] = 1, s[k] = sqrt(2) * cos(k * pi / 16): the scale of each DCT output.
extern const std::array<float, 8> AanScale;

struct TQuantTable {
  std::array<std::uint8_t, 64> Values{};  // natural order, 1..255
  std::array<float, 64> Reciprocal{};  // natural order; turns a raw DCT output into a coefficient
};

// Indexed by symbol; unused symbols hold 0.
struct THuffTable {
  std::array<std::uint16_t, 256> Code{};
  std::array<std::uint8_t, 256> Size{};
};

// The entropy-coded bytes of one MCU row. The bits gather in a 64-bit accumulator and go out as
// whole bytes without a branch on the data; the 0xFF bytes get their stuffed 0x00 when the row is
// flushed.
struct TBitWriter {
  std::vector<std::uint8_t> Data;
  std::int32_t Count = 0;         // bytes used
  std::uint64_t Accumulator = 0;  // the pending bits at its top, the rest 0
  std::int32_t Bits = 0;          // pending bits, 0 to 7 between calls
  std::int32_t Stuffed = 0;       // the bytes before this one have their stuffing

  explicit TBitWriter(std::size_t capacity = 4096) : Data(capacity) {}

  // Appends the size low-order bits of code (size 0 to 32).
  void Put(std::uint32_t code, int size);
  // Pads the last byte with 1-bits, writes it and stuffs a 0x00 after every 0xFF byte.
  void Flush();
  // Makes room for at least count more bytes.
  void Reserve(std::size_t count);
};

// The table of a base table scaled by the quality (clamped to 1..100).
void BuildQuant(const std::array<std::uint8_t, 64>& base, int quality, TQuantTable& table);
// Canonical codes of T.81 Annex C.
void BuildHuffman(const std::array<std::uint8_t, 16>& counts, const std::uint8_t* symbols,
                  THuffTable& table);
// The forward DCT of an 8 x 8 block in place; output (u, v) is the T.81 coefficient times
// 8 * s[u] * s[v].
void Dct(float* block);

void PutMarker(QIODevice& device, std::uint8_t marker);
void PutBE16(QIODevice& device, std::uint16_t value);
// The marker, the big-endian length (content + 2) and the content.
void PutSegment(QIODevice& device, std::uint8_t marker, const QByteArray& content);

// Writes an 8-bit bitmap as a baseline JFIF file from the device's current position, with the
// resolution, EXIF block and ICC profile of info (an EXIF block too long for one APP1 segment is
// left out). Raises EArgumentError for a bitmap it cannot write, before anything is written, and
// EInOutError when the device refuses bytes; what was written stays.
void EncodeJpeg(const TExportBitmap& bitmap, const TEncodeInfo& info, int quality,
                TJpegChroma chroma, QIODevice& device);
// The same with the given pixel kernels; both sets write the same bytes.
void EncodeJpeg(const TExportBitmap& bitmap, const TEncodeInfo& info, int quality,
                TJpegChroma chroma, QIODevice& device, const TJpegKernels& kernels);
