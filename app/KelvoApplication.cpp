/*
 * Catches EKelvoError and std::exception around each event delivery and passes their text to
 * ReportFailure; other exception types are not caught here.
 */
#include "app/KelvoApplication.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "core/KelvoError.h"

TKelvoApplication::TKelvoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TKelvoApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const EKelvoError& error) {
    ReportFailure(error.Message());
  } catch (const std::exception& error) {
    ReportFailure(QString::fromLocal8Bit(error.what()));
  }
  // Reached only after a failure: the event counts as not handled.
  return false;
}

void ReportFailure(const QString& message) {
  std::fprintf(stderr, "Kelvo: %s\n", qPrintable(message));
  std::fflush(stderr);
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  QMessageBox::critical(nullptr, QStringLiteral("Kelvo"), message);
}
