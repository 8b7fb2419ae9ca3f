/*
 * Encodes an 8 bit RGB bitmap as a baseline JPEG in memory, with plain scalar code. ReferenceJpeg
 * first derives the quantiser and Huffman tables and writes the marker segments, then takes each
 * MCU through colour conversion, DCT, quantising and entropy coding. Every MCU row is a restart
 * interval with its own bit writer and DC predictors, so no row depends on another. The switches
 * between float and double decide the rounding, so reordering the arithmetic can change output
 * bytes.
 */
#include "tests/export/JpegReference.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "export/JpegWriter.h"

namespace {

// Both arrays are in row order; ZigZag is applied where they are read.
struct TRefQuant {
  std::array<std::uint8_t, 64> Values{};
  std::array<float, 64> Reciprocal{};
};

// Indexed by symbol, not by code. Size 0 means the symbol has no code.
struct TRefHuff {
  std::array<std::uint16_t, 256> Code{};
  std::array<std::uint8_t, 256> Size{};
};

struct TRefBits {
  std::vector<std::uint8_t> Data;
  std::uint64_t Accumulator = 0;
  int Bits = 0;

  void Put(std::uint32_t code, int size) {
    if (size == 0) return;
    // The mask keeps just the low size bits, which lets callers pass negative values. Fewer than 8
    // bits stay pending between calls; older ones above them are ignored.
    Accumulator = (Accumulator << size) | (code & ((1u << size) - 1));
    Bits += size;
    while (Bits >= 8) {
      Bits -= 8;
      const auto byte = std::uint8_t(Accumulator >> Bits);
      Data.push_back(byte);
      // A zero after 0xFF keeps a decoder from taking the data for a marker.
      if (byte == 0xFF) Data.push_back(0);
    }
  }
  void Flush() {
    // Pads with ones: 3 pending bits get 5 more, code 31. Going through Put also stuffs a final
    // 0xFF.
    if (Bits > 0) Put((1u << (8 - Bits)) - 1, 8 - Bits);
  }
};

void RefQuant(const std::array<std::uint8_t, 64>& base, int quality, TRefQuant& table) {
  const int q = std::clamp(quality, 1, 100);
  // Quality 75 gives scale 50, so a base of 16 becomes (800 + 50) / 100 = 8. Quality 100 gives
  // scale 0, and the clamp below lifts each value to 1.
  const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
  for (int i = 0; i < 64; ++i) {
    table.Values[i] = std::uint8_t(std::clamp((base[i] * scale + 50) / 100, 1, 255));
    // RefDctPass leaves its outputs scaled; folding that scale in here makes quantising one
    // multiplication per coefficient.
    table.Reciprocal[i] = float(
        1.0 / (double(table.Values[i]) * double(AanScale[i / 8]) * double(AanScale[i % 8]) * 8.0));
  }
}

// Canonical codes: they count up within a length and double at the next. Two codes of length 2 are
// 00 and 01, then length 3 starts at 100.
void RefHuffman(const std::array<std::uint8_t, 16>& counts, const std::uint8_t* symbols,
                TRefHuff& table) {
  std::uint32_t code = 0;
  int next = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < counts[length - 1]; ++i) {
      const std::uint8_t symbol = symbols[next++];
      table.Code[symbol] = std::uint16_t(code++);
      table.Size[symbol] = std::uint8_t(length);
    }
    code <<= 1;
  }
}

// Multiplies in double and rounds to float once, which can differ from a product with a float
// constant.
float Mul(float x, double c) {
  return float(double(x) * c);
}

// One-dimensional AAN transform in place, stride 1 for a row and 8 for a column. All inputs are
// read into the t values before the first write.
void RefDctPass(float* d, int stride) {
  const float t0 = d[0] + d[7 * stride], t7 = d[0] - d[7 * stride];
  const float t1 = d[stride] + d[6 * stride], t6 = d[stride] - d[6 * stride];
  const float t2 = d[2 * stride] + d[5 * stride], t5 = d[2 * stride] - d[5 * stride];
  const float t3 = d[3 * stride] + d[4 * stride], t4 = d[3 * stride] - d[4 * stride];
  const float e10 = t0 + t3, e13 = t0 - t3, e11 = t1 + t2, e12 = t1 - t2;
  d[0] = e10 + e11;
  d[4 * stride] = e10 - e11;
  const float z1 = Mul(e12 + e13, 0.707106781);
  d[2 * stride] = e13 + z1;
  d[6 * stride] = e13 - z1;
  const float o10 = t4 + t5, o11 = t5 + t6, o12 = t6 + t7;
  const float z5 = Mul(o10 - o12, 0.382683433);
  const float z2 = Mul(o10, 0.5411961) + z5;
  const float z4 = Mul(o12, 1.306562965) + z5;
  const float z3 = Mul(o11, 0.707106781);
  const float z11 = t7 + z3, z13 = t7 - z3;
  d[5 * stride] = z13 + z2;
  d[3 * stride] = z13 - z2;
  d[stride] = z11 + z4;
  d[7 * stride] = z11 - z4;
}

// The value must not be negative, since shifting -1 right never reaches 0; callers pass std::abs.
int RefBitCount(int value) {
  int bits = 0;
  for (; value != 0; value >>= 1)
    ++bits;
  return bits;
}

// Overwrites samples with their transform and leaves this block's DC in predictor for the
// component's next block.
void RefBlock(TRefBits& writer, float* samples, const TRefQuant& quant, int& predictor,
              const TRefHuff& dc, const TRefHuff& ac) {
  for (int row = 0; row < 8; ++row)
    RefDctPass(samples + row * 8, 1);
  for (int column = 0; column < 8; ++column)
    RefDctPass(samples + column, 8);
  int coefficient[64];
  for (int i = 0; i < 64; ++i) {
    const int n = ZigZag[i];
    // The offset makes the sum positive, so truncation rounds to nearest: -2.3 becomes 16382.2,
    // then 16382, then -2.
    coefficient[i] = int(double(samples[n]) * double(quant.Reciprocal[n]) + 16384.5) - 16384;
  }
  const int diff = coefficient[0] - predictor;
  predictor = coefficient[0];
  const int dcSize = RefBitCount(std::abs(diff));
  writer.Put(dc.Code[dcSize], dc.Size[dcSize]);
  // Negative values are sent as value - 1 in the low bits: -5 has size 3 and sends 010, the
  // complement of 101.
  if (dcSize > 0) writer.Put(std::uint32_t(diff < 0 ? diff - 1 : diff), dcSize);
  int run = 0;
  for (int i = 1; i < 64; ++i) {
    const int value = coefficient[i];
    if (value == 0) {
      ++run;
      continue;
    }
    // A symbol can hold a run of at most 15, so 0xF0 stands for 16 zeros: a run of 20 sends it
    // once and leaves 4.
    for (; run > 15; run -= 16)
      writer.Put(ac.Code[0xF0], ac.Size[0xF0]);
    const int size = RefBitCount(std::abs(value));
    writer.Put(ac.Code[run * 16 + size], ac.Size[run * 16 + size]);
    writer.Put(std::uint32_t(value < 0 ? value - 1 : value), size);
    run = 0;
  }
  // End of block replaces trailing zeros; it is left out when coefficient 63 is nonzero.
  if (run > 0) writer.Put(ac.Code[0x00], ac.Size[0x00]);
}

void Marker(QByteArray& out, int marker) {
  out.append(char(0xFF));
  out.append(char(marker));
}

// The length field counts its own two bytes, so content may have at most 65533.
void Segment(QByteArray& out, int marker, const QByteArray& content) {
  Marker(out, marker);
  out.append(char((content.size() + 2) >> 8));
  out.append(char((content.size() + 2) & 0xFF));
  out.append(content);
}

QByteArray Dht(int classAndId, const std::array<std::uint8_t, 16>& counts,
               const std::uint8_t* symbols, int count) {
  QByteArray content(1, char(classAndId));
  content.append(reinterpret_cast<const char*>(counts.data()), 16);
  content.append(reinterpret_cast<const char*>(symbols), count);
  return content;
}

}  // namespace

QByteArray ReferenceJpeg(const TExportBitmap& bitmap, const TEncodeInfo& info, int quality,
                         TJpegChroma chroma) {
  const int width = bitmap.Width, height = bitmap.Height;
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(bitmap.Pixels.constData());
  const bool half = chroma == jcHalf;
  const int mcu = half ? 16 : 8;
  const int columns = (width + mcu - 1) / mcu, rows = (height + mcu - 1) / mcu;
  TRefQuant lumaQ, chromaQ;
  RefQuant(LumaQuant, quality, lumaQ);
  RefQuant(ChromaQuant, quality, chromaQ);
  TRefHuff dcLuma, acLuma, dcChroma, acChroma;
  RefHuffman(DcLumaBits, DcValues.data(), dcLuma);
  RefHuffman(AcLumaBits, AcLumaValues.data(), acLuma);
  RefHuffman(DcChromaBits, DcValues.data(), dcChroma);
  RefHuffman(AcChromaBits, AcChromaValues.data(), acChroma);

  QByteArray out;
  Marker(out, 0xD8);
  QByteArray jfif("JFIF\0\1\1", 7);
  const int density = info.Dpi > 0 ? std::min(info.Dpi, 65535) : 1;
  // Unit 1 is dots per inch; without a DPI, unit 0 and 1:1 give only the pixel aspect.
  jfif.append(char(info.Dpi > 0 ? 1 : 0));
  for (int i = 0; i < 2; ++i) {
    jfif.append(char(density >> 8));
    jfif.append(char(density & 0xFF));
  }
  jfif.append(2, '\0');
  Segment(out, 0xE0, jfif);
  if (!info.Exif.isEmpty() && info.Exif.size() + 6 <= 65533)
    Segment(out, 0xE1, QByteArray("Exif\0\0", 6) + info.Exif);
  // 65519 is 65533 less the 12 byte name and two counters. An empty profile gives no chunk, 65520
  // bytes give two.
  const qsizetype chunks = (info.IccProfile.size() + 65518) / 65519;
  for (qsizetype k = 0; k < chunks; ++k) {
    QByteArray app2("ICC_PROFILE\0", 12);
    app2.append(char(k + 1));
    app2.append(char(chunks));
    app2.append(info.IccProfile.mid(k * 65519, 65519));
    Segment(out, 0xE2, app2);
  }
  QByteArray dqt;
  for (const TRefQuant* table : {&lumaQ, &chromaQ}) {
    dqt.append(char(table == &lumaQ ? 0 : 1));
    for (int i = 0; i < 64; ++i)
      dqt.append(char(table->Values[ZigZag[i]]));
  }
  Segment(out, 0xDB, dqt);
  const char sof[15] = {8,
                        char(height >> 8),
                        char(height & 0xFF),
                        char(width >> 8),
                        char(width & 0xFF),
                        3,
                        1,
                        char(half ? 0x22 : 0x11),
                        0,
                        2,
                        0x11,
                        1,
                        3,
                        0x11,
                        1};
  Segment(out, 0xC0, QByteArray(sof, 15));
  Segment(out, 0xC4, Dht(0x00, DcLumaBits, DcValues.data(), 12));
  Segment(out, 0xC4, Dht(0x10, AcLumaBits, AcLumaValues.data(), 162));
  Segment(out, 0xC4, Dht(0x01, DcChromaBits, DcValues.data(), 12));
  Segment(out, 0xC4, Dht(0x11, AcChromaBits, AcChromaValues.data(), 162));
  // The restart interval is one MCU row, matching the markers written after each row below.
  const char dri[2] = {char(columns >> 8), char(columns & 0xFF)};
  Segment(out, 0xDD, QByteArray(dri, 2));
  Segment(out, 0xDA, QByteArray("\3\1\0\2\x11\3\x11\0\x3F\0", 10));

  for (int r = 0; r < rows; ++r) {
    // Decoders reset their DC predictions at a restart marker, so the predictors must start at 0
    // again here.
    TRefBits writer;
    int dcY = 0, dcCb = 0, dcCr = 0;
    for (int c = 0; c < columns; ++c) {
      float y[4][64], cb[256], cr[256], block[64];
      for (int j = 0; j < mcu; ++j)
        for (int k = 0; k < mcu; ++k) {
          // Past the right and bottom edges the last pixel repeats, filling partial MCUs.
          const int px = std::min(c * mcu + k, width - 1), py = std::min(r * mcu + j, height - 1);
          const std::uint8_t* p = pixels + (std::size_t(py) * std::size_t(width) + px) * 3;
          const double red = p[0], green = p[1], blue = p[2];
          // With half chroma, j = 3 and k = 10 land in block 1 at row 3, column 2.
          float& ySample = half ? y[(j / 8) * 2 + k / 8][(j % 8) * 8 + k % 8] : y[0][j * 8 + k];
          ySample = float(0.299 * red + 0.587 * green + 0.114 * blue - 128.0);
          cb[j * mcu + k] = float(-0.168736 * red + -0.331264 * green + 0.5 * blue);
          cr[j * mcu + k] = float(0.5 * red + -0.418688 * green + -0.081312 * blue);
        }
      if (half) {
        for (int b = 0; b < 4; ++b)
          RefBlock(writer, y[b], lumaQ, dcY, dcLuma, acLuma);
        for (float* plane : {cb, cr}) {
          for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
              // The plane is 16 wide, so u * 32 skips two rows; s[16] and s[17] lie below s[0] and
              // s[1].
              const float* s = plane + u * 32 + v * 2;
              block[u * 8 + v] =
                  float(0.25 * (double(s[0]) + double(s[1]) + double(s[16]) + double(s[17])));
            }
          RefBlock(writer, block, chromaQ, plane == cb ? dcCb : dcCr, dcChroma, acChroma);
        }
      } else {
        RefBlock(writer, y[0], lumaQ, dcY, dcLuma, acLuma);
        RefBlock(writer, cb, chromaQ, dcCb, dcChroma, acChroma);
        RefBlock(writer, cr, chromaQ, dcCr, dcChroma, acChroma);
      }
    }
    // The marker must start on a byte boundary, and it goes straight to out so that its 0xFF is
    // not stuffed.
    writer.Flush();
    out.append(reinterpret_cast<const char*>(writer.Data.data()), qsizetype(writer.Data.size()));
    // Restart numbers cycle from 0 to 7; the last row is followed by the end marker instead.
    if (r + 1 < rows) Marker(out, 0xD0 + r % 8);
  }
  Marker(out, 0xD9);
  return out;
}
