#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// Checks the text typed so far, as typed (untrimmed): empty when it is acceptable, else the reason
// in the current language.
using TTextValidator = std::function<QString(const QString& text)>;

// The one modal dialog through which the program asks for a name (with a validator that keeps OK
// disabled while it refuses the text) or for a confirmation. Each call builds, shows and frees its
// own dialog; the texts come in translated.
class TFormDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 460;
  static constexpr int Margin = 16;
  static constexpr int MessageGap = 8;  // below the message and below the edit box
  static constexpr int MinMessageHeight = 20;
  static constexpr int EditHeight = 26;
  static constexpr int ErrorHeight = 36;
  static constexpr int ButtonsHeight = 52;
  static constexpr int ButtonsTop = 10;
  static constexpr int ButtonWidth = 100;
  static constexpr int ButtonHeight = 26;
  static constexpr int ButtonGap = 8;
  static constexpr quint32 ErrorColor = 0xFFF5A24A;

  explicit TFormDialog(QWidget* owner = nullptr);

  // Asks for a text; true on OK with value the typed text trimmed, false on Cancel, Escape or the
  // close box with value empty.
  static bool AskText(const QString& title, const QString& prompt, const QString& okCaption,
                      const QString& defaultText, TTextValidator validate, QString& value);
  // Asks for a confirmation; true on OK.
  static bool Confirm(const QString& title, const QString& message, const QString& okCaption);
  // Replaces the modal run for tests and tools: called with the filled dialog, shown but not
  // modal, instead of exec(); the dialog's result after the call is the answer (a click on OK
  // accepts, as in the real run).
  static std::function<void(TFormDialog& dialog)> ExecuteHook;

  void Setup(const QString& title, const QString& message, const QString& okCaption,
             const QString& defaultText, bool hasInput);
  // Sizes the message to its text and the window to the message and what lies below it.
  void FitHeight();
  // Runs the validator: OK is enabled exactly when it accepts, and its reason shows under the
  // field only while the field holds text.
  void UpdateState();

  QLabel* MessageLabel() const { return fMessage; }
  QLineEdit* Input() const { return fInput; }
  QLabel* ErrorLabel() const { return fError; }
  QPushButton* OkButton() const { return fOk; }
  QPushButton* CancelButton() const { return fCancel; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The owner is the main window while there is one, so the dialog centres on it.
  static QWidget* Owner();
  int Run();
  void FormShow();

  QLabel* fMessage;
  QLineEdit* fInput;
  QLabel* fError;
  QPushButton* fOk;
  QPushButton* fCancel;
  TTextValidator fValidator;
};
