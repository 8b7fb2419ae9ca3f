/*
 * Brings the program up, runs the message loop and takes everything down in a fixed order. Setup
 * and construction of the window or gallery happen inside one try block, so an exception there
 * ends in ReportFailure and exit code 1. After it exactly one of the two exists, and that one is
 * shown, handed to its hook and run.
 */
#include "app/Start.h"

#include <QStringList>
#include <memory>

#include "app/CommandLine.h"
#include "app/FormMain.h"
#include "app/FormStyleGallery.h"
#include "app/KelvoApplication.h"
#include "app/StartActions.h"
#include "core/AppLocalization.h"
#include "core/BuildVersion.h"
#include "core/KelvoError.h"
#include "core/Localizer.h"
#include "core/Settings.h"
#include "core/TextMeasure.h"
#include "core/Theme.h"

namespace {

// The size of the program's texts where nothing else is asked for.
constexpr float DefaultFontSize = 12;

QStringList Parameters(int argc, char** argv) {
  QStringList parameters;
  for (int i = 1; i < argc; ++i)
    parameters.append(QString::fromLocal8Bit(argv[i]));
  return parameters;
}

}  // namespace

int StartKelvo(int& argc, char** argv, const TStartHooks& hooks) {
  // Declared before the windows so that it is destroyed after them on every return path; widgets
  // need a living QApplication.
  std::unique_ptr<TKelvoApplication> application;
  if (!QCoreApplication::instance()) application = std::make_unique<TKelvoApplication>(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Kelvo"));
  QCoreApplication::setApplicationVersion(QStringLiteral(KELVO_VERSION_TEXT));
  // Read after the application object is made, because QApplication removes the arguments it
  // handles itself from argc and argv.
  const QStringList parameters = Parameters(argc, argv);

  std::unique_ptr<TFormMain> window;
  std::unique_ptr<TFormStyleGallery> gallery;
  auto actions = std::make_unique<TStartActions>();
  try {
    ApplyTheme();
    QApplication::setFont(DefaultFont(DefaultFontSize));
    InitLocalization(Localizer(), AppSettings(), parameters, SystemLanguageCode());
    const TCommandLine line = ParseCommandLine(parameters);
    if (line.Gallery) {
      gallery = std::make_unique<TFormStyleGallery>(parameters);
    } else {
      window = std::make_unique<TFormMain>(AppSettings());
      actions->Queue(line.Actions);
    }
  } catch (const EKelvoError& error) {
    // The global must not keep pointing at a window whose construction failed; queued actions test
    // it before they use it.
    FormMain = nullptr;
    ReportFailure(error.Message());
    return 1;
  } catch (const std::exception& error) {
    FormMain = nullptr;
    ReportFailure(QString::fromLocal8Bit(error.what()));
    return 1;
  }

  if (gallery) {
    gallery->show();
    if (hooks.GalleryStarted) hooks.GalleryStarted(*gallery);
    const int code = QApplication::exec();
    gallery.reset();
    return code;
  }
  window->show();
  if (hooks.Started) hooks.Started(*window);
  const int code = QApplication::exec();
  // No action may reach the window once it is going.
  actions.reset();
  window.reset();
  return code;
}
