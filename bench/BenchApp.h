#pragma once

#include <QApplication>

// The application object that queued deliveries to the main thread and widgets need, made on first
// use, offscreen unless a platform is chosen.
inline void EnsureBenchApp() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "kelvo_bench";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}
