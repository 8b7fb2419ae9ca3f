// kelvo_thumbs [--workers N] [--out DIR] FILE...: makes each photo's filmstrip thumbnail through
// the thumbnail loader and prints its size, rotation and source (developed, embedded, edited or
// failed); with --out each thumbnail is also written there as FILE's name + ".png". Exits with 1
// when any photo failed.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include "photo/ThumbnailLoader.h"

namespace {

const char* SourceName(TThumbnailSource source) {
  switch (source) {
    case tsDeveloped:
      return "developed";
    case tsEmbedded:
      return "embedded";
    case tsEdited:
      return "edited";
    case tsFailed:
      break;
  }
  return "failed";
}

int Usage() {
  QTextStream(stderr) << "usage: kelvo_thumbs [--workers N] [--out DIR] FILE...\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int workers = 3;
  QString outFolder;
  while (args.size() >= 2 && args[0].startsWith(QStringLiteral("--"))) {
    const QString option = args.takeFirst(), value = args.takeFirst();
    bool ok = true;
    if (option == QStringLiteral("--workers"))
      workers = value.toInt(&ok);
    else if (option == QStringLiteral("--out"))
      outFolder = value;
    else
      ok = false;
    if (!ok || workers < 1) return Usage();
  }
  if (args.isEmpty()) return Usage();
  if (!outFolder.isEmpty() && !QDir().mkpath(outFolder)) {
    QTextStream(stderr) << "cannot make " << outFolder << "\n";
    return 2;
  }

  QTextStream out(stdout);
  const QSet<QString> wanted(args.begin(), args.end());
  QSet<QString> done;
  bool anyFailed = false;
  TThumbnailLoader loader(workers);
  loader.SetOnResult([&](const TThumbnailResult& r) {
    if (done.contains(r.Path)) return;
    done.insert(r.Path);
    if (r.Failed) {
      out << r.Path << ": failed\n";
      anyFailed = true;
    } else {
      out << r.Path << ": " << r.Surface.width() << " x " << r.Surface.height() << ", rotation "
          << r.Rotation << ", " << SourceName(r.Source) << "\n";
      const QString png =
          QDir(outFolder).filePath(QFileInfo(r.Path).fileName() + QStringLiteral(".png"));
      if (!outFolder.isEmpty() && !r.Surface.save(png, "png")) {
        QTextStream(stderr) << "cannot write " << png << "\n";
        anyFailed = true;
      }
    }
    out.flush();
    if (done.size() == wanted.size()) app.quit();
  });
  loader.SetWanted(args);
  app.exec();
  return anyFailed ? 1 : 0;
}
