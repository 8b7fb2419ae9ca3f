#pragma once

#include <QApplication>
#include <QString>

// The program's application object: a failure that reaches the event loop is reported to the user
// and the loop goes on, as no exception may cross Qt's event delivery.
class TKelvoApplication : public QApplication {
 public:
  TKelvoApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

// Tells the user of a failure: on stderr, and in a message box except on the offscreen platform,
// where nobody could close it.
void ReportFailure(const QString& message);
