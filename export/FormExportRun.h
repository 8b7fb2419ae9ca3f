#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "core/ClockTimer.h"
#include "export/ExportPhoto.h"
#include "export/ExportSettings.h"
#include "export/ExportThread.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The modal window of one export run: which photo is being made and how far it is, a button to
// stop, and at the end what happened with a button that opens the folder of the last file written.
// It polls the export thread every 150 ms and never blocks on it but in its destructor. It cannot
// be closed (nor escaped) until the run has finished.
class TFormExportRun : public QDialog {
 public:
  // The window, built, with its thread made but not started.
  TFormExportRun(const QStringList& paths, const TExportSettings& settings,
                 QWidget* owner = nullptr, TExportSteps steps = TExportSteps());
  // Cancels the run and waits for its thread to end.
  ~TFormExportRun() override;

  // Exports the photos with the settings under the modal window; returns once it is closed. Nothing
  // happens for an empty list.
  static void Run(const QStringList& paths, const TExportSettings& settings,
                  QWidget* owner = nullptr);

  // Starts the thread and the poll.
  void Start();

  bool Finished() const { return fFinished; }
  TExportThread& Thread() { return *fThread; }
  QLabel* TitleLabel() const { return fTitle; }
  QLabel* DetailLabel() const { return fDetail; }
  QLabel* SummaryLabel() const { return fSummary; }
  QProgressBar* Bar() const { return fBar; }
  QPushButton* Button() const { return fButton; }
  QPushButton* OpenButton() const { return fOpen; }

  // How a folder is opened; the desktop's own way unless replaced.
  std::function<void(const QUrl& folder)> OpenUrl;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Esc

 private:
  void Build();
  void LayoutButtons();
  void Tick();
  void ShowResult();
  void ButtonClicked();
  void OpenFolder();

  const QStringList fPaths;
  const TExportSettings fSettings;
  std::unique_ptr<TExportThread> fThread;
  TClockTimer fTimer;
  QLabel* fTitle = nullptr;
  QLabel* fDetail = nullptr;
  QLabel* fSummary = nullptr;
  QProgressBar* fBar = nullptr;
  QPushButton* fButton = nullptr;
  QPushButton* fOpen = nullptr;
  bool fFinished = false;
  bool fCancelling = false;
  QString fLastFolder;
};
