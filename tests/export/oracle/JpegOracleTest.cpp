/*
 * Encodes pictures as JPEG and checks the result from three sides: the segments and tables as
 * other programs list them, the decoded pixels, and size and error beside cjpeg's output. Encode
 * produces the file, djpeg turns it back into a PPM, PpmPixels strips the header and Psnr measures
 * the distance to the source. FullInfo supplies the metadata for the tests that look at segments;
 * the pixel tests leave it out.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <cmath>

#include "core/Json.h"
#include "export/ExifWriter.h"
#include "export/IccProfile.h"
#include "export/JpegWriter.h"
#include "tests/export/ExifFixture.h"
#include "tests/export/ExportBitmaps.h"
#include "tests/export/oracle/OracleTool.h"
#include "tests/support/TempFolder.h"

// libjpeg-turbo's djpeg, cjpeg and jpegtran, jpeginfo and exiftool must read our JPEG files as we
// meant them, and our quality must match cjpeg's at the same settings.

namespace {

QByteArray Encode(const TExportBitmap& bitmap, TJpegChroma chroma, int quality,
                  const TEncodeInfo& info = {}) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EncodeJpeg(bitmap, info, quality, chroma, buffer);
  return buffer.data();
}

// The pixels follow the header unchanged, so the bitmap must be 8-bit.
QByteArray Ppm(const TExportBitmap& bitmap) {
  return QStringLiteral("P6\n%1 %2\n255\n").arg(bitmap.Width).arg(bitmap.Height).toLatin1() +
         bitmap.Pixels;
}

// The pixels of a binary PPM as djpeg writes it.
QByteArray PpmPixels(const QByteArray& ppm) {
  // Four fields are passed: P6, width, height and 255. Then exactly one blank is skipped, since
  // the first pixel bytes may themselves look like blanks. In "P6 1 1 255" with its closing
  // newline, at stops at 10 and the pixels start at 11. Empty input gives an empty result.
  int fields = 0;
  qsizetype at = 0;
  while (fields < 4 && at < ppm.size()) {
    while (at < ppm.size() && QChar(ppm[at]).isSpace())
      ++at;
    while (at < ppm.size() && !QChar(ppm[at]).isSpace())
      ++at;
    ++fields;
  }
  return ppm.mid(at + 1);
}

double Psnr(const QByteArray& a, const QByteArray& b) {
  EXPECT_EQ(a.size(), b.size());
  double sum = 0;
  for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
    const double d = double(std::uint8_t(a[i])) - double(std::uint8_t(b[i]));
    sum += d * d;
  }
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

TEncodeInfo FullInfo() {
  TEncodeInfo info;
  // Comes back in the djpeg listing as the JFIF density 300x300.
  info.Dpi = 300;
  info.Exif = BuildExifBlock(CameraExifData(), xmCamera);
  info.IccProfile = BuildIccProfile(osSrgb);
  return info;
}

TEST(JpegOracle, DecodersReadEverySegment) {
  // Sizes such as 1, 17 and 301 x 203 do not divide by 8 or 16, so the last blocks must be filled
  // beyond the picture's edge.
  const struct {
    int width, height;
    TJpegChroma chroma;
    int quality;
  } cases[] = {{1, 1, jcFull, 90},     {1, 1, jcHalf, 90},     {17, 17, jcHalf, 75},
               {300, 200, jcFull, 90}, {301, 203, jcHalf, 40}, {64, 170, jcFull, 100}};
  TTempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2 chroma %3 q%4")
                     .arg(c.width)
                     .arg(c.height)
                     .arg(int(c.chroma))
                     .arg(c.quality)
                     .toStdString());
    folder.Write("a.jpg",
                 Encode(PhotoLikeBitmap(c.width, c.height), c.chroma, c.quality, FullInfo()));
    const TToolRun info = RunOracle("jpeginfo", {"-c", folder.File("a.jpg")});
    EXPECT_TRUE(info.Out.trimmed().endsWith("OK")) << info.Out.toStdString();

    // The option is given twice to raise the trace level until djpeg lists the tables. The listing
    // comes on standard error, as standard output carries the picture.
    const TToolRun djpeg = RunOracle("djpeg", {"-verbose", "-verbose", folder.File("a.jpg")});
    EXPECT_EQ(djpeg.ExitCode, 0);
    const QString& dump = djpeg.Err;
    EXPECT_FALSE(dump.contains("Corrupt JPEG data")) << dump.toStdString();
    EXPECT_FALSE(dump.contains("Premature end")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("JFIF APP0 marker: version 1.01, density 300x300  1"));
    // One DC and one AC table for luma, and the same for chroma.
    EXPECT_EQ(dump.count("Define Huffman Table"), 4);
    // The restart interval is one row of coding units, rounded up. With halved chroma a unit is 16
    // pixels wide, so 301 pixels give (301 + 15) / 16 = 19; with full chroma it is 8, and 300
    // pixels give 38.
    const int mcu = c.chroma == jcHalf ? 16 : 8;
    EXPECT_TRUE(dump.contains(
        QStringLiteral("Define Restart Interval %1\n").arg((c.width + mcu - 1) / mcu)));
    EXPECT_TRUE(
        dump.contains(c.chroma == jcHalf ? "Component 1: 2hx2v q=0" : "Component 1: 1hx1v q=0"));
    // djpeg prints each quantisation table as eight rows of eight in natural order.
    for (const int id : {0, 1}) {
      TQuantTable table;
      BuildQuant(id == 0 ? LumaQuant : ChromaQuant, c.quality, table);
      const qsizetype start =
          dump.indexOf(QStringLiteral("Define Quantization Table %1  precision 0\n").arg(id));
      // A missing heading gives -1, and the numbers would then be taken from the wrong place.
      ASSERT_GE(start, 0);
      // Section 0 is the heading itself, so sections 1 to 8 are the eight rows.
      const QStringList numbers =
          dump.mid(start).section('\n', 1, 8).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
      ASSERT_EQ(numbers.size(), 64);
      for (int i = 0; i < 64; ++i)
        EXPECT_EQ(numbers[i].toInt(), table.Values[i]) << i;
    }

    // jpegtran works on the coefficients without decoding to pixels, and -copy all makes it carry
    // the extra markers over too.
    const TToolRun tran = RunOracle("jpegtran", {"-copy", "all", folder.File("a.jpg")});
    EXPECT_EQ(tran.ExitCode, 0);
    EXPECT_TRUE(tran.Err.isEmpty()) << tran.Err.toStdString();
    EXPECT_GT(tran.Out.size(), 1000);
  }
}

// A 1 x 1 picture fills its whole block with the one pixel, so the block decodes flat to it.
TEST(JpegOracle, SinglePixelDecodesToItself) {
  TExportBitmap bitmap = NewExportBitmap(1, 1, 8);
  std::copy_n("\xC8\x1E\x5A", 3, bitmap.Pixels.data());
  TTempFolder folder;
  for (const TJpegChroma chroma : {jcFull, jcHalf}) {
    folder.Write("a.jpg", Encode(bitmap, chroma, 100));
    const QByteArray pixels = PpmPixels(RunOracle("djpeg", {"-pnm", folder.File("a.jpg")}).Out);
    ASSERT_EQ(pixels.size(), 3);
    // The tolerance of 2 leaves room for rounding in the colour conversion and the transform.
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(std::uint8_t(pixels[c]), std::uint8_t(bitmap.Pixels[c]), 2) << c;
  }
}

// Our quality is cjpeg's at the same quality and sampling, within 0.3 dB and 3 % in size.
TEST(JpegOracle, QualityAndSizeMatchCjpeg) {
  const TExportBitmap bitmap = PhotoLikeBitmap(640, 480);
  TTempFolder folder;
  folder.Write("a.ppm", Ppm(bitmap));
  for (const int quality : {50, 75, 90, 97})
    for (const TJpegChroma chroma : {jcFull, jcHalf}) {
      // One number names the case: the quality in front and the chroma value as the last digit.
      SCOPED_TRACE(quality * 10 + chroma);
      const QByteArray ours = Encode(bitmap, chroma, quality);
      folder.Write("ours.jpg", ours);
      // cjpeg's 2x2 gives luma twice the chroma samples in both directions, which matches jcHalf.
      const QByteArray theirs =
          RunOracle("cjpeg", {"-quality", QString::number(quality), "-sample",
                              chroma == jcHalf ? "2x2" : "1x1", folder.File("a.ppm")})
              .Out;
      folder.Write("theirs.jpg", theirs);
      // Both files go through the same djpeg and are measured against the same source, so the
      // decoder's own error weighs equally on each side.
      const double ourPsnr =
          Psnr(bitmap.Pixels, PpmPixels(RunOracle("djpeg", {"-pnm", folder.File("ours.jpg")}).Out));
      const double theirPsnr = Psnr(
          bitmap.Pixels, PpmPixels(RunOracle("djpeg", {"-pnm", folder.File("theirs.jpg")}).Out));
      EXPECT_NEAR(ourPsnr, theirPsnr, 0.3);
      EXPECT_NEAR(double(ours.size()) / double(theirs.size()), 1.0, 0.03);
    }
}

TEST(JpegOracle, ExiftoolReadsTheTagsAndTheWholeProfile) {
  TEncodeInfo info = FullInfo();
  // A profile too long for one segment, its size field telling the truth.
  QByteArray profile = BuildIccProfile(osDisplayP3);
  // A segment's length field has 16 bits and counts its own two bytes, which leaves 65533 for
  // content, so 70000 bytes must be spread over several segments.
  profile.append(QByteArray(70000 - profile.size(), '\x5A'));
  // An ICC profile starts with its size, highest byte first: 70000 is 0x00011170, stored as 00 01
  // 11 70.
  for (int i = 0; i < 4; ++i)
    profile[i] = char(70000 >> (24 - 8 * i));
  info.IccProfile = profile;
  TTempFolder folder;
  folder.Write("a.jpg", Encode(PhotoLikeBitmap(40, 30), jcHalf, 90, info));

  const TToolRun tags = RunOracle("exiftool", {"-j", "-n", "-Make", "-Model", "-ISO",
                                               "-ProfileDescription", folder.File("a.jpg")});
  const TJson json = ParseJson(QString::fromUtf8(tags.Out));
  ASSERT_TRUE(json.is_array() && json.size() == 1) << tags.Out.toStdString();
  EXPECT_EQ(json[0].value("Make", ""), "Nikon");
  EXPECT_EQ(json[0].value("Model", ""), "Z 6");
  EXPECT_EQ(json[0].value("ISO", 0), 800);
  EXPECT_EQ(json[0].value("ProfileDescription", ""), "Display P3");

  const TToolRun icc = RunOracle("exiftool", {"-b", "-ICC_Profile", folder.File("a.jpg")});
  // The exact size and bytes show that the pieces were joined in the right order with nothing
  // lost.
  EXPECT_EQ(icc.Out.size(), 70000);
  EXPECT_EQ(icc.Out, profile);
}

}  // namespace
