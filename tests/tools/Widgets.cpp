// Developer window that shows the self-painted controls page by page, printing their events on
// stdout. With --page NAME --grab FILE.png it renders that page offscreen into the file and exits;
// --click X,Y (repeatable) clicks the window there first, for example to open a popup; --dialog
// NAME shows (or grabs) one of the presets' dialogs instead of the pages.
#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QImage>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <cstdio>

#include "core/AppLocalization.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/Theme.h"
#include "tests/tools/WidgetsPages.h"

namespace {

constexpr int WindowWidth = 1100;
constexpr int WindowHeight = 820;

bool WantsGrab(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]) == "--grab") return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
  // before that. The raw arguments are scanned because the parser can only run once the
  // application exists.
  if (WantsGrab(argc, argv)) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription("Kelvo controls, page by page");
  parser.addHelpOption();
  parser.addOption({"page", "The page to show first.", "name", "controls"});
  parser.addOption({"grab", "Render the page into a PNG file and exit.", "file"});
  parser.addOption({"lang", "Language code (en, it, fr, es, de).", "code", "en"});
  parser.addOption({"click", "Click the window at X,Y before grabbing.", "x,y"});
  parser.addOption({"catalog", "Catalogue file the library page shows.", "file"});
  parser.addOption({"photo", "RAW file the library and presets pages show.", "file"});
  parser.addOption({"folder", "The folder whose photos the filmstrip page shows.", "dir"});
  parser.addOption({"dialog", "Show a dialog (editgroups-copy, -sync, -preset).", "name"});
  parser.addOption(
      {"settle", "Run the events this long before grabbing (background loads).", "ms", "0"});
  parser.process(app);
  // Filled in before any page or dialog is built, because the builders take no argument for these
  // paths.
  WidgetsOptions() = {parser.value("catalog"), parser.value("photo"), parser.value("folder")};

  ApplyTheme();
  QApplication::setFont(DefaultFont(12));
  Localizer().SetTextProvider(LoadLanguageText);
  TAppLanguage language = alEnglish;
  TLocalizer::TryParseLanguageCode(parser.value("lang"), language);
  Localizer().SetLanguage(language);

  QTextStream out(stdout);
  // Qt::endl flushes after each line, so events show up at once even when stdout is a pipe. The
  // lambda holds a reference to out, which is declared before the window and therefore outlives
  // the pages that log through it.
  const TWidgetsLog log = [&out](const QString& line) { out << line << Qt::endl; };

  if (parser.isSet("dialog")) {
    const std::unique_ptr<QWidget> dialog = MakeWidgetsDialog(parser.value("dialog"));
    if (!dialog) {
      std::fprintf(stderr, "kelvo_widgets: no dialog \"%s\"\n", qPrintable(parser.value("dialog")));
      return 2;
    }
    dialog->show();
    if (!parser.isSet("grab")) return app.exec();
    // Delivers the pending show and layout events before the grab. The --page, --settle and
    // --click options have no effect on this path.
    QApplication::processEvents();
    if (!dialog->grab().toImage().save(parser.value("grab"), "PNG")) {
      std::fprintf(stderr, "kelvo_widgets: cannot write %s\n", qPrintable(parser.value("grab")));
      return 1;
    }
    return 0;
  }

  QTabWidget window;
  window.setWindowTitle("Kelvo widgets");
  window.resize(WindowWidth, WindowHeight);
  // Stays -1 when no page bears the requested name, which ends the program with exit code 2.
  int shown = -1;
  for (const TWidgetsPage& page : WidgetsPages()) {
    // No parent is needed: addTab hands the scroll area to the window, and setWidget hands the
    // page to the scroll area, so both go when the window does.
    auto* scroll = new QScrollArea;
    scroll->setWidget(page.Make(log));
    const int index = window.addTab(scroll, QString::fromLatin1(page.Name));
    if (parser.value("page") == QLatin1String(page.Name)) shown = index;
  }
  if (shown < 0) {
    std::fprintf(stderr, "kelvo_widgets: no page \"%s\"\n", qPrintable(parser.value("page")));
    return 2;
  }
  window.setCurrentIndex(shown);
  window.show();
  if (!parser.isSet("grab")) return app.exec();

  QApplication::processEvents();
  // The default of 0 has already expired, so the loop is skipped. With --settle 500 events run for
  // about 500 ms, in slices of at most 20 ms so that a steady stream of them cannot hide the
  // deadline.
  const QDeadlineTimer settle(parser.value("settle").toInt());
  while (!settle.hasExpired())
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  for (const QString& click : parser.values("click")) {
    const QStringList xy = click.split(u',');
    // "40,120" clicks at x 40, y 120 from the window's top left corner, tab bar included; a value
    // without exactly one comma is skipped.
    if (xy.size() != 2) continue;
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(xy[0].toInt(), xy[1].toInt()));
    // Lets the window react to this click before the next one or the grab.
    QApplication::processEvents();
  }
  const QImage image = window.grab().toImage();
  if (!image.save(parser.value("grab"), "PNG")) {
    std::fprintf(stderr, "kelvo_widgets: cannot write %s\n", qPrintable(parser.value("grab")));
    return 1;
  }
  return 0;
}
