/*
 * Builds and runs a modal about box whose layout is worked out from the measured texts. Execute
 * makes the box on the stack, calls Build and then hands it to exec or to the hook. Build stacks
 * the elements from top to bottom with a running y, where AddText, AddButton and AddRule create
 * the children, and sets the window height last. Since translated texts differ in length, each
 * position follows from the real bottom of what lies above. The children belong to the box and are
 * freed with it.
 */
#include "app/FormAbout.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "app/BrandMark.h"
#include "core/AppInfo.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "photo/LibRaw.h"

std::function<void(TFormAbout& box)> TFormAbout::ExecuteHook;

namespace {

constexpr int DesignHeight = 480;
constexpr float LogoSide = 96;
constexpr float ButtonHeight = 28;
constexpr float CreditsHeight = 120;
constexpr float CloseMinWidth = 100;

// Paints the mark afresh from its shapes at each repaint, fitted to the widget's current size.
class TBrandLogo : public QWidget {
 public:
  explicit TBrandLogo(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    PaintBrandMark(painter, QRectF(rect()));
  }
};

// The style sheet gets the colour without its alpha: 0xFF444444 becomes "color: #444444;".
QString ColorRule(quint32 argb) {
  return QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name(QColor::HexRgb));
}

// The text is measured at size 12, and the extra 32 is the room for both sides together.
float ButtonWidth(const QString& text) {
  return MeasureTextWidth(text, 12) + 32;
}

}  // namespace

// The title and height set here are provisional; Build replaces both.
TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(QStringLiteral("Kelvo"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(ClientWidth, DesignHeight);
}

// The box lives only until this call returns, so a hook must not keep the reference.
void TFormAbout::Execute(QWidget* owner) {
  TFormAbout box(owner);
  box.Build();
  if (ExecuteHook)
    ExecuteHook(box);
  else
    box.exec();
}

// A version text of "A-B" gives "LibRaw A". A dash in first place does not count as a separator,
// as cutting there would leave nothing.
QString TFormAbout::LibRawName(bool usable, const QString& version) {
  const QString name = QStringLiteral("LibRaw");
  if (!usable || version.isEmpty()) return name;
  const qsizetype dash = version.indexOf(u'-');
  return name + u' ' + (dash > 0 ? version.left(dash) : version);
}

// The version is asked for only once the library has been reported usable. An EKelvoError on the
// way gives the bare name, so the box still opens; other exceptions pass through.
QString TFormAbout::LibRawName() {
  try {
    TLibRawProblem problem;
    QString found;
    if (!LibRawStatus(problem, found)) return LibRawName(false, {});
    return LibRawName(true, LibRawText(LibRawApi().libraw_version()));
  } catch (const EKelvoError&) {
    return LibRawName(false, {});
  }
}

QString TFormAbout::VersionLine(const QString& version, int build) {
  if (version.isEmpty()) return {};
  if (build > 0) return TrFmt(QStringLiteral("about.versionBuild"), {version, build});
  return TrFmt(QStringLiteral("about.version"), {version});
}

// The height is measured for the wrapped text but never falls below fontSize + 6, so even an empty
// version line at size 13 keeps a height of about 19. Callers read the label's geometry to place
// what comes next.
QLabel* TFormAbout::AddText(const QString& text, float fontSize, quint32 color, bool bold, float x,
                            float y, float width) {
  auto* label = new QLabel(text, this);
  QFont font = DefaultFont(fontSize);
  font.setBold(bold);
  label->setFont(font);
  label->setStyleSheet(ColorRule(color));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  const float height = std::max(fontSize + 6, MeasureTextHeight(text, width, fontSize));
  label->setGeometry(QRectF(x, y, width, height).toRect());
  return label;
}

QPushButton* TFormAbout::AddButton(const QString& text, float x, float y,
                                   std::function<void()> onClick) {
  auto* button = new QPushButton(text, this);
  button->setGeometry(QRectF(x, y, ButtonWidth(text), ButtonHeight).toRect());
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
  // the focused one. With this off, Enter stays with the button made the default.
  button->setAutoDefault(false);
  if (onClick) connect(button, &QPushButton::clicked, this, std::move(onClick));
  return button;
}

// Returns the y for the next element: 1 for the line itself and 16 of space below it.
float TFormAbout::AddRule(float y) {
  auto* rule = new QWidget(this);
  rule->setAttribute(Qt::WA_TransparentForMouseEvents);
  rule->setStyleSheet(QStringLiteral("background-color: %1;")
                          .arg(QColor::fromRgba(ColorControl).name(QColor::HexRgb)));
  rule->setGeometry(Margin, int(y), ClientWidth - 2 * Margin, 1);
  return y + 17;
}

void TFormAbout::DonateClick() {
  OpenUrl(QLatin1String(KelvoDonatePage));
}

void TFormAbout::WebsiteClick() {
  OpenUrl(QLatin1String(KelvoWebsite));
}

// Meant to run once for each box, as every call creates a new set of children.
void TFormAbout::Build() {
  const float clientWidth = float(width());
  // With a width of 560 the full text width is 512, and the column beside the logo is 392 wide.
  const float content = clientWidth - 2 * Margin;
  const float column = clientWidth - TextColumn - Margin;
  setWindowTitle(Tr(QStringLiteral("menu.about")));

  fLogo = new TBrandLogo(this);
  fLogo->setObjectName(QStringLiteral("Logo"));
  fLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
  fLogo->setGeometry(Margin, Margin, int(LogoSide), int(LogoSide));

  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge where the
  // next element can start.
  const auto bottom = [](const QLabel* label) { return float(label->geometry().bottom() + 1); };
  QLabel* name = AddText(QStringLiteral("Kelvo"), 34, ColorBrand, true, TextColumn, 18, column);
  QLabel* version = AddText(VersionLine(AppVersion(), AppBuild()), 13, ColorTextDim, false,
                            TextColumn, bottom(name), column);
  version->setObjectName(QStringLiteral("LabelVersion"));
  QLabel* tagline = AddText(Tr(QStringLiteral("about.tagline")), 13, ColorText, false, TextColumn,
                            bottom(version) + 8, column);
  // The rule never rises into the logo.
  float y = std::max(120.0f, bottom(tagline)) + 16;
  // With a short tagline the rule lies at 136, which is the logo's bottom edge (24 + 96) plus 16,
  // and the text below it starts at 153.
  y = AddRule(y);

  QLabel* free =
      AddText(Tr(QStringLiteral("about.free")), 13, ColorText, false, Margin, y, content);
  y = bottom(free) + 12;
  QPushButton* donate =
      AddButton(Tr(QStringLiteral("about.donate")), Margin, y, [this] { DonateClick(); });
  // Placed by the donate button's real width, since that changes with the language.
  AddButton(Tr(QStringLiteral("about.website")), Margin + float(donate->width()) + 8, y,
            [this] { WebsiteClick(); });
  y = y + ButtonHeight + 16;
  y = AddRule(y);

  const QString built = Tr(QStringLiteral("about.built"));
  AddText(built, 12, ColorTextDim, false, Margin, y, content);
  y = y + MeasureTextHeight(built, content, 12) + 12;
  AddText(Tr(QStringLiteral("about.licenses")), 12, ColorText, true, Margin, y, content);
  y = y + 20;

  fCredits = new QPlainTextEdit(this);
  fCredits->setObjectName(QStringLiteral("MemoCredits"));
  fCredits->setReadOnly(true);
  fCredits->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  fCredits->setFont(DefaultFont(11));
  const QString paragraphs = QStringLiteral("\r\n\r\n");
  fCredits->setPlainText(TrFmt(QStringLiteral("about.libraw"), {LibRawName()}) + paragraphs +
                         Tr(QStringLiteral("about.libwebp")) + paragraphs +
                         Tr(QStringLiteral("about.sqlite")) + paragraphs +
                         Tr(QStringLiteral("about.framework")));
  fCredits->setGeometry(QRectF(Margin, y, content, CreditsHeight).toRect());
  y = y + CreditsHeight + 16;

  // The x is computed from the final width, at least 100, while AddButton sizes the button to its
  // text alone. The resize below is what brings its right edge to the margin.
  const QString closeText = Tr(QStringLiteral("about.close"));
  const float closeWidth = std::max(ButtonWidth(closeText), CloseMinWidth);
  fClose = AddButton(closeText, clientWidth - Margin - closeWidth, y, [this] { accept(); });
  fClose->setObjectName(QStringLiteral("ButtonClose"));
  fClose->resize(int(closeWidth), int(ButtonHeight));
  // Makes Enter close the box.
  fClose->setDefault(true);
  // The notice shares the row with the close button, so its width leaves out the button and a gap
  // of 16. At the narrowest button that is 512 - 100 - 16 = 396.
  QLabel* notice = AddText(Tr(QStringLiteral("about.copyright")), 11, ColorTextDim, false, Margin,
                           y + 4, content - closeWidth - 16);
  notice->setObjectName(QStringLiteral("LabelNotice"));
  // A notice that wraps over several lines can reach below the button, so the lower of the two
  // decides the window height.
  y = std::max(y + ButtonHeight, bottom(notice));
  setFixedSize(int(clientWidth), int(std::nearbyint(y + 24)));
}
