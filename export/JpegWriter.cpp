#include "export/JpegWriter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/KelvoError.h"
#include "engine/ParallelRows.h"
#include "export/DeviceWrite.h"

const std::array<std::uint8_t, 64> ZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const std::array<std::uint8_t, 64> LumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

const std::array<std::uint8_t, 64> ChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

const std::array<std::uint8_t, 16> DcLumaBits = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const std::array<std::uint8_t, 16> DcChromaBits = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const std::array<std::uint8_t, 12> DcValues = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const std::array<std::uint8_t, 16> AcLumaBits = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};
const std::array<std::uint8_t, 162> AcLumaValues = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52,
    0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
    0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3,
    0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
    0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA};

const std::array<std::uint8_t, 16> AcChromaBits = {0, 2, 1, 2, 4, 4, 3, 4,
                                                   7, 5, 4, 4, 0, 1, 2, 0x77};
const std::array<std::uint8_t, 162> AcChromaValues = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
    0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18,
    0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4,
    0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA,
    0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7,
    0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA};

const std::array<float, 8> AanScale = {1.0f, 1.3870399f,  1.306563f,  1.1758755f,
                                       1.0f, 0.78569496f, 0.5411961f, 0.27589938f};

namespace {

constexpr int MaxSide = 65500;
constexpr std::uint8_t MarkerSoi = 0xD8, MarkerEoi = 0xD9, MarkerApp0 = 0xE0, MarkerApp1 = 0xE1,
                       MarkerApp2 = 0xE2, MarkerDqt = 0xDB, MarkerSof0 = 0xC0, MarkerDht = 0xC4,
                       MarkerDri = 0xDD, MarkerSos = 0xDA, MarkerRst0 = 0xD0;
// Content bytes of one segment, and of the ICC chunk after its 14-byte header.
constexpr qsizetype MaxSegmentContent = 65533;
constexpr qsizetype IccChunk = 65519;

// A product with a double constant, rounded once to single precision.
inline float Mul(float x, double c) {
  return float(double(x) * c);
}

// One pass of the AAN DCT over eight values stride apart.
inline void DctPass(float* d, int stride) {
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

// Where a bit writer stands: the next byte and the bits not yet written.
struct TBitState {
  std::uint8_t* Out;
  std::uint64_t Accumulator;  // the pending bits at its top, the rest 0
  int Bits;                   // pending bits

  // Appends a code of size bits that has no bits above them; the pending bits and size together
  // are 1 to 64.
  void Put(std::uint32_t code, int size) {
    Accumulator |= std::uint64_t(code) << (64 - Bits - size);
    Bits += size;
  }
  // Writes the whole pending bytes, always storing eight.
  void Drain() {
    const std::uint64_t bigEndian = __builtin_bswap64(Accumulator);
    std::memcpy(Out, &bigEndian, 8);
    Out += Bits >> 3;
    Accumulator <<= Bits & ~7;
    Bits &= 7;
  }
  // Pads the last byte with 1-bits and writes it.
  void PadAndDrain() {
    if (Bits % 8 != 0) Put((1u << (8 - Bits % 8)) - 1, 8 - Bits % 8);
    Drain();
  }
};

// A bit writer opened with room for what its state writes. The coder keeps the state in locals
// while it codes a block: a byte stored through the output pointer could otherwise be the state
// itself, which would then be stored and reloaded after every byte.
class TBitSink {
 public:
  TBitSink(TBitWriter& writer, std::size_t room) : fWriter(writer) {
    writer.Reserve(room + 8);
    State = {writer.Data.data() + writer.Count, writer.Accumulator, writer.Bits};
  }
  ~TBitSink() {
    fWriter.Count = std::int32_t(State.Out - fWriter.Data.data());
    fWriter.Accumulator = State.Accumulator;
    fWriter.Bits = State.Bits;
  }
  TBitSink(const TBitSink&) = delete;
  TBitSink& operator=(const TBitSink&) = delete;

  TBitState State;

 private:
  TBitWriter& fWriter;
};

// Bytes one block can take before stuffing: 64 codes of 16 bits with up to 11 value bits each,
// three ZRL codes, the pending byte and the eight bytes a drain stores.
constexpr std::size_t BlockRoom = 512;

inline int BitCount(int value) {
  return value == 0 ? 0 : 32 - __builtin_clz(unsigned(value));
}

// The low size bits of a value as a coefficient's extra bits: value, or value - 1 when negative.
inline std::uint32_t ValueBits(int value, int size) {
  return std::uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1);
}

// The size of a coefficient or DC difference (its bit count) in the low 5 bits and its extra bits
// above them, read from one table entry for the values an 8-bit picture gives.
constexpr int SymbolReach = 2048;

inline std::uint32_t MakeSymbolEntry(int value) {
  const int size = BitCount(std::abs(value));
  return ValueBits(value, size) << 5 | std::uint32_t(size);
}

struct TSymbolBits {
  std::uint16_t Entry[2 * SymbolReach];

  TSymbolBits() {
    for (int value = -SymbolReach; value < SymbolReach; ++value)
      Entry[value + SymbolReach] = std::uint16_t(MakeSymbolEntry(value));
  }
};

const TSymbolBits& SymbolBits() {
  static const TSymbolBits table;
  return table;
}

inline std::uint32_t SymbolEntry(const TSymbolBits& table, int value) {
  if (unsigned(value + SymbolReach) < unsigned(2 * SymbolReach))
    return table.Entry[value + SymbolReach];
  return MakeSymbolEntry(value);
}

// For each byte k of a mask over natural indices and each value of that byte, the zigzag
// positions of those indices as a mask.
struct TZigZagMasks {
  std::uint64_t Positions[8][256];

  TZigZagMasks() {
    int position[64];
    for (int i = 0; i < 64; ++i)
      position[ZigZag[i]] = i;
    for (int k = 0; k < 8; ++k)
      for (int b = 0; b < 256; ++b) {
        std::uint64_t mask = 0;
        for (int j = 0; j < 8; ++j)
          if (b & (1 << j)) mask |= std::uint64_t(1) << position[k * 8 + j];
        Positions[k][b] = mask;
      }
  }
};

const TZigZagMasks& ZigZagMasks() {
  static const TZigZagMasks masks;
  return masks;
}

// Bit i set where the coefficient at zigzag position i is not 0.
inline std::uint64_t NonZeroInZigZag(const std::int16_t* coefficients) {
  std::uint64_t natural = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(coefficients + 16 * i));
    const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(coefficients + 16 * i + 8));
    // Saturation keeps every value that is not 0 away from 0.
    const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_packs_epi16(a, b), zero));
    natural |= std::uint64_t(std::uint16_t(~zeros)) << (16 * i);
  }
#else
  for (int n = 0; n < 64; ++n)
    natural |= std::uint64_t(coefficients[n] != 0) << n;
#endif
  const auto& at = ZigZagMasks().Positions;
  return (at[0][natural & 0xFF] | at[1][(natural >> 8) & 0xFF]) |
         (at[2][(natural >> 16) & 0xFF] | at[3][(natural >> 24) & 0xFF]) |
         (at[4][(natural >> 32) & 0xFF] | at[5][(natural >> 40) & 0xFF]) |
         (at[6][(natural >> 48) & 0xFF] | at[7][natural >> 56]);
}

// Entropy-codes one block of quantised coefficients in natural order; the sink has BlockRoom
// bytes for it.
void PutCoefficients(TBitSink& sink, const std::int16_t* coefficients, int& predictor,
                     const THuffTable& dc, const THuffTable& ac) {
  // A code with its value bits takes at most 27 bits, so two go in between drains of the
  // accumulator (at most 7 bits pending after a drain).
  const TSymbolBits& symbolBits = SymbolBits();
  TBitState bits = sink.State;
  std::uint64_t nonZero = NonZeroInZigZag(coefficients) & ~std::uint64_t(1);
  const int diff = coefficients[0] - predictor;
  predictor = coefficients[0];
  const std::uint32_t dcEntry = SymbolEntry(symbolBits, diff);
  const int dcSize = int(dcEntry & 31);
  bits.Put((std::uint32_t(dc.Code[dcSize]) << dcSize) | dcEntry >> 5, dc.Size[dcSize] + dcSize);

  // The AC coefficients jump from one non-zero to the next.
  int last = 0;
  const auto putNext = [&]() __attribute__((always_inline)) {
    const int i = __builtin_ctzll(nonZero);
    nonZero &= nonZero - 1;
    int run = i - last - 1;
    last = i;
    if (run > 15) {
      bits.Drain();
      for (; run > 15; run -= 16) {
        bits.Put(ac.Code[0xF0], ac.Size[0xF0]);
        bits.Drain();
      }
    }
    const std::uint32_t entry = SymbolEntry(symbolBits, coefficients[ZigZag[i]]);
    const int size = int(entry & 31);
    const int symbol = run * 16 + size;
    bits.Put((std::uint32_t(ac.Code[symbol]) << size) | entry >> 5, ac.Size[symbol] + size);
  };
  // One code is pending since the last drain at the top of the loop.
  while (nonZero != 0) {
    putNext();
    bits.Drain();
    if (nonZero == 0) break;
    putNext();
  }
  if (last < 63) bits.Put(ac.Code[0x00], ac.Size[0x00]);
  bits.Drain();
  sink.State = bits;
}

// Pixels of a row block converted at once, so that its planes stay in the nearest cache.
constexpr int ChunkWidth = 128;
// 16 MCUs of three blocks at 4:4:4, 8 of six at 4:2:0.
constexpr int BlocksPerChunk = 48;

// Everything the row tasks share, read-only.
struct TJpegJob {
  const TJpegKernels* Kernels;
  const std::uint8_t* Pixels;
  int Width, Height;
  bool Half;
  int McuSize, McuColumns;
  TQuantTable LumaQ, ChromaQ;
  alignas(32) double LumaReciprocal[64];
  alignas(32) double ChromaReciprocal[64];
  THuffTable DcLuma, AcLuma, DcChroma, AcChroma;
};

// The row block's planes from picture columns x0 .. x0 + inside - 1, the last one repeated up to
// width, and at 4:2:0 the chroma halved.
void ConvertRowBlock(const TJpegJob& job, const std::uint8_t* const* lines, int x0, int width,
                     int inside, float* y, float* cb, float* cr, float* cbHalf, float* crHalf) {
  const TJpegKernels& kernels = *job.Kernels;
  for (int j = 0; j < job.McuSize; ++j) {
    const int at = j * ChunkWidth;
    if (j > 0 && lines[j] == lines[j - 1]) {
      for (float* plane : {y, cb, cr})
        std::copy_n(plane + at - ChunkWidth, width, plane + at);
      continue;
    }
    kernels.ColorRow(lines[j] + std::size_t(x0) * 3, inside, y + at, cb + at, cr + at);
    // The last column repeated to the edge of the MCU.
    for (float* plane : {y, cb, cr})
      std::fill(plane + at + inside, plane + at + width, plane[at + inside - 1]);
  }
  if (job.Half)
    for (int u = 0; u < 8; ++u) {
      const int top = 2 * u * ChunkWidth, bottom = top + ChunkWidth, out = u * ChunkWidth / 2;
      kernels.HalveRow(cb + top, cb + bottom, width / 2, cbHalf + out);
      kernels.HalveRow(cr + top, cr + bottom, width / 2, crHalf + out);
    }
}

std::vector<std::uint8_t> EncodeMcuRow(const TJpegJob& job, int row) {
  const TJpegKernels& kernels = *job.Kernels;
  TBitWriter writer(std::max<std::size_t>(4096, std::size_t(64) * std::size_t(job.McuColumns)));
  int dcY = 0, dcCb = 0, dcCr = 0;
  const int size = job.McuSize;
  // The picture rows of this MCU row, the last one repeated below the picture.
  const std::uint8_t* lines[16];
  for (int j = 0; j < size; ++j)
    lines[j] = job.Pixels +
               std::size_t(std::min(row * size + j, job.Height - 1)) * std::size_t(job.Width) * 3;
  // The row block's planes, ChunkWidth samples a line, and Cb and Cr halved.
  alignas(32) float y[16 * ChunkWidth], cb[16 * ChunkWidth], cr[16 * ChunkWidth];
  alignas(32) float cbHalf[8 * ChunkWidth / 2], crHalf[8 * ChunkWidth / 2];
  // The chunk's blocks are all transformed before any is coded, so that the transforms overlap.
  alignas(32) std::int16_t coefficients[BlocksPerChunk][64];
  const int chunkMcus = ChunkWidth / size;
  for (int first = 0; first < job.McuColumns; first += chunkMcus) {
    const int mcus = std::min(chunkMcus, job.McuColumns - first);
    const int x0 = first * size, width = mcus * size;
    const int inside = std::min(width, job.Width - x0);
    // A whole chunk at 4:2:0 goes two rows at a time without its full-size chroma.
    if (job.Half && inside == width) {
      for (int u = 0; u < 8; ++u) {
        const int at = 2 * u * ChunkWidth, out = u * ChunkWidth / 2;
        kernels.ColorHalveRows(lines[2 * u] + std::size_t(x0) * 3,
                               lines[2 * u + 1] + std::size_t(x0) * 3, width / 2, y + at,
                               y + at + ChunkWidth, cbHalf + out, crHalf + out);
      }
    } else {
      ConvertRowBlock(job, lines, x0, width, inside, y, cb, cr, cbHalf, crHalf);
    }
    const int blocksPerMcu = job.Half ? 6 : 3;
    for (int m = 0; m < mcus; ++m) {
      std::int16_t(*out)[64] = coefficients + m * blocksPerMcu;
      if (job.Half) {
        // Top left, top right, bottom left, bottom right.
        for (int b = 0; b < 4; ++b)
          kernels.DctQuant(y + (b / 2) * 8 * ChunkWidth + m * 16 + (b % 2) * 8, ChunkWidth,
                           job.LumaReciprocal, out[b]);
        kernels.DctQuant(cbHalf + m * 8, ChunkWidth / 2, job.ChromaReciprocal, out[4]);
        kernels.DctQuant(crHalf + m * 8, ChunkWidth / 2, job.ChromaReciprocal, out[5]);
      } else {
        kernels.DctQuant(y + m * 8, ChunkWidth, job.LumaReciprocal, out[0]);
        kernels.DctQuant(cb + m * 8, ChunkWidth, job.ChromaReciprocal, out[1]);
        kernels.DctQuant(cr + m * 8, ChunkWidth, job.ChromaReciprocal, out[2]);
      }
    }
    TBitSink sink(writer, std::size_t(mcus * blocksPerMcu) * BlockRoom);
    for (int m = 0; m < mcus; ++m) {
      std::int16_t(*in)[64] = coefficients + m * blocksPerMcu;
      for (int b = 0; b < blocksPerMcu - 2; ++b)
        PutCoefficients(sink, in[b], dcY, job.DcLuma, job.AcLuma);
      PutCoefficients(sink, in[blocksPerMcu - 2], dcCb, job.DcChroma, job.AcChroma);
      PutCoefficients(sink, in[blocksPerMcu - 1], dcCr, job.DcChroma, job.AcChroma);
    }
  }
  writer.Flush();
  writer.Data.resize(std::size_t(writer.Count));
  return std::move(writer.Data);
}

QByteArray HuffmanSegment(std::uint8_t classAndId, const std::array<std::uint8_t, 16>& counts,
                          const std::uint8_t* symbols, int symbolCount) {
  QByteArray content;
  content.append(char(classAndId));
  content.append(reinterpret_cast<const char*>(counts.data()), 16);
  content.append(reinterpret_cast<const char*>(symbols), symbolCount);
  return content;
}

}  // namespace

void TBitWriter::Reserve(std::size_t count) {
  std::size_t size = Data.size();
  while (size - std::size_t(Count) < count)
    size = std::max<std::size_t>(1024, size * 2);
  if (size != Data.size()) Data.resize(size);
}

void TBitWriter::Put(std::uint32_t code, int size) {
  if (size == 0) return;
  TBitSink sink(*this, 8);
  sink.State.Put(std::uint32_t(code & ((std::uint64_t(1) << size) - 1)), size);
  sink.State.Drain();
}

void TBitWriter::Flush() {
  TBitSink(*this, 8).State.PadAndDrain();
  // Every 0xFF byte written since the last flush is followed by a 0x00, moving the bytes after it
  // from the end backwards.
  std::size_t found = 0;
  for (auto *p = Data.data() + Stuffed, *end = Data.data() + Count;
       (p = static_cast<std::uint8_t*>(std::memchr(p, 0xFF, std::size_t(end - p)))); ++p)
    ++found;
  if (found > 0) {
    Reserve(found);
    std::uint8_t* begin = Data.data() + Stuffed;
    std::uint8_t* source = Data.data() + Count;
    std::uint8_t* target = source + found;
    while (target != source) {
      auto* ff = static_cast<std::uint8_t*>(memrchr(begin, 0xFF, std::size_t(source - begin)));
      const std::size_t tail = std::size_t(source - ff - 1);
      target -= tail;
      std::memmove(target, ff + 1, tail);
      *--target = 0;
      *--target = 0xFF;
      source = ff;
    }
    Count += std::int32_t(found);
  }
  Stuffed = Count;
}

void BuildQuant(const std::array<std::uint8_t, 64>& base, int quality, TQuantTable& table) {
  const int q = std::clamp(quality, 1, 100);
  const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
  for (int i = 0; i < 64; ++i) {
    table.Values[i] = std::uint8_t(std::clamp((base[i] * scale + 50) / 100, 1, 255));
    table.Reciprocal[i] = float(
        1.0 / (double(table.Values[i]) * double(AanScale[i / 8]) * double(AanScale[i % 8]) * 8.0));
  }
}

void BuildHuffman(const std::array<std::uint8_t, 16>& counts, const std::uint8_t* symbols,
                  THuffTable& table) {
  table = THuffTable{};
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

void Dct(float* block) {
  for (int row = 0; row < 8; ++row)
    DctPass(block + row * 8, 1);
  for (int column = 0; column < 8; ++column)
    DctPass(block + column, 8);
}

void PutMarker(QIODevice& device, std::uint8_t marker) {
  const char bytes[2] = {char(0xFF), char(marker)};
  WriteAll(device, bytes, 2);
}

void PutBE16(QIODevice& device, std::uint16_t value) {
  const char bytes[2] = {char(value >> 8), char(value & 0xFF)};
  WriteAll(device, bytes, 2);
}

void PutSegment(QIODevice& device, std::uint8_t marker, const QByteArray& content) {
  PutMarker(device, marker);
  PutBE16(device, std::uint16_t(content.size() + 2));
  WriteAll(device, content);
}

void EncodeJpeg(const TExportBitmap& bitmap, const TEncodeInfo& info, int quality,
                TJpegChroma chroma, QIODevice& device) {
  EncodeJpeg(bitmap, info, quality, chroma, device, JpegKernels());
}

void EncodeJpeg(const TExportBitmap& bitmap, const TEncodeInfo& info, int quality,
                TJpegChroma chroma, QIODevice& device, const TJpegKernels& kernels) {
  const std::int64_t width = bitmap.Width, height = bitmap.Height;
  // A record whose bytes do not match its size would be read past its end.
  if (width < 1 || height < 1 || bitmap.Bits != 8 || bitmap.Pixels.size() < width * height * 3)
    throw EArgumentError(QStringLiteral("JPEG: needs an 8 bit picture"));
  if (width > MaxSide || height > MaxSide)
    throw EArgumentError(QStringLiteral("JPEG: the picture is too large for the format"));

  TJpegJob job;
  job.Kernels = &kernels;
  job.Pixels = reinterpret_cast<const std::uint8_t*>(bitmap.Pixels.constData());
  job.Width = int(width);
  job.Height = int(height);
  job.Half = chroma == jcHalf;
  job.McuSize = job.Half ? 16 : 8;
  job.McuColumns = (job.Width + job.McuSize - 1) / job.McuSize;
  const int mcuRows = (job.Height + job.McuSize - 1) / job.McuSize;
  BuildQuant(LumaQuant, quality, job.LumaQ);
  BuildQuant(ChromaQuant, quality, job.ChromaQ);
  std::copy(job.LumaQ.Reciprocal.begin(), job.LumaQ.Reciprocal.end(), job.LumaReciprocal);
  std::copy(job.ChromaQ.Reciprocal.begin(), job.ChromaQ.Reciprocal.end(), job.ChromaReciprocal);
  BuildHuffman(DcLumaBits, DcValues.data(), job.DcLuma);
  BuildHuffman(AcLumaBits, AcLumaValues.data(), job.AcLuma);
  BuildHuffman(DcChromaBits, DcValues.data(), job.DcChroma);
  BuildHuffman(AcChromaBits, AcChromaValues.data(), job.AcChroma);

  PutMarker(device, MarkerSoi);

  QByteArray jfif("JFIF\0\1\1", 7);
  const bool hasDpi = info.Dpi > 0;
  const int density = hasDpi ? std::min(info.Dpi, 65535) : 1;
  jfif.append(char(hasDpi ? 1 : 0));
  for (int i = 0; i < 2; ++i) {
    jfif.append(char(density >> 8));
    jfif.append(char(density & 0xFF));
  }
  jfif.append(2, '\0');
  PutSegment(device, MarkerApp0, jfif);

  if (!info.Exif.isEmpty()) {
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + info.Exif;
    // Readers expect the whole block in one segment; a block too long for one is left out.
    if (app1.size() <= MaxSegmentContent) PutSegment(device, MarkerApp1, app1);
  }

  const QByteArray& icc = info.IccProfile;
  const qsizetype chunks = (icc.size() + IccChunk - 1) / IccChunk;
  for (qsizetype k = 0; k < chunks; ++k) {
    QByteArray app2("ICC_PROFILE\0", 12);
    app2.append(char(k + 1));
    app2.append(char(chunks));
    app2.append(icc.mid(k * IccChunk, IccChunk));
    PutSegment(device, MarkerApp2, app2);
  }

  QByteArray dqt;
  for (const TQuantTable* table : {&job.LumaQ, &job.ChromaQ}) {
    dqt.append(char(table == &job.LumaQ ? 0 : 1));
    for (int i = 0; i < 64; ++i)
      dqt.append(char(table->Values[ZigZag[i]]));
  }
  PutSegment(device, MarkerDqt, dqt);

  const char sampling = job.Half ? 0x22 : 0x11;
  const char sof[15] = {8,
                        char(job.Height >> 8),
                        char(job.Height & 0xFF),
                        char(job.Width >> 8),
                        char(job.Width & 0xFF),
                        3,
                        1,
                        sampling,
                        0,
                        2,
                        0x11,
                        1,
                        3,
                        0x11,
                        1};
  PutSegment(device, MarkerSof0, QByteArray(sof, 15));

  PutSegment(device, MarkerDht, HuffmanSegment(0x00, DcLumaBits, DcValues.data(), 12));
  PutSegment(device, MarkerDht, HuffmanSegment(0x10, AcLumaBits, AcLumaValues.data(), 162));
  PutSegment(device, MarkerDht, HuffmanSegment(0x01, DcChromaBits, DcValues.data(), 12));
  PutSegment(device, MarkerDht, HuffmanSegment(0x11, AcChromaBits, AcChromaValues.data(), 162));

  if (job.McuColumns > 65535) throw EArgumentError(QStringLiteral("JPEG: the picture is too wide"));
  const char dri[2] = {char(job.McuColumns >> 8), char(job.McuColumns & 0xFF)};
  PutSegment(device, MarkerDri, QByteArray(dri, 2));

  const char sos[10] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  PutSegment(device, MarkerSos, QByteArray(sos, 10));

  std::vector<std::vector<std::uint8_t>> rows;
  rows.resize(std::size_t(mcuRows));
  ParallelForRows(mcuRows, [&](int first, int end) {
    for (int r = first; r < end; ++r)
      rows[std::size_t(r)] = EncodeMcuRow(job, r);
  });
  for (int r = 0; r < mcuRows; ++r) {
    const auto& data = rows[std::size_t(r)];
    WriteAll(device, reinterpret_cast<const char*>(data.data()), qint64(data.size()));
    if (r + 1 < mcuRows) PutMarker(device, std::uint8_t(MarkerRst0 + r % 8));
  }
  PutMarker(device, MarkerEoi);
}
