/*
 * Turns an 8-bit RGB picture into a GIF stream. EncodeGif checks the picture, has MakePalette
 * choose the colours and MapToPalette replace pixels by indices, then writes the header and the
 * LZW data. The palette comes from a histogram over 32768 coarse colour cells, whose used cells
 * sit in one vector. The boxes of the cut own disjoint ranges of that vector, so Split can reorder
 * its own range without disturbing the others. Both mapping routines go through TNearest, which
 * remembers the answer per cell.
 */
#include "export/GifWriter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/KelvoError.h"
#include "export/DeviceWrite.h"
#include "export/Lzw.h"

namespace {

// Width and height are stored in two bytes by PutLE16, which sets this limit.
constexpr int MaxSide = 65535;
// 32 levels for each of three channels: 32 * 32 * 32.
constexpr int Cells = 32768;
// A threshold for the sampling step, not a strict cap: the division rounds down, so 3999999 pixels
// still give step 1 and are all counted, while 5000000 give step 2 and 2500000 samples.
constexpr std::int64_t MaxSampled = 2000000;

inline int Red5(std::uint32_t key) {
  return int(key >> 10) & 31;
}
inline int Green5(std::uint32_t key) {
  return int(key >> 5) & 31;
}
inline int Blue5(std::uint32_t key) {
  return int(key) & 31;
}
// The 8-bit value a 5-bit component stands for: 0 gives 0, 31 gives 255.
inline int Expand5(int c) {
  return c * 8 + c / 4;
}
// Drops the low three bits of each channel and packs the rest. For (200, 100, 50) this is 25 *
// 1024 + 12 * 32 + 6 = 25990. Channels must lie in 0..255, or the result falls outside the tables
// of Cells entries.
inline int CellOf(int r, int g, int b) {
  return (r / 8) * 1024 + (g / 8) * 32 + b / 8;
}

void Measure(TColorBox& box, const std::vector<TUsedColor>& used) {
  box.Weight = 0;
  // The extremes start reversed so that the first colour sets both ends. The range must hold at
  // least one colour, otherwise the minima stay above the maxima.
  box.RMin = box.GMin = box.BMin = 31;
  box.RMax = box.GMax = box.BMax = 0;
  for (int i = box.Lo; i <= box.Hi; ++i) {
    const std::uint32_t key = used[std::size_t(i)].Key;
    box.Weight += used[std::size_t(i)].Count;
    box.RMin = std::min(box.RMin, Red5(key));
    box.RMax = std::max(box.RMax, Red5(key));
    box.GMin = std::min(box.GMin, Green5(key));
    box.GMax = std::max(box.GMax, Green5(key));
    box.BMin = std::min(box.BMin, Blue5(key));
    box.BMax = std::max(box.BMax, Blue5(key));
  }
}

// Cuts a box in two near its median pixel, along its longest weighted side. The box needs at least
// two colours (Lo < Hi), which MakePalette checks before choosing it.
void Split(std::vector<TColorBox>& boxes, std::size_t which, std::vector<TUsedColor>& used) {
  const TColorBox box = boxes[which];
  const int dR = box.RMax - box.RMin, dG = box.GMax - box.GMin, dB = box.BMax - box.BMin;
  // Sides are compared with weights 1.5 for red, 2 for green and 1 for blue. With dR = 10, dG = 7,
  // dB = 14 the values are 15, 14 and 14, so red is cut. Ties favour green, then red.
  const int dRWeighted = (3 * dR) / 2;
  int (*axis)(std::uint32_t) = Blue5;
  if (2 * dG >= std::max(dRWeighted, dB))
    axis = Green5;
  else if (dRWeighted >= dB)
    axis = Red5;
  // Keys are unique within the vector, so falling back to the key gives one definite order and the
  // palette does not depend on how std::sort treats equal elements.
  std::sort(used.begin() + box.Lo, used.begin() + box.Hi + 1,
            [axis](const TUsedColor& a, const TUsedColor& b) {
              const int ca = axis(a.Key), cb = axis(b.Key);
              return ca != cb ? ca < cb : a.Key < b.Key;
            });
  std::int64_t sum = 0;
  // The loop stops before Hi and this default covers the case where half the weight is not reached
  // by then. Counts 1, 1, 10 give sums 1 and 2 of 12, so the cut falls before the last colour and
  // neither part is empty.
  int last = box.Hi - 1;
  for (int i = box.Lo; i < box.Hi; ++i) {
    sum += used[std::size_t(i)].Count;
    if (2 * sum >= box.Weight) {
      last = i;
      break;
    }
  }
  TColorBox first = box, second = box;
  first.Hi = last;
  second.Lo = last + 1;
  Measure(first, used);
  Measure(second, used);
  boxes[which] = first;
  boxes.push_back(second);
}

// The nearest palette entry of each RGB555 cell, searched once per cell and file.
class TNearest {
 public:
  // Only a reference to the palette is kept, so the palette must outlive this object and stay
  // unchanged while cached answers are in use.
  TNearest(const std::vector<std::uint8_t>& palette, int count) : fPalette(palette), fCount(count) {
    // -1 marks a cell not searched yet; real entries are 0 or more.
    fCache.fill(-1);
  }

  int operator()(int r, int g, int b) {
    const int cell = CellOf(r, g, b);
    if (fCache[std::size_t(cell)] >= 0) return fCache[std::size_t(cell)];
    // The distance is taken from the cell's representative colour, not from the pixel. Red values
    // 200 to 207 all count as 206, so the cached answer does not depend on which pixel of the cell
    // came first.
    const int cr = Expand5(cell >> 10), cg = Expand5((cell >> 5) & 31), cb = Expand5(cell & 31);
    int best = 0, bestDistance = 0;
    for (int i = 0; i < fCount; ++i) {
      const int dr = cr - fPalette[std::size_t(i) * 3], dg = cg - fPalette[std::size_t(i) * 3 + 1],
                db = cb - fPalette[std::size_t(i) * 3 + 2];
      const int distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
      // The strict comparison keeps the lowest index among equally near entries.
      if (i == 0 || distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    fCache[std::size_t(cell)] = std::int16_t(best);
    return best;
  }

 private:
  const std::vector<std::uint8_t>& fPalette;
  int fCount;
  std::array<std::int16_t, Cells> fCache;
};

void MapPlain(const std::uint8_t* pixels, std::int64_t count, TNearest& nearest,
              std::uint8_t* indices) {
  for (std::int64_t i = 0; i < count; ++i, pixels += 3)
    indices[i] = std::uint8_t(nearest(pixels[0], pixels[1], pixels[2]));
}

// Floyd-Steinberg, every row left to right; the error spread is that of the unrounded value.
void MapDithered(const std::uint8_t* pixels, int width, int height,
                 const std::vector<std::uint8_t>& palette, TNearest& nearest,
                 std::uint8_t* indices) {
  // One spare pixel at each end takes the error that would spill past the left or right edge, so
  // the inner loop needs no edge tests. Pixel x therefore lives in slot x + 1.
  const std::size_t rowLength = (std::size_t(width) + 2) * 3;
  std::vector<float> current(rowLength, 0.0f), next(rowLength, 0.0f);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, pixels += 3) {
      float value[3];
      float* here = &current[(std::size_t(x) + 1) * 3];
      // Clamping also keeps the rounded values within the range CellOf can index.
      for (int c = 0; c < 3; ++c)
        value[c] = std::clamp(float(pixels[c]) + here[c], 0.0f, 255.0f);
      const int index = nearest(int(std::nearbyint(value[0])), int(std::nearbyint(value[1])),
                                int(std::nearbyint(value[2])));
      *indices++ = std::uint8_t(index);
      // Slot x of the next row is the pixel below and to the left; offsets 3 and 6 are the ones
      // straight below and below right. An error of 16 sends 7 to the right, then 3, 5 and 1 to
      // these three.
      float* below = &next[std::size_t(x) * 3];
      for (int c = 0; c < 3; ++c) {
        const float error = value[c] - float(palette[std::size_t(index) * 3 + std::size_t(c)]);
        here[3 + c] += error * (7.0f / 16.0f);
        below[c] += error * (3.0f / 16.0f);
        below[3 + c] += error * (5.0f / 16.0f);
        below[6 + c] += error * (1.0f / 16.0f);
      }
    }
    // The row below becomes the current one, and the used buffer must be cleared because errors
    // are added to it.
    current.swap(next);
    std::fill(next.begin(), next.end(), 0.0f);
  }
}

// Low byte first: 300 becomes 0x2C, 0x01. The value must fit in 16 bits.
void PutLE16(QByteArray& bytes, int value) {
  bytes.append(char(value & 0xFF));
  bytes.append(char(value >> 8));
}

}  // namespace

void MakePalette(const TExportBitmap& bitmap, int colors, std::vector<std::uint8_t>& palette,
                 int& count) {
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(bitmap.Pixels.constData());
  const std::int64_t total = std::int64_t(bitmap.Width) * bitmap.Height;
  const std::int64_t step = std::max<std::int64_t>(1, total / MaxSampled);
  std::vector<std::uint32_t> histogram(Cells, 0);
  for (std::int64_t i = 0; i < total; i += step) {
    const std::uint8_t* p = pixels + i * 3;
    ++histogram[std::size_t(CellOf(p[0], p[1], p[2]))];
  }
  std::vector<TUsedColor> used;
  for (std::uint32_t key = 0; key < std::uint32_t(Cells); ++key)
    if (histogram[key] > 0) used.push_back({key, histogram[key]});
  palette.clear();
  count = 0;
  // Happens only when there are no pixels; the cut below needs at least one colour.
  if (used.empty()) return;

  std::vector<TColorBox> boxes(1);
  boxes[0].Hi = int(used.size()) - 1;
  Measure(boxes[0], used);
  while (int(boxes.size()) < colors) {
    std::size_t best = boxes.size();
    std::int64_t bestScore = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const TColorBox& b = boxes[i];
      // A box of one colour cannot be cut. When no other kind is left, best keeps its starting
      // value and the loop ends with fewer than colors entries.
      if (b.Hi <= b.Lo) continue;
      // Longest side plus one, times the pixels: side 9 with 60 pixels scores 600 and is cut
      // before side 4 with 100 pixels, which scores 500.
      const std::int64_t score =
          std::int64_t(std::max({b.RMax - b.RMin, b.GMax - b.GMin, b.BMax - b.BMin}) + 1) *
          b.Weight;
      if (score > bestScore) {
        best = i;
        bestScore = score;
      }
    }
    if (best == boxes.size()) break;
    Split(boxes, best, used);
  }

  // Each entry is the mean of its box weighted by pixel count, rounded down. Three pixels at level
  // 10 (82) and one at level 12 (99) give 345 / 4 = 86.
  for (const TColorBox& box : boxes) {
    std::int64_t r = 0, g = 0, b = 0;
    for (int i = box.Lo; i <= box.Hi; ++i) {
      const TUsedColor& c = used[std::size_t(i)];
      r += std::int64_t(c.Count) * Expand5(Red5(c.Key));
      g += std::int64_t(c.Count) * Expand5(Green5(c.Key));
      b += std::int64_t(c.Count) * Expand5(Blue5(c.Key));
    }
    const std::int64_t weight = std::max<std::int64_t>(1, box.Weight);
    palette.push_back(std::uint8_t(r / weight));
    palette.push_back(std::uint8_t(g / weight));
    palette.push_back(std::uint8_t(b / weight));
  }
  count = int(boxes.size());
}

std::vector<std::uint8_t> MapToPalette(const TExportBitmap& bitmap,
                                       const std::vector<std::uint8_t>& palette, int count,
                                       TGifDither dither) {
  const std::int64_t total = std::int64_t(bitmap.Width) * bitmap.Height;
  std::vector<std::uint8_t> indices(std::size_t(total), 0);
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(bitmap.Pixels.constData());
  TNearest nearest(palette, count);
  if (dither == gdFloydSteinberg)
    MapDithered(pixels, bitmap.Width, bitmap.Height, palette, nearest, indices.data());
  else
    MapPlain(pixels, total, nearest, indices.data());
  return indices;
}

void EncodeGif(const TExportBitmap& bitmap, int colors, TGifDither dither, QIODevice& device) {
  const std::int64_t width = bitmap.Width, height = bitmap.Height;
  // A record whose bytes do not match its size would be read past its end.
  if (width < 1 || height < 1 || bitmap.Bits != 8 || bitmap.Pixels.size() < width * height * 3)
    throw EArgumentError(QStringLiteral("GIF: needs an 8 bit picture"));
  if (width > MaxSide || height > MaxSide)
    throw EArgumentError(QStringLiteral("GIF: the picture is too large for the format"));

  std::vector<std::uint8_t> palette;
  int count = 0;
  MakePalette(bitmap, std::clamp(colors, 2, 256), palette, count);

  const std::int64_t total = width * height;
  const std::vector<std::uint8_t> indices = MapToPalette(bitmap, palette, count, dither);

  // The smallest table size that holds the palette: 2 colours need 1 bit, 5 need 3, 256 need 8.
  int bits = 1;
  while ((1 << bits) < count)
    ++bits;
  // GIF requires an LZW code size of at least 2, even with a two-entry table.
  const int minBits = std::max(2, bits);

  QByteArray header("GIF89a");
  PutLE16(header, int(width));
  PutLE16(header, int(height));
  // Announces a global colour table of 2^bits entries; the low three bits hold bits - 1, so 3 bits
  // give 0xF2.
  header.append(char(0xF0 | (bits - 1)));
  header.append(2, '\0');
  // The table must have its full announced length. With 5 colours it has 8 entries, the last three
  // black and unused by the indices.
  QByteArray table(3 * (1 << bits), '\0');
  std::copy(palette.begin(), palette.end(), table.begin());
  header.append(table);
  header.append(char(0x2C));
  PutLE16(header, 0);
  PutLE16(header, 0);
  PutLE16(header, int(width));
  PutLE16(header, int(height));
  header.append('\0');
  header.append(char(minBits));
  WriteAll(device, header);

  TLzw lzw(minBits, std::size_t(total / 3));
  lzw.Encode(indices.data(), total);
  QByteArray blocks;
  // Exact or slightly generous: 600 bytes need 3 length bytes, the closing zero and the trailer,
  // 605 in all, which is 600 + 2 + 3.
  blocks.reserve(qsizetype(lzw.Count() + lzw.Count() / 255 + 3));
  const char* data = reinterpret_cast<const char*>(lzw.Data());
  // A sub-block's length is one byte, so 600 bytes go out as 255, 255 and 90.
  for (std::int64_t at = 0; at < lzw.Count(); at += 255) {
    const int length = int(std::min<std::int64_t>(255, lzw.Count() - at));
    blocks.append(char(length));
    blocks.append(data + at, length);
  }
  // A zero length ends the image data, and 0x3B ends the file.
  blocks.append('\0');
  blocks.append(char(0x3B));
  WriteAll(device, blocks);
}
