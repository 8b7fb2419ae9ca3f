// kelvo_load [--no-develop] [--full] [--skip-preview] FILE: runs the photo loader on one file as
// the main window does (preview first, then the half-size develop, or the full-size one with
// --full) and prints each result as it arrives, with the milliseconds since the request. The
// develop starts without the loader's usual delay, so the times show the work alone. Exits with 1
// when the load fails, 2 when LibRaw cannot be used.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

#include "photo/PhotoLoader.h"

namespace {

const char* ProblemName(TLibRawProblem problem) {
  switch (problem) {
    case lrpNotFound:
      return "not found";
    case lrpWrongVersion:
      return "wrong version";
    case lrpBadLibrary:
      return "bad library";
  }
  return "unknown";
}

QString Describe(const TPhotoResult& r) {
  const QString meta = QStringLiteral("rotation %1, metadata %2 x %3")
                           .arg(r.Rotation)
                           .arg(r.Metadata.Width)
                           .arg(r.Metadata.Height);
  switch (r.Stage) {
    case psPreview: {
      QString picture = QStringLiteral("no picture");
      if (!r.JpegData.isEmpty())
        picture = QStringLiteral("JPEG %1 bytes").arg(r.JpegData.size());
      else if (!r.Bgra.isEmpty())
        picture = QStringLiteral("bitmap %1 x %2").arg(r.Width).arg(r.Height);
      return QStringLiteral("preview: %1, %2").arg(picture, meta);
    }
    case psDeveloped:
      return QStringLiteral("developed: %1 %2 x %3, native %4 x %5, %6")
          .arg(r.HalfSize ? QStringLiteral("half") : QStringLiteral("full"))
          .arg(r.Width)
          .arg(r.Height)
          .arg(r.Linear->NativeWidth())
          .arg(r.Linear->NativeHeight())
          .arg(meta);
    case psFailed:
      if (r.Unavailable)
        return QStringLiteral("failed: %1 (LibRaw %2%3)")
            .arg(r.ErrorMessage, QString::fromLatin1(ProblemName(r.Problem)),
                 r.FoundVersion.isEmpty() ? QString() : QStringLiteral(", ") + r.FoundVersion);
      return QStringLiteral("failed: %1").arg(r.ErrorMessage);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const bool develop = !args.removeAll(QStringLiteral("--no-develop"));
  const bool full = args.removeAll(QStringLiteral("--full")) > 0;
  const bool skipPreview = args.removeAll(QStringLiteral("--skip-preview")) > 0;
  if (args.size() != 1 || args[0].startsWith(QLatin1String("--")) || (skipPreview && !develop)) {
    std::fprintf(stderr, "usage: kelvo_load [--no-develop] [--full] [--skip-preview] FILE\n");
    return 2;
  }

  int exitCode = 0;
  QTextStream out(stdout);
  QElapsedTimer timer;
  TPhotoLoader loader;
  loader.SetDevelopDelayMs(0);
  loader.SetOnResult([&](const TPhotoResult& result) {
    out << Describe(result) << ", " << timer.elapsed() << " ms" << Qt::endl;
    if (result.Stage == psFailed) exitCode = result.Unavailable ? 2 : 1;
    if (result.Stage != psPreview || !develop) app.quit();
  });
  timer.start();
  loader.Load(args[0], develop, !full, skipPreview);
  app.exec();
  return exitCode;
}
