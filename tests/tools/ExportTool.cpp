// kelvo_export [--window] [--lang CODE] FILE...: exports the RAW files with the settings of
// "export.json" in the data folder, as the main window's Export command does, and prints one line
// per photo:
//   done SOURCE -> TARGET (W x H, BYTES bytes)
//   skipped SOURCE: TARGET exists
//   failed SOURCE: MESSAGE
//   cancelled SOURCE: MESSAGE
// With --window the progress window shows the run (Cancel stops it, Close ends the program).
// Exits with 1 when a photo failed or was cancelled, 2 for a wrong command line.

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <cstring>

#include "core/AppLocalization.h"
#include "core/Localizer.h"
#include "core/Theme.h"
#include "export/ExportSettingsFile.h"
#include "export/ExportThread.h"
#include "export/FormExportRun.h"

namespace {

bool WantsWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--window") == 0) return true;
  return false;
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
  // Without the window nothing is shown: the watermark's text is drawn offscreen.
  if (!WantsWindow(argc, argv) && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Kelvo export of RAW files with the settings of export.json");
  parser.addHelpOption();
  parser.addOption({"window", "Show the progress window."});
  parser.addOption({"lang", "Language code (en, it, fr, es, de).", "code", "en"});
  parser.addPositionalArgument("files", "The RAW files.", "FILE...");
  parser.process(app);
  const QStringList paths = parser.positionalArguments();
  if (paths.isEmpty()) parser.showHelp(2);

  Localizer().SetTextProvider(LoadLanguageText);
  TAppLanguage language = alEnglish;
  TLocalizer::TryParseLanguageCode(parser.value("lang"), language);
  Localizer().SetLanguage(language);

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
