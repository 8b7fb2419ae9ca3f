/*
 * Composites a text watermark into a bitmap. ApplyWatermark asks the rasteriser for a coverage
 * mask, turns it with RotateMask, derives a halo of the same size with GlowMask, and then has
 * BlendMask draw halo and text at one place or over a grid. The masks are plain byte arrays passed
 * from step to step, and only BlendMask writes to the bitmap. Nothing is kept between calls.
 */
#include "export/Watermark.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/TextFold.h"

namespace {

// Tiling ends after this many stamps, however large the picture.
constexpr int MaxStamps = 600;
// The halo is drawn with this share of the text's opacity.
constexpr double HaloOpacity = 0.75;
// A box blur thins narrow strokes: inside a long upright stroke one pixel wide, radius 4 leaves
// 255 / 9 = 28, which the gain lifts to 68. GlowMask clamps the result to 255.
constexpr double HaloGain = 2.4;

// The same mask with zero bytes.
TWatermarkMask BlankMask(int width, int height) {
  // Widening before the multiplication keeps the product from overflowing int.
  return {QByteArray(qsizetype(width) * height, '\0'), width, height};
}

}  // namespace

// A direction not listed here counts as horizontal.
double DirectionAngle(TWatermarkDirection direction) {
  switch (direction) {
    case wdVertical:
      return 90;
    case wdDiagonalUp:
      return 45;
    case wdDiagonalDown:
      return -45;
    default:
      return 0;
  }
}

TWatermarkMask RotateMask(const TWatermarkMask& mask, double degrees) {
  const int w = mask.Width, h = mask.Height;
  if (std::abs(degrees) < 1e-9) return mask;
  const auto* src = reinterpret_cast<const quint8*>(mask.Bytes.constData());
  // A quarter turn only moves bytes, so the text stays sharp. In a 3 x 2 mask the top right pixel
  // (2, 0) lands in row 0, column 0 of the 2 x 3 result.
  if (std::abs(degrees - 90) < 1e-9) {
    TWatermarkMask out = BlankMask(h, w);
    auto* dest = reinterpret_cast<quint8*>(out.Bytes.data());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        dest[size_t(w - 1 - x) * h + y] = src[size_t(y) * w + x];
    return out;
  }
  const double theta = degrees * 0.017453292519943295;
  const double cs = std::cos(theta), sn = std::sin(theta);
  // The box of the turned rectangle: 100 x 20 at 45 degrees needs 70.7 + 14.1 = 84.9, so 85 + 1 =
  // 86 pixels each way.
  const int nw = int(std::ceil(std::abs(w * cs) + std::abs(h * sn))) + 1;
  const int nh = int(std::ceil(std::abs(w * sn) + std::abs(h * cs))) + 1;
  TWatermarkMask out = BlankMask(nw, nh);
  auto* dest = reinterpret_cast<quint8*>(out.Bytes.data());
  // A source byte, 0 outside the source.
  const auto at = [&](int x, int y) -> double {
    return x >= 0 && y >= 0 && x < w && y < h ? src[size_t(y) * w + x] : 0;
  };
  // Walks the destination and looks up where each pixel came from, so the result has no holes.
  // Coordinates run from the two centres, and the halves turn pixel indices into pixel centres and
  // back.
  for (int j = 0; j < nh; ++j) {
    const double t = j + 0.5 - nh / 2.0;
    for (int i = 0; i < nw; ++i) {
      const double r = i + 0.5 - nw / 2.0;
      const double u = r * cs - t * sn + w / 2.0 - 0.5;
      const double v = r * sn + t * cs + h / 2.0 - 0.5;
      const double fx = std::floor(u), fy = std::floor(v);
      // An index of -1 is still let through, because its right or lower neighbour lies in the
      // source; this fades the outline instead of cutting it.
      if (fx < -1 || fy < -1 || fx >= w || fy >= h) continue;
      const int x0 = int(fx), y0 = int(fy);
      const double fu = u - fx, fv = v - fy;
      // The four weights add up to 1: a quarter of the way from 200 to 100 gives 200 * 0.75 + 100
      // * 0.25 = 175.
      const double value = at(x0, y0) * (1 - fu) * (1 - fv) + at(x0 + 1, y0) * fu * (1 - fv) +
                           at(x0, y0 + 1) * (1 - fu) * fv + at(x0 + 1, y0 + 1) * fu * fv;
      dest[size_t(j) * nw + i] = quint8(std::clamp(std::round(value), 0.0, 255.0));
    }
  }
  return out;
}

// Blurs along the rows, then along the columns. Both passes divide by the full number of taps even
// at a border, so pixels outside count as 0. The size stays that of the input, so a halo only has
// the room that the mask's empty border gives it.
TWatermarkMask GlowMask(const TWatermarkMask& mask, int radius) {
  if (radius <= 0) return mask;
  const int w = mask.Width, h = mask.Height;
  const auto* src = reinterpret_cast<const quint8*>(mask.Bytes.constData());
  const double taps = 2.0 * radius + 1;
  // Kept as float so that rounding happens once, at the end.
  std::vector<float> across(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k)
        sum += src[size_t(y) * w + k];
      across[size_t(y) * w + x] = float(sum / taps);
    }
  TWatermarkMask out = BlankMask(w, h);
  auto* dest = reinterpret_cast<quint8*>(out.Bytes.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k)
        sum += across[size_t(k) * w + x];
      dest[size_t(y) * w + x] = quint8(std::clamp(std::round(sum / taps * HaloGain), 0.0, 255.0));
    }
  return out;
}

void WatermarkOrigin(TWatermarkPlace place, int width, int height, int maskW, int maskH, int margin,
                     int& x, int& y) {
  // Reads the place as a cell of a 3 x 3 grid counted row by row: 5 is column 2, row 1, the middle
  // of the right edge. The enumerators must keep that order.
  const int column = place % 3, row = place / 3;
  x = column == 0 ? margin : column == 1 ? (width - maskW) / 2 : width - maskW - margin;
  y = row == 0 ? margin : row == 1 ? (height - maskH) / 2 : height - maskH - margin;
}

void BlendMask(TExportBitmap& bitmap, const TWatermarkMask& mask, int x, int y, int red, int green,
               int blue, double opacity) {
  if (mask.Bytes.isEmpty() || opacity <= 0) return;
  const bool wide = bitmap.Bits == 16;
  const double top = wide ? 65535 : 255;
  // 255 * 257 = 65535, so full 8-bit colour becomes full 16-bit colour.
  const int scale = wide ? 257 : 1;
  const double colour[3] = {double(red * scale), double(green * scale), double(blue * scale)};
  const auto* src = reinterpret_cast<const quint8*>(mask.Bytes.constData());
  // Clips the mask to the picture: a 150 wide mask at x = -25 on a 100 wide picture uses columns
  // 25 to 124. A mask wholly outside leaves the range empty.
  const int x0 = std::max(0, -x), x1 = std::min(mask.Width, bitmap.Width - x);
  const int y0 = std::max(0, -y), y1 = std::min(mask.Height, bitmap.Height - y);
  for (int my = y0; my < y1; ++my)
    for (int mx = x0; mx < x1; ++mx) {
      const double a = src[size_t(my) * mask.Width + mx] / 255.0 * opacity;
      if (a <= 0) continue;
      const size_t i = (size_t(y + my) * bitmap.Width + (x + mx)) * 3;
      for (int c = 0; c < 3; ++c) {
        if (wide) {
          quint16& s = reinterpret_cast<quint16*>(bitmap.Pixels.data())[i + c];
          // Moves the sample towards the colour by the share a: from 100 towards 255 at 0.5 gives
          // 177.5, rounded to 178.
          s = quint16(std::clamp(std::round(s + (colour[c] - s) * a), 0.0, top));
        } else {
          quint8& s = reinterpret_cast<quint8*>(bitmap.Pixels.data())[i + c];
          s = quint8(std::clamp(std::round(s + (colour[c] - s) * a), 0.0, top));
        }
      }
    }
}

void ApplyWatermark(TExportBitmap& bitmap, const TWatermarkSettings& settings,
                    const TTextRasterizer& rasterizer) {
  if (!settings.Enabled || TrimText(settings.Text).isEmpty() || !rasterizer) return;
  const int width = bitmap.Width, height = bitmap.Height;
  if (width < 8 || height < 8) return;
  const int shortSide = std::min(width, height);
  // The size follows the shorter side, so a picture and the same picture turned upright get text
  // of the same height.
  const int h = std::max(8, int(std::lround(settings.SizePct / 100 * shortSide)));
  const TWatermarkMask text =
      rasterizer(settings.Text, settings.FontName, settings.Bold, settings.Italic, h);
  // The steps below index by Width and Height without looking at the array's size, so a mask with
  // too few bytes must stop here.
  if (text.Bytes.isEmpty() || text.Width <= 0 || text.Height <= 0 ||
      text.Bytes.size() < qsizetype(text.Width) * text.Height)
    return;
  const TWatermarkMask stamp = RotateMask(text, DirectionAngle(settings.Direction));
  const int lw = stamp.Width, lh = stamp.Height;
  const int radius = std::max(1, int(std::lround(h / 16.0)));
  // Made from the turned stamp, so halo and text have the same size and can share one origin.
  const TWatermarkMask halo = settings.Shadow ? GlowMask(stamp, radius) : TWatermarkMask();

  const int red = (settings.ColorRgb >> 16) & 0xFF, green = (settings.ColorRgb >> 8) & 0xFF,
            blue = settings.ColorRgb & 0xFF;
  const double opacity = std::clamp(settings.Opacity, 0, 100) / 100.0;
  const int margin = int(std::lround(settings.MarginPct / 100 * shortSide));
  const auto drawStamp = [&](int x, int y) {
    // The halo goes first, so that the text lies on top of it. At 60 percent opacity it is drawn
    // with 0.6 * 0.75 = 0.45.
    if (settings.Shadow) BlendMask(bitmap, halo, x, y, 0, 0, 0, opacity * HaloOpacity);
    BlendMask(bitmap, stamp, x, y, red, green, blue, opacity);
  };

  if (!settings.Tiled) {
    int x = 0, y = 0;
    WatermarkOrigin(settings.Place, width, height, lw, lh, margin, x, y);
    drawStamp(x, y);
    return;
  }
  // A 200 x 40 stamp gets a gap of 100, a column step of 300 and a row step of 40 + 50 = 90.
  const int gap = std::max(lw, lh) / 2;
  const int stepX = lw + gap, stepY = lh + gap / 2;
  int stamps = 0;
  // Starts half a stamp outside the top left corner, and odd rows start half a step further left,
  // which staggers the pattern. Stamps that fall outside the picture count towards the limit too.
  for (int y = -(lh / 2), row = 0; y < height && stamps < MaxStamps; y += stepY, ++row)
    for (int x = -(lw / 2) - (row % 2 ? stepX / 2 : 0); x < width && stamps < MaxStamps;
         x += stepX, ++stamps)
      drawStamp(x, y);
}
