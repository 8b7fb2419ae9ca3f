#pragma once

#include <QDialog>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "presets/ImportRecords.h"

class QPlainTextEdit;
class QPushButton;

// The modal window that tells, after a preset import, what was imported, what was left out and
// why. It only reads the results.
class TFormImportReport : public QDialog {
 public:
  // The window with the report of the results, not yet shown.
  TFormImportReport(const std::vector<TImportResult>& results, qint32 stored, qint32 skipped,
                    QWidget* owner);

  // Builds the window, shows it modally and frees it.
  static void Execute(const std::vector<TImportResult>& results, qint32 stored, qint32 skipped,
                      QWidget* owner);
  // The report, every line ended by CR LF.
  static QString ReportText(const std::vector<TImportResult>& results, qint32 stored,
                            qint32 skipped);

  QPlainTextEdit* Memo() const { return fMemo; }
  QPushButton* CloseButton() const { return fClose; }

 private:
  QPlainTextEdit* fMemo = nullptr;
  QPushButton* fClose = nullptr;
};
