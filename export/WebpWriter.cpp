/*
 * Encodes 8-bit pictures as WebP through whichever encoder one search finds. Encoder() hands out
 * the outcome of that search, or one installed by SearchWebpFor; EncodeWebp then calls the library
 * or runs the program on a temporary PNG. Both ways give a complete file without metadata, which
 * WrapWebp rebuilds when a profile or EXIF block has to go in. An empty Reason marks a usable
 * outcome, and a set EncodeRGB chooses the library over the program.
 */
#include "export/WebpWriter.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/BundledFiles.h"
#include "core/KelvoError.h"
#include "export/BitmapShape.h"
#include "export/DeviceWrite.h"
#include "export/ExifWriter.h"
#include "export/PngWriter.h"

namespace {

using TEncodeRgbFunc = std::size_t (*)(const std::uint8_t*, int, int, int, float, std::uint8_t**);
using TEncodeLosslessFunc = std::size_t (*)(const std::uint8_t*, int, int, int, std::uint8_t**);
using TFreeFunc = void (*)(void*);

// Tried in this order, in each bundled folder and again through the system's loader.
const char* const LibraryNames[] = {"libwebp.so", "libwebp.so.7"};
const char* const ToolName = "cwebp";

// One search's outcome; never freed, as the library it holds is never unloaded.
struct TWebpEncoder {
  TWebpFound Found;
  TEncodeRgbFunc EncodeRGB = nullptr;  // set exactly when a library is in use
  TEncodeLosslessFunc EncodeLosslessRGB = nullptr;
  TFreeFunc Free = nullptr;
  int ToolTimeoutMs = CwebpTimeoutMs;
};

// Accepts a library only when all three functions are there. On failure the encoder can be used
// for the next candidate.
bool TryLibrary(const QString& candidate, TWebpEncoder& encoder) {
  void* module = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return false;
  encoder.EncodeRGB = reinterpret_cast<TEncodeRgbFunc>(dlsym(module, "WebPEncodeRGB"));
  encoder.EncodeLosslessRGB =
      reinterpret_cast<TEncodeLosslessFunc>(dlsym(module, "WebPEncodeLosslessRGB"));
  encoder.Free = reinterpret_cast<TFreeFunc>(dlsym(module, "WebPFree"));
  if (encoder.EncodeRGB && encoder.EncodeLosslessRGB && encoder.Free) {
    encoder.Found.Library = candidate;
    return true;
  }
  // Cleared because EncodeRGB alone tells the callers that a library is in use; the other two
  // pointers are read only when it is set.
  encoder.EncodeRGB = nullptr;
  dlclose(module);
  return false;
}

// Asked before a bundled file is loaded or run, since merely loading a library already executes
// its start-up code.
bool Usable(const QString& path) {
  return QFileInfo(path).isFile() && BundledFileTrusted(path);
}

// The order is bundled library, system library, bundled program, system program, so a library of
// the system wins over a bundled cwebp. Exactly one of Library, Tool and Reason is filled in. The
// caller owns the result.
TWebpEncoder* Search(const QString& programFolder, bool systemLookup, int toolTimeoutMs) {
  auto* encoder = new TWebpEncoder;
  encoder->ToolTimeoutMs = toolTimeoutMs;
  const QStringList folders = BundledFolders(programFolder);
  for (const QString& folder : folders)
    for (const char* name : LibraryNames) {
      const QString path = QDir(folder).filePath(QLatin1String(name));
      if (Usable(path) && TryLibrary(path, *encoder)) return encoder;
    }
  // Bare names without a folder make dlopen use the loader's own search path.
  if (systemLookup)
    for (const char* name : LibraryNames)
      if (TryLibrary(QLatin1String(name), *encoder)) return encoder;
  for (const QString& folder : folders) {
    const QString path = QDir(folder).filePath(QLatin1String(ToolName));
    if (Usable(path) && QFileInfo(path).isExecutable()) {
      encoder->Found.Tool = path;
      return encoder;
    }
  }
  // findExecutable gives an empty string when PATH has no such program, which leads to the reason
  // below.
  if (systemLookup) encoder->Found.Tool = QStandardPaths::findExecutable(QLatin1String(ToolName));
  if (encoder->Found.Tool.isEmpty())
    encoder->Found.Reason =
        QStringLiteral("libwebp.so / cwebp: not found (%1/)").arg(QDir::cleanPath(programFolder));
  return encoder;
}

// Set only by SearchWebpFor. The release store and the acquire load make sure that a thread which
// sees the pointer also sees the finished fields.
std::atomic<const TWebpEncoder*> gInstalled{nullptr};

// An installed outcome is looked at on every call and so wins even after the search has run.
// Threads that arrive during the first search wait in call_once and then share its result.
const TWebpEncoder& Encoder() {
  if (const TWebpEncoder* installed = gInstalled.load(std::memory_order_acquire)) return *installed;
  static std::once_flag once;
  static const TWebpEncoder* searched = nullptr;
  std::call_once(once, [] { searched = Search(ProgramFolder(), true, CwebpTimeoutMs); });
  return *searched;
}

QByteArray EncodeWithLibrary(const TWebpEncoder& encoder, const TExportBitmap& bitmap, int quality,
                             bool lossless) {
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(bitmap.Pixels.constData());
  // Rows follow each other without padding, three bytes a pixel.
  const int stride = bitmap.Width * 3;
  std::uint8_t* output = nullptr;
  const std::size_t size =
      lossless
          ? encoder.EncodeLosslessRGB(pixels, bitmap.Width, bitmap.Height, stride, &output)
          : encoder.EncodeRGB(pixels, bitmap.Width, bitmap.Height, stride, float(quality), &output);
  if (size == 0 || !output) {
    // The buffer belongs to the library, so it has to be given back before the exception leaves.
    if (output) encoder.Free(output);
    throw EKelvoError(QStringLiteral("WebP: the encoder gave nothing"));
  }
  // Copies the bytes, so that the library's buffer can be released at once and with the library's
  // own function.
  QByteArray bytes(reinterpret_cast<const char*>(output), qsizetype(size));
  encoder.Free(output);
  return bytes;
}

// The exit code, or -1 when the program could not start, was killed or ran past the time-out.
// No shell: every argument reaches the program as it is.
int RunHidden(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  // With its streams on the null device the program can neither wait for input nor stall on a full
  // pipe that nobody reads.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForStarted(-1)) return -1;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    // Waits until the killed program is really gone, so the caller does not delete the temporary
    // files while it still uses them.
    process.waitForFinished(-1);
    return -1;
  }
  // After a crash the exit code means nothing, so it is replaced by -1.
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Removes the temporary files on every way out.
struct TTempFiles {
  QString Input, Output;
  // Either file may be missing after an early failure; QFile::remove then just returns false.
  ~TTempFiles() {
    QFile::remove(Input);
    QFile::remove(Output);
  }
};

QByteArray EncodeWithTool(const TWebpEncoder& encoder, const TExportBitmap& bitmap, int quality,
                          bool lossless) {
  const QString base = QDir(QDir::tempPath())
                           .filePath(QStringLiteral("kelvo-webp-") +
                                     QUuid::createUuid().toString(QUuid::WithoutBraces));
  // The unique name keeps exports that run at the same time apart. Being declared before the QFile
  // objects, this one is destroyed after them, so both files are closed when they are removed.
  const TTempFiles files{base + QStringLiteral(".png"), base + QStringLiteral(".webp")};
  {
    // The inner block closes the PNG before cwebp opens it. It carries no profile or EXIF, as
    // WrapWebp adds those to the finished file.
    QFile input(files.Input);
    if (!input.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      throw EInOutError(input.errorString());
    EncodePng(bitmap, TEncodeInfo(), 1, input);
    // Writes are buffered, so a full disk may show only here.
    if (!input.flush()) throw EInOutError(input.errorString());
  }
  QStringList arguments{QStringLiteral("-quiet"), QStringLiteral("-mt")};
  // The quality reaches cwebp only in the lossy case.
  if (lossless)
    arguments << QStringLiteral("-lossless") << QStringLiteral("-z") << QStringLiteral("6");
  else
    arguments << QStringLiteral("-q") << QString::number(quality) << QStringLiteral("-m")
              << QStringLiteral("4") << QStringLiteral("-sharp_yuv");
  arguments << files.Input << QStringLiteral("-o") << files.Output;
  const int code = RunHidden(encoder.Found.Tool, arguments, encoder.ToolTimeoutMs);
  QFile output(files.Output);
  // An exit code of 0 without an output file is a failure too, and is then reported with code 0.
  if (code != 0 || !output.open(QIODevice::ReadOnly))
    throw EKelvoError(QStringLiteral("WebP: cwebp failed (code %1)").arg(code));
  return output.readAll();
}

// Appends code, size, data and, after an odd length, a zero byte that the size does not count: 3
// bytes of data are stored with size 3 and take 4 + 4 + 3 + 1 = 12 bytes.
void AddChunk(QByteArray& file, const char code[4], const QByteArray& data) {
  file.append(code, 4);
  const qsizetype at = file.size();
  file.append(4, '\0');
  PutBytes(file, at, std::uint64_t(data.size()), 4);
  file.append(data);
  if (data.size() & 1) file.append('\0');
}

}  // namespace

bool WebpAvailable(QString& reason) {
  reason = Encoder().Found.Reason;
  return reason.isEmpty();
}

void EncodeWebp(const TExportBitmap& bitmap, const TEncodeInfo& info, int quality, bool lossless,
                QIODevice& out) {
  const TWebpEncoder& encoder = Encoder();
  if (!encoder.Found.Reason.isEmpty()) throw EKelvoError(encoder.Found.Reason);
  if (!BitmapIsWhole(bitmap) || bitmap.Bits != 8)
    throw EArgumentError(QStringLiteral("WebP: needs an 8 bit picture"));
  if (bitmap.Width > WebpSideMax || bitmap.Height > WebpSideMax)
    throw EArgumentError(
        QStringLiteral("WebP: the picture is too large for the format (%1 pixels a side)")
            .arg(WebpSideMax));
  quality = std::clamp(quality, 0, 100);
  const QByteArray encoded = encoder.EncodeRGB
                                 ? EncodeWithLibrary(encoder, bitmap, quality, lossless)
                                 : EncodeWithTool(encoder, bitmap, quality, lossless);
  WriteAll(out, WrapWebp(encoded, bitmap.Width, bitmap.Height, info.IccProfile, info.Exif));
}

QByteArray WrapWebp(const QByteArray& encoded, int width, int height, const QByteArray& iccProfile,
                    const QByteArray& exif) {
  if (iccProfile.isEmpty() && exif.isEmpty()) return encoded;
  // 20 bytes are the 12-byte RIFF header and the 8-byte header of one chunk; below, everything
  // after the first 12 bytes is copied.
  if (encoded.size() < 20 || encoded[0] != 'R' || encoded[8] != 'W')
    throw EKelvoError(QStringLiteral("WebP: unexpected output of the encoder"));
  QByteArray vp8x(10, '\0');
  // The flags have to agree with the chunks added below: 0x20 announces ICCP, 0x08 EXIF.
  vp8x[0] = char((iccProfile.isEmpty() ? 0 : 0x20) | (exif.isEmpty() ? 0 : 0x08));
  // The format stores each side less one in three bytes: a width of 4000 is written as 3999.
  PutBytes(vp8x, 4, std::uint64_t(width - 1), 3);
  PutBytes(vp8x, 7, std::uint64_t(height - 1), 3);
  // The length is given because the literal holds zero bytes; without it the string would end
  // after RIFF.
  QByteArray file("RIFF\0\0\0\0WEBP", 12);
  AddChunk(file, "VP8X", vp8x);
  // The format wants the profile ahead of the image data and the EXIF block after it.
  if (!iccProfile.isEmpty()) AddChunk(file, "ICCP", iccProfile);
  file.append(encoded.constData() + 12, encoded.size() - 12);
  if (!exif.isEmpty()) AddChunk(file, "EXIF", exif);
  // The RIFF size leaves out the first 8 bytes and is only known once every chunk is in place.
  PutBytes(file, 4, std::uint64_t(file.size() - 8), 4);
  return file;
}

TWebpFound SearchWebpFor(const QString& programFolder, bool systemLookup, int toolTimeoutMs,
                         bool install) {
  const TWebpEncoder* encoder = Search(programFolder, systemLookup, toolTimeoutMs);
  // Copied first, since the encoder may be deleted below.
  const TWebpFound found = encoder->Found;
  // An outcome installed earlier is not freed here: another thread may still be encoding with the
  // reference it got from Encoder().
  if (install)
    gInstalled.store(encoder, std::memory_order_release);
  else if (!encoder->EncodeRGB)
    delete encoder;  // a found library stays loaded, as every search's does
  return found;
}
