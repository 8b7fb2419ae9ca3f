// Draws the GPU test frames on the renderer and on the processor and prints the device and each
// frame's largest difference in 8-bit levels. Exits with 0 only when the renderer is ready and
// every frame is within one level (three with detail). --software takes Mesa's software device, as
// the tests do; --detail adds the frames with detail filters; --save DIR writes each frame the card
// drew there as a PNG, to be looked at.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

#include "photo/GpuRenderer.h"
#include "tests/photo/GpuFrames.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  TGpuOptions options;
  QString saveDir;
  bool detail = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--software")) {
      options.SoftwareDevice = true;
    } else if (args[i] == QLatin1String("--detail")) {
      detail = true;
    } else if (args[i] == QLatin1String("--save") && i + 1 < args.size()) {
      saveDir = args[++i];
    } else {
      std::fprintf(stderr, "usage: kelvo_gpucheck [--software] [--detail] [--save DIR]\n");
      return 2;
    }
  }
  TGpuRenderer gpu(options);
  if (!gpu.Init()) {
    std::printf("not ready: %s: %s\n", GpuReasonKey(gpu.LastReason()), qPrintable(gpu.LastError()));
    return 1;
  }
  std::printf("adapter: %s\n", qPrintable(gpu.AdapterName()));
  bool ok = true;
  std::vector<TGpuFrame> frames = GpuFrameTable();
  const auto append = [&frames](std::vector<TGpuFrame> more) {
    for (TGpuFrame& frame : more)
      frames.push_back(std::move(frame));
  };
  append(GpuLargeFrameTable());
  if (detail) {
    append(GpuDetailFrameTable());
    append(GpuLargeDetailFrameTable());
  }
  for (const TGpuFrame& frame : frames) {
    QString firstBad;
    const int largest = GpuFrameDifference(gpu, frame, firstBad);
    if (largest < 0)
      std::printf("%-45s refused: %s %s\n", qPrintable(frame.Name), GpuReasonKey(gpu.LastReason()),
                  qPrintable(gpu.LastError()));
    else
      std::printf("%-45s %d%s%s\n", qPrintable(frame.Name), largest, firstBad.isEmpty() ? "" : "  ",
                  qPrintable(firstBad));
    ok = ok && largest >= 0 && largest <= frame.Tolerance();
    if (!saveDir.isEmpty() && largest >= 0) {
      QImage image(frame.Width, frame.Height, QImage::Format_RGB32);
      gpu.Render(frame.Source, frame.Zoom, frame.OriginX, frame.OriginY, image.bits(),
                 int(image.bytesPerLine()), frame.Width, frame.Height, 0xFF203040, frame.Look,
                 frame.Geometry, frame.Detail ? &*frame.Detail : nullptr);
      QString name = frame.Name;
      name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
      image.save(QDir(saveDir).filePath(name + QStringLiteral(".png")));
    }
  }
  return ok ? 0 : 1;
}
