/*
 * Encodes bitmaps as GIF and holds the files against three independent readers. FlatBitmap and
 * PhotoLikeBitmap supply the pictures, Encode makes the bytes, and Slurp returns what giflib
 * decoded. The expected palette and indices come from calling MakePalette and MapToPalette again
 * with the same arguments, so both must give the same result on every call.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QBuffer>

#include "export/GifWriter.h"
#include "tests/export/ExportBitmaps.h"
#include "tests/export/oracle/OracleTool.h"
#include "tests/support/TempFolder.h"

// gifsicle, giflib's giftext and giflib's own decoder must read our GIF files as we meant them:
// one image, the table size we chose, and exactly our palette and indices.

namespace {

QByteArray Encode(const TExportBitmap& bitmap, int colors, TGifDither dither) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EncodeGif(bitmap, colors, dither, buffer);
  return buffer.data();
}

// A picture of a single colour, the smallest case for the palette.
TExportBitmap FlatBitmap(int width, int height) {
  TExportBitmap bitmap = NewExportBitmap(width, height, 8);
  for (int i = 0; i < width * height; ++i)
    std::copy_n("\x30\xA0\x44", 3, bitmap.Pixels.data() + i * 3);
  return bitmap;
}

// Palette is a flat run of red, green and blue bytes, laid out to compare directly with
// MakePalette's vector. Indices belong to the first image.
struct TSlurped {
  std::vector<std::uint8_t> Palette;
  std::vector<std::uint8_t> Indices;
  int Images = 0;
  int Extensions = 0;
};

TSlurped Slurp(const QString& file) {
  TSlurped slurped;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.toLocal8Bit().constData(), &error);
  // These checks are not ASSERTs because a fatal check cannot be used in a function that returns a
  // value. The early return hands back empty vectors.
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (!gif) return slurped;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  slurped.Images = gif->ImageCount;
  slurped.Extensions = gif->ExtensionBlockCount;
  // Only the global table is read, so a file with just a local table would leave Palette empty and
  // fail the comparison.
  if (gif->SColorMap)
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      slurped.Palette.insert(slurped.Palette.end(), {c.Red, c.Green, c.Blue});
    }
  if (gif->ImageCount > 0) {
    const SavedImage& image = gif->SavedImages[0];
    // giflib keeps extensions before an image with that image and trailing ones with the file, so
    // both counts are added.
    slurped.Extensions += image.ExtensionBlockCount;
    slurped.Indices.assign(image.RasterBits,
                           image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
  }
  // Closing frees the colour map and the raster, so everything needed has been copied by now.
  DGifCloseFile(gif, &error);
  return slurped;
}

TEST(GifOracle, DecodersReadOurPaletteAndIndices) {
  const struct {
    TExportBitmap bitmap;
    int colors;
    TGifDither dither;
    // The expected table size as a power of two, at least 1: 3 colours need 2 bits (4 entries),
    // 100 need 7 (128 entries).
    int bits;
  } cases[] = {
      {FlatBitmap(1, 1), 256, gdNone, 1},
      {FlatBitmap(33, 7), 256, gdFloydSteinberg, 1},
      {PhotoLikeBitmap(120, 80), 2, gdFloydSteinberg, 1},
      {PhotoLikeBitmap(120, 80), 3, gdNone, 2},
      {PhotoLikeBitmap(200, 150), 16, gdNone, 4},
      {PhotoLikeBitmap(200, 150), 100, gdFloydSteinberg, 7},
      // Noise dithered to 256 colours fills the dictionary many times over.
      {PhotoLikeBitmap(640, 480), 256, gdFloydSteinberg, 8},
  };
  TTempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2 %3 colours dither %4")
                     .arg(c.bitmap.Width)
                     .arg(c.bitmap.Height)
                     .arg(c.colors)
                     .arg(int(c.dither))
                     .toStdString());
    folder.Write("a.gif", Encode(c.bitmap, c.colors, c.dither));

    const TToolRun info = RunOracle("gifsicle", {"--info", folder.File("a.gif")});
    const QString text = QString::fromUtf8(info.Out);
    EXPECT_TRUE(text.contains(" 1 image\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("global color table [%1]").arg(1 << c.bits)))
        << text.toStdString();
    EXPECT_FALSE(text.contains("extension", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(info.Err.isEmpty()) << info.Err.toStdString();

    // Making gifsicle write the file anew is a second reading, and any complaint on standard error
    // fails the case.
    const TToolRun again =
        RunOracle("gifsicle", {"-o", folder.File("b.gif"), folder.File("a.gif")});
    EXPECT_EQ(again.ExitCode, 0);
    EXPECT_TRUE(again.Err.isEmpty()) << again.Err.toStdString();

    const TToolRun giftext = RunOracle("giftext", {folder.File("a.gif")});
    EXPECT_TRUE(
        QString::fromUtf8(giftext.Out).contains(QStringLiteral("BitsPerPixel = %1,").arg(c.bits)))
        << giftext.Out.toStdString();

    std::vector<std::uint8_t> palette;
    int count = 0;
    MakePalette(c.bitmap, c.colors, palette, count);
    // A GIF table has a power of two entries, so the palette is filled up with black: 7 bits give
    // 3 * 128 = 384 bytes. The count is handed to MapToPalette separately, as the vector's length
    // no longer tells how many colours are real.
    palette.resize(std::size_t(3) << c.bits, 0);
    const TSlurped slurped = Slurp(folder.File("a.gif"));
    EXPECT_EQ(slurped.Images, 1);
    EXPECT_EQ(slurped.Extensions, 0);
    EXPECT_EQ(slurped.Palette, palette);
    EXPECT_TRUE(slurped.Indices == MapToPalette(c.bitmap, palette, count, c.dither));
  }
}

}  // namespace
