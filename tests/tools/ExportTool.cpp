// kelvo_export [--window] [--lang CODE] FILE...: exports the RAW files with the settings of
// "export.json" in the data folder, as the main window's Export command does, and prints one line
// per photo:
//   done SOURCE -> TARGET (W x H, BYTES bytes)
//   skipped SOURCE: TARGET exists
//   failed SOURCE: MESSAGE
//   cancelled SOURCE: MESSAGE
// With --window the progress window shows the run (Cancel stops it, Close ends the program).
// Exits with 1 when a photo failed or was cancelled, 2 for a wrong command line.
//
// kelvo_export --dialog [--lang CODE] [--grab FILE.png] FILE...: the export dialog on the files as
// the main window's Export command opens it, the first file being the current photo whose embedded
// thumbnail, upright, is the preview; on Export it saves the settings and runs the progress window.
// Exits with 1 when the dialog was cancelled. With --grab it renders the dialog offscreen into the
// file instead and exits.

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QTextStream>
#include <QTransform>
#include <cstring>
#include <memory>

#include "core/AppLocalization.h"
#include "core/Localizer.h"
#include "core/Theme.h"
#include "export/ExportSettingsFile.h"
#include "export/ExportThread.h"
#include "export/FormExport.h"
#include "export/FormExportRun.h"
#include "photo/ThumbnailLoader.h"

namespace {

bool Wants(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], option) == 0) return true;
  return false;
}

// What the Export command hands the dialog, with the files as the filmstrip and the first as the
// photo on screen.
TExportRequest DialogRequest(const QStringList& paths) {
  TExportRequest request;
  request.CurrentPath = paths.first();
  request.FolderPaths = paths;
  const TThumbnailResult thumbnail =
      MakeThumbnail(request.CurrentPath, std::make_shared<TRawCancelToken>());
  if (thumbnail.Surface.isNull()) return request;
  const QImage upright = thumbnail.Surface.transformed(QTransform().rotate(thumbnail.Rotation))
                             .convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < upright.height(); ++y)
    request.PreviewBgra.append(reinterpret_cast<const char*>(upright.constScanLine(y)),
                               qsizetype(upright.width()) * 4);
  request.PreviewWidth = upright.width();
  request.PreviewHeight = upright.height();
  return request;
}

int RunDialog(const QStringList& paths, const QString& grab) {
  ApplyTheme();
  const TExportRequest request = DialogRequest(paths);
  if (grab.isEmpty()) return TFormExport::ExportWithDialog(request) ? 0 : 1;
  TFormExport form(request, LoadExportSettings(), nullptr);
  form.show();
  QApplication::processEvents();
  return form.grab().save(grab) ? 0 : 1;
}

QString OutcomeLine(const TExportOutcome& outcome) {
  switch (outcome.Kind) {
    case okDone:
      return QStringLiteral("done %1 -> %2 (%3 x %4, %5 bytes)")
          .arg(outcome.Source, outcome.Target)
          .arg(outcome.Width)
          .arg(outcome.Height)
          .arg(outcome.Bytes);
    case okSkipped:
      return QStringLiteral("skipped %1: %2 exists").arg(outcome.Source, outcome.Target);
    case okFailed:
      return QStringLiteral("failed %1: %2").arg(outcome.Source, outcome.Message);
    case okCancelled:
      return QStringLiteral("cancelled %1: %2").arg(outcome.Source, outcome.Message);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // Without a window nothing is shown: the watermark's text is drawn offscreen.
  const bool shown = Wants(argc, argv, "--window") || Wants(argc, argv, "--dialog");
  if ((!shown && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) || Wants(argc, argv, "--grab"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Kelvo export of RAW files with the settings of export.json");
  parser.addHelpOption();
  parser.addOption({"window", "Show the progress window."});
  parser.addOption({"dialog", "Open the export dialog on the files first."});
  parser.addOption({"grab", "Render the dialog into a PNG file and exit.", "file"});
  parser.addOption({"lang", "Language code (en, it, fr, es, de).", "code", "en"});
  parser.addPositionalArgument("files", "The RAW files.", "FILE...");
  parser.process(app);
  const QStringList paths = parser.positionalArguments();
  if (paths.isEmpty()) parser.showHelp(2);

  Localizer().SetTextProvider(LoadLanguageText);
  TAppLanguage language = alEnglish;
  TLocalizer::TryParseLanguageCode(parser.value("lang"), language);
  Localizer().SetLanguage(language);

  if (parser.isSet("dialog")) return RunDialog(paths, parser.value("grab"));

  const TExportSettings settings = LoadExportSettings();
  std::vector<TExportOutcome> outcomes;
  if (parser.isSet("window")) {
    ApplyTheme();
    TFormExportRun form(paths, settings);
    form.Start();
    form.exec();
    outcomes = form.Thread().Outcomes();
  } else {
    TExportThread thread(paths, settings);
    thread.Start();
    thread.Wait();
    outcomes = thread.Outcomes();
  }

  QTextStream out(stdout);
  bool allWell = true;
  for (const TExportOutcome& outcome : outcomes) {
    out << OutcomeLine(outcome) << Qt::endl;
    allWell = allWell && (outcome.Kind == okDone || outcome.Kind == okSkipped);
  }
  return allWell ? 0 : 1;
}
