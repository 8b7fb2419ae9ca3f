#include <QApplication>

#include "core/BuildVersion.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kelvo"));
  QApplication::setApplicationVersion(QStringLiteral(KELVO_VERSION_TEXT));
  return 0;
}
