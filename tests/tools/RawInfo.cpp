// kelvo_rawinfo FILE...: prints what the LibRaw binding reads from each RAW file (metadata, the
// embedded preview and thumbnails, and how long half- and full-size development take), for
// checking the binding on real camera files. Exits with 1 when any file fails, 2 without LibRaw.

#include <QElapsedTimer>
#include <QLocale>
#include <QTextStream>
#include <cstdio>

#include "photo/RawFile.h"

namespace {

// One stream shared by all the printing functions, so their output keeps its order. It is
// buffered, and main flushes it at the end.
QTextStream& Out() {
  static QTextStream out(stdout);
  return out;
}

// The C locale keeps the decimal point the same on every system. Six significant digits are kept,
// so a third prints as 0.333333.
QString Number(double value) {
  return QLocale::c().toString(value, 'g', 6);
}

// The caller must pass at least count values; no length is checked here.
QString Floats(const float* values, int count) {
  QStringList parts;
  for (int i = 0; i < count; ++i)
    parts << Number(values[i]);
  return parts.join(QLatin1Char(' '));
}

QString Describe(const TRawProcessedImage& image) {
  if (image.IsJpeg()) {
    int width = 0, height = 0;
    // The dimensions are looked up in the JPEG data itself, and when that fails the byte count is
    // still printed.
    const QString size = JpegSize(image.Data(), image.DataSize(), width, height)
                             ? QStringLiteral("%1 x %2").arg(width).arg(height)
                             : QStringLiteral("size unknown");
    return QStringLiteral("JPEG %1, %2 bytes").arg(size).arg(image.DataSize());
  }
  if (image.IsBitmap())
    return QStringLiteral("bitmap %1 x %2, %3 colours, %4 bits")
        .arg(image.Width())
        .arg(image.Height())
        .arg(image.Colors())
        .arg(image.Bits());
  return QStringLiteral("other image, %1 bytes").arg(image.DataSize());
}

void PrintMetadata(const TRawMetadata& m) {
  QTextStream& out = Out();
  out << "  camera:      " << m.Make << " / " << m.Model << "\n";
  out << "  lens:        " << m.Lens << "\n";
  out << "  software:    " << m.Software << "\n";
  out << "  decoder:     " << m.DecoderName << "\n";
  out << "  exposure:    ISO " << Number(m.IsoSpeed) << ", " << Number(m.Shutter) << " s, f/"
      << Number(m.Aperture) << ", " << Number(m.FocalLength) << " mm\n";
  out << "  taken:       "
      << (m.Taken.isValid() ? m.Taken.toString(Qt::ISODate) : QStringLiteral("-")) << "\n";
  out << "  size:        " << m.Width << " x " << m.Height << " (raw " << m.RawWidth << " x "
      << m.RawHeight << "), " << m.Colors << " colours" << (m.IsXTrans ? ", X-Trans" : "") << "\n";
  out << "  rotation:    " << m.Rotation << "\n";
  // The multipliers are printed even when the file has no white balance, so read them together
  // with the yes or no.
  out << "  white bal.:  " << (m.HasWhiteBalance ? "yes" : "no") << "; cam_mul "
      << Floats(m.CamMul.data(), 4) << "; pre_mul " << Floats(m.PreMul.data(), 4) << "\n";
  out << "  rgb_cam:     " << Floats(m.RgbCam.data(), 9) << "\n";
}

// Runs one step and prints its result or its failure; false when it failed.
template <typename TStep>
bool Step(const char* label, TStep step) {
  QTextStream& out = Out();
  // The label goes out before the step runs, so an error ends up on the same line. When step
  // throws, nothing of its result has been written yet. Exceptions other than ERawError pass
  // through to the caller.
  out << "  " << label;
  try {
    out << step() << "\n";
    return true;
  } catch (const ERawError& e) {
    out << "error " << e.Code() << ": " << e.Message() << "\n";
    return false;
  }
}

// Errors from developing are not caught here; Step turns them into an error line.
QString Develop(TRawFile& file, bool half) {
  QElapsedTimer timer;
  timer.start();
  const auto image = file.Develop(TRawDevelopOptions::LinearProPhoto(half));
  return QStringLiteral("%1 in %2 ms").arg(Describe(*image)).arg(timer.elapsed());
}

// A failure to open the file ends its report, while a failed step only makes the result false and
// the later steps still run.
bool Inspect(const QString& path) {
  QTextStream& out = Out();
  out << path << "\n";
  try {
    QElapsedTimer timer;
    timer.start();
    TRawFile file(path);
    out << "  opened in " << timer.elapsed() << " ms\n";
    PrintMetadata(file.Metadata());
    bool ok = Step("preview:     ", [&] { return Describe(*file.ExtractPreview()); });
    // Step stands before ok on purpose: with the operands swapped, a failed preview would
    // short-circuit the remaining steps. Here the thumbnail is still tried, and ok stays false.
    ok = Step("thumbnail:   ", [&] { return Describe(*file.ExtractThumbnail(0)); }) && ok;
    ok = Step("half size:   ", [&] { return Develop(file, true); }) && ok;
    ok = Step("full size:   ", [&] { return Develop(file, false); }) && ok;
    return ok;
  } catch (const ERawError& e) {
    out << "  error " << e.Code() << ": " << e.Message() << "\n";
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kelvo_rawinfo FILE...\n");
    return 2;
  }
  TLibRawProblem problem;
  QString version;
  if (!LibRawStatus(problem, version)) {
    // LibRawApi is called for the exception it throws, whose message explains the problem to the
    // user. The exit code is 2 whether or not it throws.
    try {
      LibRawApi();
    } catch (const ELibRawUnavailable& e) {
      std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
    }
    return 2;
  }
  Out() << "LibRaw " << version << "\n";
  bool ok = true;
  // Inspect comes first for the same reason as in the steps: one bad file must not stop the rest
  // from being printed.
  for (int i = 1; i < argc; ++i)
    ok = Inspect(QString::fromLocal8Bit(argv[i])) && ok;
  Out().flush();
  return ok ? 0 : 1;
}
