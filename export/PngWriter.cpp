/*
 * Encodes a bitmap as a PNG and writes it chunk by chunk to a device. Each row is put in file byte
 * order, filtered against its left and upper neighbours by TRowFilters, and fed to one TDeflater
 * that spans the whole picture. The compressed stream stays in memory until the last row is in,
 * and is then cut into IDAT chunks. Metadata chunks go out before that, since PNG wants the
 * profile and the resolution ahead of the image data.
 */
#include "export/PngWriter.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/KelvoError.h"
#include "export/BitmapShape.h"
#include "export/DeviceWrite.h"

namespace {

// Built by the compiler, so no thread ever sees it half filled.
constexpr std::array<std::uint32_t, 256> CrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Runs byte n through eight steps of the reflected CRC, low bit first. For n = 128 seven plain
    // shifts leave 1, and the eighth gives 0xEDB88320.
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

const char Signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};

void PutBE32(QByteArray& bytes, qsizetype pos, std::uint32_t value) {
  bytes[pos] = char(value >> 24);
  bytes[pos + 1] = char(value >> 16);
  bytes[pos + 2] = char(value >> 8);
  bytes[pos + 3] = char(value);
}

QByteArray BE32(std::uint32_t value) {
  QByteArray bytes(4, '\0');
  PutBE32(bytes, 0, value);
  return bytes;
}

[[noreturn]] void ZlibFailed(int code) {
  throw EKelvoError(QStringLiteral("PNG: zlib failed (code %1)").arg(code));
}

// One zlib stream fed piece by piece and collected in memory.
class TDeflater {
 public:
  explicit TDeflater(int level) {
    // Window bits of 15 ask for the zlib header and checksum around the data, which both iCCP and
    // IDAT need. If this throws, the destructor does not run, and there is no stream to end.
    const int code = deflateInit2(&fStream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) ZlibFailed(code);
  }
  ~TDeflater() { deflateEnd(&fStream); }
  // zlib's internal state belongs to this one z_stream, so a copy would end the same state twice.
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Reserve(qsizetype bytes) { fOut.reserve(bytes); }
  void Feed(const unsigned char* data, std::size_t size) { Run(data, size, Z_NO_FLUSH); }
  // Call once, after the last Feed: it closes the stream and moves the collected bytes out.
  QByteArray Finish() {
    Run(nullptr, 0, Z_FINISH);
    return std::move(fOut);
  }

 private:
  void Run(const unsigned char* data, std::size_t size, int flush) {
    fStream.next_in = const_cast<unsigned char*>(data);
    fStream.avail_in = uInt(size);
    unsigned char buffer[65536];
    for (;;) {
      fStream.next_out = buffer;
      fStream.avail_out = sizeof buffer;
      const int code = deflate(&fStream, flush);
      // Z_BUF_ERROR is not a failure here. It comes back when the previous round took the last
      // input and exactly filled the buffer, so that nothing is left to do; the untouched buffer
      // then ends the loop.
      if (code == Z_STREAM_ERROR) ZlibFailed(code);
      fOut.append(reinterpret_cast<const char*>(buffer),
                  qsizetype(sizeof buffer - fStream.avail_out));
      // Finishing goes on until zlib reports the stream's end. Feeding stops once the input is
      // used up and the buffer has room left, because a full buffer may mean more output is
      // waiting.
      if (flush == Z_FINISH ? code == Z_STREAM_END
                            : fStream.avail_in == 0 && fStream.avail_out != 0)
        break;
    }
  }

  z_stream fStream{};
  QByteArray fOut;
};

QByteArray Compress(const QByteArray& data, int level) {
  TDeflater deflater(level);
  deflater.Feed(reinterpret_cast<const unsigned char*>(data.constData()), std::size_t(data.size()));
  return deflater.Finish();
}

// Picks the neighbour (a left, b above, c above left) nearest to a + b - c. For 50, 60, 50 the
// estimate is 60, so b wins. Decoders repeat the same choice, so ties must keep the order a, b, c.
int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The five filtered forms of one row, each led by its type byte.
class TRowFilters {
 public:
  // The buffers are reused for every row and the type bytes are set only here, so a returned
  // reference holds good until the next Sub or Adaptive call.
  TRowFilters(std::size_t rowSize, std::size_t bpp) : fRowSize(rowSize), fBpp(bpp) {
    for (auto& candidate : fCandidates)
      candidate.assign(rowSize + 1, 0);
    for (int type = 0; type < 5; ++type)
      fCandidates[type][0] = static_cast<unsigned char>(type);
  }

  const std::vector<unsigned char>& Sub(const unsigned char* row) {
    unsigned char* sub = fCandidates[1].data() + 1;
    for (std::size_t i = 0; i < fBpp; ++i)
      sub[i] = row[i];
    // Differences wrap modulo 256: 5 after 250 is stored as 11, and a decoder gets 250 + 11 = 261,
    // which is 5 again.
    for (std::size_t i = fBpp; i < fRowSize; ++i)
      sub[i] = static_cast<unsigned char>(row[i] - row[i - fBpp]);
    return fCandidates[1];
  }

  // The cheapest candidate; on equal cost the lower type.
  const std::vector<unsigned char>& Adaptive(const unsigned char* row, const unsigned char* prior) {
    Sub(row);
    unsigned char* none = fCandidates[0].data() + 1;
    unsigned char* up = fCandidates[2].data() + 1;
    unsigned char* average = fCandidates[3].data() + 1;
    unsigned char* paeth = fCandidates[4].data() + 1;
    std::memcpy(none, row, fRowSize);
    for (std::size_t i = 0; i < fRowSize; ++i)
      up[i] = static_cast<unsigned char>(row[i] - prior[i]);
    // The first pixel has no left neighbour and PNG counts it as 0. Average then halves the byte
    // above, and Paeth always comes out as the byte above, so no predictor call is needed.
    for (std::size_t i = 0; i < fBpp; ++i) {
      average[i] = static_cast<unsigned char>(row[i] - (prior[i] >> 1));
      paeth[i] = static_cast<unsigned char>(row[i] - prior[i]);
    }
    for (std::size_t i = fBpp; i < fRowSize; ++i) {
      average[i] = static_cast<unsigned char>(row[i] - ((row[i - fBpp] + prior[i]) >> 1));
      paeth[i] = static_cast<unsigned char>(
          row[i] - PaethPredictor(row[i - fBpp], prior[i], prior[i - fBpp]));
    }
    int best = 0;
    std::uint32_t bestCost = FilterCost(fCandidates[0].data(), fRowSize);
    for (int type = 1; type < 5; ++type) {
      const std::uint32_t cost = FilterCost(fCandidates[type].data(), fRowSize);
      if (cost < bestCost) {
        bestCost = cost;
        best = type;
      }
    }
    return fCandidates[best];
  }

 private:
  std::size_t fRowSize, fBpp;
  std::array<std::vector<unsigned char>, 5> fCandidates;
};

}  // namespace

std::uint32_t PngCrc(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  // The inversion here undoes the one at the end of the previous call, so feeding pieces in turn
  // gives the CRC of the joined bytes.
  std::uint32_t c = crc ^ 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i)
    c = CrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t FilterCost(const unsigned char* candidate, std::size_t rowSize) {
  std::uint32_t sum = 0;
  for (std::size_t i = 1; i <= rowSize; ++i) {
    // Small steps down count as little as small steps up: bytes 255, 2 and 128 cost 1 + 2 + 128 =
    // 131.
    const int value = static_cast<signed char>(candidate[i]);
    sum += std::uint32_t(value < 0 ? -value : value);
  }
  return sum;
}

void WriteChunkBytes(QIODevice& out, const char type[4], const QByteArray& data) {
  QByteArray head = BE32(std::uint32_t(data.size()));
  head.append(type, 4);
  std::uint32_t crc = PngCrc(0, reinterpret_cast<const unsigned char*>(type), 4);
  crc = PngCrc(crc, reinterpret_cast<const unsigned char*>(data.constData()),
               std::size_t(data.size()));
  WriteAll(out, head);
  WriteAll(out, data);
  WriteAll(out, BE32(crc));
}

void EncodePng(const TExportBitmap& bitmap, const TEncodeInfo& info, int level, QIODevice& out) {
  if (!BitmapIsWhole(bitmap)) throw EArgumentError(QStringLiteral("PNG: no picture"));
  const std::size_t bytesPerSample = std::size_t(bitmap.Bits / 8);
  const std::size_t bpp = 3 * bytesPerSample;
  const std::size_t rowSize = std::size_t(bitmap.Width) * bpp;

  WriteAll(out, Signature, sizeof Signature);
  QByteArray header = BE32(std::uint32_t(bitmap.Width)) + BE32(std::uint32_t(bitmap.Height));
  // Sample depth, colour type 2 for truecolour, then zeros for compression, filter method and no
  // interlacing.
  header.append(char(bitmap.Bits)).append(char(2)).append(3, '\0');
  WriteChunkBytes(out, "IHDR", header);
  if (!info.IccProfile.isEmpty()) {
    QByteArray iccp("Kelvo");
    iccp.append(2, '\0');  // the name's end and compression method 0
    iccp.append(Compress(info.IccProfile, Z_DEFAULT_COMPRESSION));
    WriteChunkBytes(out, "iCCP", iccp);
  }
  if (info.Dpi > 0) {
    // pHYs counts pixels per metre, which its last byte, 1, declares: 300 dpi is 300 / 0.0254 =
    // 11811.02, stored as 11811.
    const auto perMetre = std::uint32_t(std::nearbyint(info.Dpi / 0.0254));
    QByteArray phys = BE32(perMetre) + BE32(perMetre);
    phys.append(char(1));
    WriteChunkBytes(out, "pHYs", phys);
  }
  if (!info.Exif.isEmpty()) WriteChunkBytes(out, "eXIf", info.Exif);

  const bool adaptive = level >= 3;
  TDeflater deflater(level <= 3 ? 1 : level <= 6 ? Z_DEFAULT_COMPRESSION : 9);
  deflater.Reserve(qsizetype(rowSize + 1) * bitmap.Height / 2);
  TRowFilters filters(rowSize, bpp);
  std::vector<unsigned char> swapped(bytesPerSample == 2 ? 2 * rowSize : 0);
  std::vector<unsigned char> zeros(rowSize, 0);
  // PNG takes the row above the first as all zeros.
  const unsigned char* prior = zeros.data();
  const auto* pixels = reinterpret_cast<const unsigned char*>(bitmap.Pixels.constData());
  for (int y = 0; y < bitmap.Height; ++y) {
    const unsigned char* row = pixels + std::size_t(y) * rowSize;
    if (bytesPerSample == 2) {
      // Big-endian samples; two buffers take turns, so the swapped row stays the prior one.
      unsigned char* target = swapped.data() + (y & 1) * rowSize;
      // The swap comes before filtering because the filters work on the bytes as the file holds
      // them: 0x1234 lies in memory as 34 12 and goes out as 12 34.
      for (std::size_t i = 0; i < rowSize; i += 2) {
        target[i] = row[i + 1];
        target[i + 1] = row[i];
      }
      row = target;
    }
    const std::vector<unsigned char>& chosen =
        adaptive ? filters.Adaptive(row, prior) : filters.Sub(row);
    deflater.Feed(chosen.data(), chosen.size());
    // The prior row is the unfiltered one, as a decoder has rebuilt it by then.
    prior = row;
  }
  const QByteArray stream = deflater.Finish();
  // Decoders join the IDAT data again, so cuts may fall anywhere: 2500000 bytes become two full
  // chunks and one of 402848.
  for (qsizetype pos = 0; pos < stream.size(); pos += PngIdatMax)
    WriteChunkBytes(out, "IDAT", stream.mid(pos, PngIdatMax));
  WriteChunkBytes(out, "IEND", QByteArray());
}
