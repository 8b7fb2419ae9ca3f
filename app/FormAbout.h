#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The program's web site and its donation page, opened by the about box's buttons.
inline constexpr const char* KelvoWebsite = "https://kelvo.app/";
inline constexpr const char* KelvoDonatePage = "https://kelvo.app/donate";

// The modal about box: the brand mark, the name and version, the tagline, the paragraph on the
// program being free with its donation and web-site buttons, the build note, the credits of the
// outside libraries, the notice line and the close button. Built anew at every opening.
class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 560;
  static constexpr int Margin = 24;
  static constexpr int TextColumn = 144;

  explicit TFormAbout(QWidget* owner = nullptr);

  // Builds the box on the owner, shows it modally and frees it.
  static void Execute(QWidget* owner);
  // Replaces the modal run for tests and tools: called with the built box instead of exec().
  static std::function<void(TFormAbout& box)> ExecuteHook;

  // Makes every element and sets the client height.
  void Build();

  // "LibRaw", or "LibRaw" and the loaded library's version up to its first "-".
  static QString LibRawName();
  // The credit name for a library that is usable or not with its version text.
  static QString LibRawName(bool usable, const QString& version);
  // The version line: empty without a version, with the build number when it is above 0.
  static QString VersionLine(const QString& version, int build);

  QWidget* Logo() const { return fLogo; }
  QPlainTextEdit* Credits() const { return fCredits; }
  QPushButton* CloseButton() const { return fClose; }

 private:
  QLabel* AddText(const QString& text, float fontSize, quint32 color, bool bold, float x, float y,
                  float width);
  QPushButton* AddButton(const QString& text, float x, float y, std::function<void()> onClick);
  float AddRule(float y);
  void DonateClick();
  void WebsiteClick();

  QWidget* fLogo = nullptr;
  QPlainTextEdit* fCredits = nullptr;
  QPushButton* fClose = nullptr;
};
