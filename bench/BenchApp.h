#pragma once

#include <QCoreApplication>

// The application object that queued deliveries to the main thread need, made on first use.
inline void EnsureBenchApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "kelvo_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}
