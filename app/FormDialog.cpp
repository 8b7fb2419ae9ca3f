/*
 * Runs one small modal dialog that either asks for a text or for a yes or no. AskText and Confirm
 * each make a dialog on the stack, fill it with Setup, which also lays it out and checks the
 * starting text, and get the answer from Run. While the dialog is up, each change of the text goes
 * through the validator again and switches OK on or off. Whether the edit box is hidden decides
 * the layout and the initial focus.
 */
#include "app/FormDialog.h"

#include <QColor>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "app/FormMain.h"
#include "core/Localizer.h"

std::function<void(TFormDialog& dialog)> TFormDialog::ExecuteHook;

TFormDialog::TFormDialog(QWidget* owner)
    : QDialog(owner),
      fMessage(new QLabel(this)),
      fInput(new QLineEdit(this)),
      fError(new QLabel(this)),
      fOk(new QPushButton(this)),
      fCancel(new QPushButton(this)) {
  setObjectName(QStringLiteral("FormDialog"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  fMessage->setObjectName(QStringLiteral("LabelMessage"));
  fMessage->setWordWrap(true);
  fMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fInput->setObjectName(QStringLiteral("EditInput"));
  // Also fires when Setup fills in a default text, so the validator has to be in place before
  // Setup runs.
  connect(fInput, &QLineEdit::textChanged, this, [this] { UpdateState(); });
  fError->setObjectName(QStringLiteral("LabelError"));
  fError->setWordWrap(true);
  fError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fError->setStyleSheet(
      QStringLiteral("color: %1;").arg(QColor::fromRgba(ErrorColor).name(QColor::HexRgb)));
  fOk->setObjectName(QStringLiteral("ButtonOk"));
  fOk->setDefault(true);
  connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
  fCancel->setObjectName(QStringLiteral("ButtonCancel"));
  // Keeps Enter with OK even while Cancel has the focus.
  fCancel->setAutoDefault(false);
  connect(fCancel, &QPushButton::clicked, this, &QDialog::reject);
  const int width = ClientWidth - 2 * Margin;
  fMessage->setGeometry(Margin, Margin, width, 40);
  fInput->setFixedSize(width, EditHeight);
  fError->setFixedSize(width, ErrorHeight);
  fOk->setFixedSize(ButtonWidth, ButtonHeight);
  fCancel->setFixedSize(ButtonWidth, ButtonHeight);
  // A provisional height until FitHeight runs.
  setFixedSize(ClientWidth, 200);
}

QWidget* TFormDialog::Owner() {
  return FormMain;
}

bool TFormDialog::AskText(const QString& title, const QString& prompt, const QString& okCaption,
                          const QString& defaultText, TTextValidator validate, QString& value) {
  // Cleared before anything else, so a refused dialog leaves no old text behind.
  value.clear();
  TFormDialog dialog(Owner());
  dialog.fValidator = std::move(validate);
  dialog.Setup(title, prompt, okCaption, defaultText, true);
  if (dialog.Run() != Accepted) return false;
  value = dialog.fInput->text().trimmed();
  return true;
}

// No validator is set here, so UpdateState finds no objection and OK is enabled from the start.
bool TFormDialog::Confirm(const QString& title, const QString& message, const QString& okCaption) {
  TFormDialog dialog(Owner());
  dialog.Setup(title, message, okCaption, {}, false);
  return dialog.Run() == Accepted;
}

int TFormDialog::Run() {
  if (!ExecuteHook) return exec();
  // A hook that presses nothing thus counts as Cancel.
  setResult(Rejected);
  // Showing the dialog runs showEvent, so the hook meets the same focus and selection as a user
  // would.
  show();
  ExecuteHook(*this);
  const int answer = result();
  hide();
  return answer;
}

void TFormDialog::Setup(const QString& title, const QString& message, const QString& okCaption,
                        const QString& defaultText, bool hasInput) {
  setWindowTitle(title);
  fMessage->setText(message);
  fOk->setText(okCaption);
  fCancel->setText(Tr(QStringLiteral("dialog.cancel")));
  // The visibility must be set before FitHeight, which reads it to decide whether to leave room
  // for the edit box and the error text.
  fInput->setVisible(hasInput);
  fError->setVisible(hasInput);
  fInput->setText(defaultText);
  FitHeight();
  // Needed even though textChanged is connected: an empty default text changes nothing in the box,
  // and the signal would not fire.
  UpdateState();
}

// The measuring rectangle is very tall, so only its width limits the text and makes it wrap. A
// text 31.2 high gives a message height of 36. Without input the window is then 16 + 36 + 8 + 52 =
// 112 high; with input the edit box starts at 60, the error text at 94, and the window is 186
// high.
void TFormDialog::FitHeight() {
  const int width = fMessage->width();
  const QRectF bounds =
      QFontMetricsF(fMessage->font())
          .boundingRect(QRectF(0, 0, width, 10000), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                        fMessage->text());
  const int messageHeight = std::max(MinMessageHeight, int(std::ceil(bounds.height())) + 4);
  fMessage->setGeometry(Margin, Margin, width, messageHeight);
  // Whether the edit box is meant to show, also while the dialog itself is hidden.
  const bool hasInput = !fInput->isHidden();
  int y = Margin + messageHeight + MessageGap;
  if (hasInput) {
    fInput->move(Margin, y);
    y += EditHeight + MessageGap;
    fError->move(Margin, y);
    y += ErrorHeight + 4;
  }
  const int height = y + ButtonsHeight;
  const int buttonsY = height - ButtonsHeight + ButtonsTop;
  // The buttons are placed from the right edge: OK at x = 344, Cancel at 236.
  fOk->move(ClientWidth - Margin - ButtonWidth, buttonsY);
  fCancel->move(fOk->x() - ButtonGap - ButtonWidth, buttonsY);
  setFixedSize(ClientWidth, height);
}

// A missing validator counts as acceptance.
void TFormDialog::UpdateState() {
  const QString message = fValidator ? fValidator(fInput->text()) : QString();
  fOk->setEnabled(message.isEmpty());
  fError->setText(fInput->text().isEmpty() ? QString() : message);
}

void TFormDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Selecting the whole default text lets the first key typed replace it. A confirmation has no edit
// box, so the focus is left alone.
void TFormDialog::FormShow() {
  if (fInput->isHidden()) return;
  fInput->setFocus();
  fInput->selectAll();
}
