/*
 * Writes PNG, TIFF and WebP files with full metadata and judges each by the text of its format's
 * checker, by its decoded pixels and by what exiftool reads. The flow is the same for the three
 * formats: Encoded collects the writer's bytes, WriteFile stores them, RunChecker runs a tool on
 * the path, and a decoder gives pixels to compare with the source. Lossless output must match byte
 * for byte, while lossy WebP is held to a minimum Psnr. ExpectExiftoolReads closes each case with
 * the values that FullInfo put in.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "core/Json.h"
#include "core/KelvoError.h"
#include "export/ExifWriter.h"
#include "export/IccProfile.h"
#include "export/PngWriter.h"
#include "export/TiffWriter.h"
#include "export/WebpWriter.h"
#include "tests/export/ExifFixture.h"
#include "tests/export/WriterKit.h"
#include "tests/export/oracle/OracleTool.h"
#include "tests/support/TempFolder.h"

// The PNG, TIFF and WebP files must pass the checkers of their formats and decode, through the
// formats' own libraries and tools, to the very pixels written.

namespace {

// What a checker printed, on standard output and error alike.
QString RunChecker(const QString& program, const QStringList& args) {
  // The exit code is dropped, so callers have to judge a run by its text. Standard error is
  // appended after the whole of standard output, not interleaved with it.
  const TToolRun run = RunOracle(program, args);
  return QString::fromUtf8(run.Out) + run.Err;
}

TEncodeInfo FullInfo() {
  TEncodeInfo info;
  info.IccProfile = BuildIccProfile(osDisplayP3);
  info.Dpi = 300;
  // The shot data is given both as fields and as a finished block built from those same fields, so
  // the two forms agree.
  info.ExifData = CameraExifData();
  info.Metadata = xmCamera;
  info.Exif = BuildExifBlock(info.ExifData, info.Metadata);
  return info;
}

// A smooth picture, as photos are, for the lossy encoder.
TExportBitmap Gradient(int width, int height) {
  // The factor c + 1 gives each channel its own horizontal frequency, so the three channels
  // differ.
  TExportBitmap bitmap = NewExportBitmap(width, height, 8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        bitmap.Pixels[(qsizetype(y) * width + x) * 3 + c] =
            char(128 + 100 * std::sin((x * (c + 1) + y * 2) / 40.0));
  return bitmap;
}

// Samples as libpng gives them, 16-bit ones little-endian like the bitmap.
TExportBitmap DecodeWithLibpng(const QByteArray& file) {
  // A read position over the file's bytes, which libpng hands back to the read callback.
  struct TReader {
    const QByteArray* File;
    qsizetype At;
  } reader{&file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // These two are declared before setjmp so that a jump back from libpng does not skip their
  // destructors.
  TExportBitmap bitmap;
  std::vector<png_bytep> rows;
  // libpng reports an error by jumping back here. Locals changed since setjmp may then hold
  // indeterminate values, so a fresh empty bitmap is returned and not the one being filled.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng refused the file";
    return TExportBitmap();
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t size) {
    auto* r = static_cast<TReader*>(png_get_io_ptr(p));
    // png_error does not return, so the copy below never reads past the end of the array.
    if (r->At + qsizetype(size) > r->File->size()) png_error(p, "short file");
    std::memcpy(out, r->File->constData() + r->At, size);
    r->At += qsizetype(size);
  });
  png_read_info(png, info);
  bitmap.Width = int(png_get_image_width(png, info));
  bitmap.Height = int(png_get_image_height(png, info));
  bitmap.Bits = png_get_bit_depth(png, info);
  // PNG stores 16-bit samples with the high byte first. The swap has to be requested before the
  // rows are read.
  if (bitmap.Bits == 16) png_set_swap(png);
  // Three samples per pixel are assumed, so the file must be RGB without alpha. A row 2000 pixels
  // wide takes 6000 bytes at 8 bits and 12000 at 16.
  const qsizetype rowBytes = qsizetype(bitmap.Width) * 3 * (bitmap.Bits / 8);
  bitmap.Pixels = QByteArray(rowBytes * bitmap.Height, '\0');
  rows.resize(std::size_t(bitmap.Height));
  // The row pointers lead straight into Pixels, which must not be resized or copied on write until
  // the image is read.
  for (int y = 0; y < bitmap.Height; ++y)
    rows[std::size_t(y)] = reinterpret_cast<png_bytep>(bitmap.Pixels.data() + y * rowBytes);
  png_read_image(png, rows.data());
  // Reads on through the chunks after the picture, so damage there is noticed too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return bitmap;
}

TExportBitmap DecodeWithLibtiff(const QString& path) {
  TExportBitmap bitmap;
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!tiff) {
    ADD_FAILURE() << "libtiff refused the file";
    return bitmap;
  }
  // TIFFGetField takes untyped variable arguments, so these widths must be exactly what libtiff
  // stores: 32 bits for the two sizes, 16 for the sample depth.
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  bitmap = NewExportBitmap(int(width), int(height), bits);
  const qsizetype rowBytes = qsizetype(width) * 3 * (bits / 8);
  // Rows are read from the top down, since compressed strips cannot be entered at any row. A
  // result of 1 means success.
  for (std::uint32_t y = 0; y < height; ++y)
    EXPECT_EQ(TIFFReadScanline(tiff, bitmap.Pixels.data() + y * rowBytes, y), 1);
  TIFFClose(tiff);
  return bitmap;
}

// The pixels of a binary PPM as dwebp writes it.
QByteArray PpmPixels(const QByteArray& ppm, int width, int height) {
  // The size is known here, so the whole header is compared and a picture of other dimensions
  // fails at once.
  const QByteArray head =
      QByteArray("P6\n") + QByteArray::number(width) + ' ' + QByteArray::number(height) + "\n255\n";
  EXPECT_TRUE(ppm.startsWith(head)) << ppm.left(20).toStdString();
  return ppm.mid(head.size());
}

// The length of a sets the range, so b must be at least as long. Equal pictures give infinity.
double Psnr(const QByteArray& a, const QByteArray& b) {
  double sum = 0;
  for (qsizetype i = 0; i < a.size(); ++i) {
    const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    sum += d * d;
  }
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// Returns nothing because the ASSERT macros need a void function. The file is closed on return, so
// a tool started afterwards sees all of its bytes.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// What exiftool reads of the camera facts and the profile.
void ExpectExiftoolReads(const QString& path) {
  const QString out =
      RunChecker("exiftool", {"-j", "-Make", "-Model", "-ISO", "-ProfileDescription", path});
  // The text includes standard error, so anything exiftool prints there would keep it from parsing
  // as JSON.
  const TJson tags = ParseJson(out)[0];
  EXPECT_EQ(JsonQString(tags.value("Make", TJson())), "Nikon") << out.toStdString();
  EXPECT_EQ(JsonQString(tags.value("Model", TJson())), "Z 6");
  EXPECT_EQ(tags.value("ISO", TJson()), 800);
  EXPECT_EQ(JsonQString(tags.value("ProfileDescription", TJson())), "Display P3")
      << out.toStdString();
}

}  // namespace

TEST(WriterOracle, PngPassesPngcheckAndDecodesExactly) {
  TTempFolder folder;
  for (int bits : {8, 16}) {
    // The raw samples come to 6 million bytes at 8 bits and twice that at 16, enough for the test
    // to demand more than one IDAT chunk below.
    const TExportBitmap bitmap = PatternBitmap(2000, 1000, bits);
    const QByteArray file = Encoded([&](QIODevice& out) { EncodePng(bitmap, FullInfo(), 1, out); });
    const QString path = folder.File(QStringLiteral("picture%1.png").arg(bits));
    WriteFile(path, file);
    const QString report = RunChecker("pngcheck", {"-vt", path});
    EXPECT_TRUE(report.contains("No errors detected")) << report.toStdString();
    // The dot does not match a line break, so the profile's name must stand on the line right
    // after the one that names the chunk.
    EXPECT_TRUE(report.contains(QRegularExpression("iCCP.*\\n.*Kelvo"))) << report.toStdString();
    for (const char* chunk : {"pHYs", "eXIf"})
      EXPECT_TRUE(report.contains(chunk)) << chunk;
    int idats = 0;
    // Each match yields one chunk's length. No chunk may exceed PngIdatMax, and at least two must
    // appear, or the splitting would go untested.
    auto it = QRegularExpression("chunk IDAT at offset \\S+, length (\\d+)").globalMatch(report);
    while (it.hasNext()) {
      ++idats;
      EXPECT_LE(it.next().captured(1).toLongLong(), PngIdatMax);
    }
    EXPECT_GE(idats, 2) << report.toStdString();
    // Decodes the bytes in memory, while the checkers read the copy on disk.
    const TExportBitmap decoded = DecodeWithLibpng(file);
    EXPECT_EQ(decoded.Bits, bits);
    EXPECT_EQ(decoded.Pixels, bitmap.Pixels);
    ExpectExiftoolReads(path);
  }
}

TEST(WriterOracle, TiffPassesTiffinfoAndTiffdumpAndDecodesExactly) {
  TTempFolder folder;
  for (int bits : {8, 16})
    for (TTiffCompression compression : {tcNone, tcZip}) {
      const TExportBitmap bitmap = PatternBitmap(900, 400, bits);
      const QString path =
          folder.File(QStringLiteral("picture%1-%2.tif").arg(bits).arg(compression));
      WriteFile(path,
                Encoded([&](QIODevice& out) { EncodeTiff(bitmap, FullInfo(), compression, out); }));
      // -D makes tiffinfo read the image data as well as the tags, so errors in the strips also
      // reach the text.
      const QString info = RunChecker("tiffinfo", {"-D", path});
      EXPECT_FALSE(info.contains("Warning", Qt::CaseInsensitive)) << info.toStdString();
      EXPECT_FALSE(info.contains("Error", Qt::CaseInsensitive)) << info.toStdString();
      EXPECT_TRUE(info.contains("ICC Profile: <present>")) << info.toStdString();
      if (compression == tcZip) {
        EXPECT_TRUE(info.contains("AdobeDeflate")) << info.toStdString();
        // Predictor 2 stores each sample as its difference from the one to its left, and the
        // reader has to undo this after inflating.
        EXPECT_TRUE(info.contains("horizontal differencing 2")) << info.toStdString();
      }
      // Every directory lists its tags in ascending order.
      const QString dump = RunChecker("tiffdump", {path});
      int previous = -1, tags = 0;
      for (const QString& line : dump.split('\n')) {
        // The order holds within one directory, so the comparison starts afresh at each one; -1
        // lets any first tag pass.
        if (line.startsWith("Directory")) previous = -1;
        // Matches a tag's name, its number, its type and the type's number. From "ImageWidth (256)
        // SHORT (3)" it captures 256.
        const QRegularExpressionMatch tag =
            QRegularExpression("^\\S.*\\((\\d+)\\) \\S+ \\(\\d+\\)").match(line);
        if (!tag.hasMatch()) continue;
        ++tags;
        // Strictly greater, so a tag listed twice in a directory fails too.
        EXPECT_GT(tag.captured(1).toInt(), previous) << line.toStdString();
        previous = tag.captured(1).toInt();
      }
      // Shows that the pattern really matched the tag lines; with no matches the order check would
      // pass without testing anything.
      EXPECT_GT(tags, 20) << dump.toStdString();
      EXPECT_EQ(DecodeWithLibtiff(path).Pixels, bitmap.Pixels) << bits << " " << compression;
      ExpectExiftoolReads(path);
    }
}

TEST(WriterOracle, WebpFromLibraryAndProgramPassesTheWebpTools) {
  TTempFolder folder;
  // The system's libwebp, then Debian's cwebp in a program folder of its own.
  QDir().mkpath(folder.File("program"));
  // EncodeWebp has no argument that names an encoder, so the order counts: this search comes
  // before the library pass, and the search for the program waits until the second pass.
  const TWebpFound library = SearchWebpFor(folder.File("program"), true, CwebpTimeoutMs, true);
  ASSERT_FALSE(library.Library.isEmpty()) << library.Reason.toStdString();
  const QString cwebp = QStandardPaths::findExecutable("cwebp");
  ASSERT_FALSE(cwebp.isEmpty()) << "cwebp is not installed (scripts/setup installs it)";
  // The folder gets nothing but a copy of cwebp.
  QDir().mkpath(folder.File("tool"));
  ASSERT_TRUE(QFile::copy(cwebp, folder.File("tool/cwebp")));
  const TEncodeInfo info = FullInfo();
  for (const bool useTool : {false, true}) {
    if (useTool) {
      ASSERT_FALSE(SearchWebpFor(folder.File("tool"), false, CwebpTimeoutMs, true).Tool.isEmpty());
    }
    for (const bool lossless : {true, false}) {
      // The lossless pass takes the busy pattern, where any wrong sample shows. The lossy pass
      // takes the smooth picture, which compression can bring close to the source.
      const TExportBitmap bitmap = lossless ? PatternBitmap(301, 203, 8) : Gradient(301, 203);
      // The two flags print as 0 or 1, so the program's lossy file is p10 and no pass overwrites
      // another's files.
      const QString name = QStringLiteral("p%1%2").arg(useTool).arg(lossless);
      const QString path = folder.File(name + ".webp");
      WriteFile(path,
                Encoded([&](QIODevice& out) { EncodeWebp(bitmap, info, 90, lossless, out); }));
      const QString report = RunChecker("webpinfo", {"-diag", path});
      EXPECT_TRUE(report.contains("No error detected.")) << report.toStdString();
      EXPECT_TRUE(report.contains("ICCP: 1")) << report.toStdString();
      EXPECT_TRUE(report.contains("EXIF: 1")) << report.toStdString();
      for (const char* what : {"icc", "exif"}) {
        const QString out = folder.File(name + "." + what);
        // webpmux writes the extracted chunk to a file, so its printed text is ignored and the
        // file is compared with the bytes that went in.
        RunChecker("webpmux", {"-get", what, path, "-o", out});
        EXPECT_EQ(folder.Read(name + "." + what),
                  QString(what) == "icc" ? info.IccProfile : info.Exif);
      }
      RunChecker("dwebp", {path, "-ppm", "-o", folder.File(name + ".ppm")});
      const QByteArray pixels = PpmPixels(folder.Read(name + ".ppm"), 301, 203);
      if (lossless) {
        EXPECT_EQ(pixels, bitmap.Pixels);
      } else {
        // 30 dB allows a mean squared error of about 65, or some 8 levels per sample.
        EXPECT_GE(Psnr(pixels, bitmap.Pixels), 30.0);
      }
      ExpectExiftoolReads(path);
    }
  }
}
