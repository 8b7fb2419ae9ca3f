/*
 * Shows the progress of an export that runs on a TExportThread and reports how it ended. Start
 * launches the thread and the timer; each Tick takes a snapshot and moves the bar, and the tick
 * that sees the end stops the timer and lets ShowResult sort the outcomes. fFinished decides
 * whether the window may close and whether its main button cancels or closes. fCancelling only
 * records the wish to stop: polling goes on until the thread itself reports its end.
 */
#include "export/FormExportRun.h"

#include <QCloseEvent>
#include <QColor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "controls/DialogButtons.h"
#include "core/Localizer.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int ClientWidth = 460;
constexpr int FirstClientHeight = 210;
constexpr int Pad = 16;
constexpr int ControlWidth = ClientWidth - 2 * Pad;
constexpr int TitleY = 16, TitleHeight = 22, TitleFontPx = 13;
constexpr int DetailY = 42, DetailHeight = 20;
constexpr int BarY = 70, BarHeight = 14, BarRange = 1000;
constexpr int SummaryY = 96, SummaryHeight = 90;
constexpr int SummaryGap = 8;
constexpr int PollMs = 150;
constexpr int FailureLinesShown = 6;

}  // namespace

// CustomizeWindowHint drops the default title bar buttons and only the title is asked back, so the
// bar offers no close button.
TFormExportRun::TFormExportRun(const QStringList& paths, const TExportSettings& settings,
                               QWidget* owner, TExportSteps steps)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      fPaths(paths),
      fSettings(settings),
      fThread(std::make_unique<TExportThread>(paths, settings, std::move(steps))) {
  OpenUrl = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
  Build();
}

TFormExportRun::~TFormExportRun() {
  // The timer stops first so that no tick follows. Cancel must come before Wait, or the wait would
  // last for all the photos still to be made.
  fTimer.Stop();
  fThread->Cancel();
  fThread->Wait();
}

void TFormExportRun::Run(const QStringList& paths, const TExportSettings& settings,
                         QWidget* owner) {
  if (paths.isEmpty()) return;
  TFormExportRun form(paths, settings, owner);
  form.Start();
  form.exec();
}

void TFormExportRun::Build() {
  setWindowTitle(Tr(QStringLiteral("export.run.title")));
  setFixedSize(ClientWidth, FirstClientHeight);

  fTitle = new QLabel(this);
  fTitle->setGeometry(Pad, TitleY, ControlWidth, TitleHeight);
  fTitle->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; font-weight: bold; padding: 0; }")
                            .arg(TitleFontPx));

  fDetail = new QLabel(this);
  fDetail->setGeometry(Pad, DetailY, ControlWidth, DetailHeight);
  fDetail->setStyleSheet(QStringLiteral("QLabel { color: %1; padding: 0; }")
                             .arg(QColor::fromRgba(ColorTextDim).name()));

  fBar = new QProgressBar(this);
  fBar->setGeometry(Pad, BarY, ControlWidth, BarHeight);
  fBar->setRange(0, BarRange);
  fBar->setValue(0);
  fBar->setTextVisible(false);

  fSummary = new QLabel(this);
  fSummary->setGeometry(Pad, SummaryY, ControlWidth, SummaryHeight);
  fSummary->setWordWrap(true);
  fSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  fOpen = new QPushButton(Tr(QStringLiteral("export.run.openFolder")), this);
  fOpen->hide();
  connect(fOpen, &QPushButton::clicked, this, [this] { OpenFolder(); });
  fButton = new QPushButton(Tr(QStringLiteral("dialog.cancel")), this);
  fButton->setDefault(true);
  connect(fButton, &QPushButton::clicked, this, [this] { ButtonClicked(); });
  LayoutButtons();

  fTimer.SetInterval(PollMs);
  fTimer.OnTimeout = [this] { Tick(); };

  // Centring comes after LayoutButtons because it needs the height set there. rect() starts at
  // 0,0, so its centre is half the window's size and the difference is the top left corner.
  if (QWidget* owner = parentWidget()) {
    const QRect frame = owner->window()->frameGeometry();
    move(frame.center() - rect().center());
  }
}

void TFormExportRun::LayoutButtons() {
  // isHidden tells the button's own state; isVisible would also be false for a shown button while
  // the dialog itself is not yet on screen.
  const bool openShown = !fOpen->isHidden();
  const float barHeight = LayoutDialogButtons(this, ClientWidth - Pad, Pad, {fOpen, fButton});
  // Laying out shows every button; the open button keeps its own state.
  fOpen->setVisible(openShown);
  // The part above the buttons takes 96 + 90 + 8 = 194 pixels; a button bar of 40.5 is rounded up
  // to 41 and gives a window height of 235.
  setFixedSize(ClientWidth, SummaryY + SummaryHeight + SummaryGap + int(std::ceil(barHeight)));
}

void TFormExportRun::Start() {
  fThread->Start();
  fTimer.Start();
}

void TFormExportRun::closeEvent(QCloseEvent* event) {
  if (fFinished)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

// QDialog's closeEvent ends up here too, so both ways out hang on the same flag. The finished
// button leaves through accept, which is not gated here.
void TFormExportRun::reject() {
  if (fFinished) QDialog::reject();
}

void TFormExportRun::Tick() {
  int index = 0;
  double fraction = 0;
  bool finished = false;
  fThread->Snapshot(index, fraction, finished);
  if (finished) {
    fTimer.Stop();
    fFinished = true;
    ShowResult();
    return;
  }
  const int count = int(fPaths.size());
  // With index 2, fraction 0.5 and four photos this is 2.5 / 4 = 0.625, which sets the bar to 625
  // of 1000. The lower bound of 1 avoids dividing by zero for an empty list.
  const double done = (index + std::clamp(fraction, 0.0, 1.0)) / std::max(1, count);
  fBar->setValue(int(std::nearbyint(done * BarRange)));
  fTitle->setText(TrFmt(QStringLiteral("export.run.working"), {index + 1, count}));
  // An index at or past the end gives an empty name instead of a read outside the list.
  const QString name = index < count ? QFileInfo(fPaths[index]).fileName() : QString();
  fDetail->setText(fDetail->fontMetrics().elidedText(name, Qt::ElideRight, ControlWidth));
  if (fCancelling) fSummary->setText(Tr(QStringLiteral("export.run.cancelling")));
}

void TFormExportRun::ShowResult() {
  int done = 0, skipped = 0, failed = 0, cancelled = 0;
  QString failures;
  for (const TExportOutcome& outcome : fThread->Outcomes()) {
    switch (outcome.Kind) {
      case okDone:
        ++done;
        // Each written file overwrites the folder, so the last one in the outcomes decides which
        // folder the button opens.
        fLastFolder = QFileInfo(outcome.Target).absolutePath();
        break;
      case okSkipped:
        ++skipped;
        break;
      case okFailed:
        // Every failure is counted but only the first six are listed: eight failures show the
        // number 8 and six lines.
        if (++failed <= FailureLinesShown)
          failures +=
              u'\n' + QFileInfo(outcome.Source).fileName() + QStringLiteral(": ") + outcome.Message;
        break;
      case okCancelled:
        ++cancelled;
        break;
    }
  }
  // A cancel counts even if the photos turn out to be done; the bar then stays where the last tick
  // left it.
  const bool stopped = fCancelling || cancelled > 0;
  if (!stopped) fBar->setValue(BarRange);
  fTitle->setText(
      Tr(stopped ? QStringLiteral("export.run.cancelled") : QStringLiteral("export.run.finished")));
  fDetail->clear();

  QString summary = TrPlural(QStringLiteral("export.run.done"), done, {done});
  if (skipped > 0) summary += u'\n' + TrFmt(QStringLiteral("export.run.skipped"), {skipped});
  if (failed > 0)
    summary += u'\n' + TrFmt(QStringLiteral("export.run.failed"), {failed}) + failures;
  fSummary->setText(summary);

  fButton->setText(Tr(QStringLiteral("export.run.close")));
  fButton->setEnabled(true);
  // Must be set before LayoutButtons, which reads this state and restores it after laying out.
  fOpen->setVisible(!fLastFolder.isEmpty() && done > 0);
  LayoutButtons();
  if (fSettings.OpenFolderAtEnd && !fOpen->isHidden()) OpenFolder();
}

void TFormExportRun::ButtonClicked() {
  if (fFinished) {
    accept();
    return;
  }
  // This only asks the thread to stop. The button stays disabled until a later Tick sees the end
  // and ShowResult turns it into the close button.
  fCancelling = true;
  fButton->setEnabled(false);
  fThread->Cancel();
}

void TFormExportRun::OpenFolder() {
  // OpenUrl is public and may be replaced by an empty function, which would throw when called.
  if (!fLastFolder.isEmpty() && OpenUrl) OpenUrl(QUrl::fromLocalFile(fLastFolder));
}
