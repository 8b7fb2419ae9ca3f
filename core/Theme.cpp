/*
 * Turns a style sheet resource and the theme colour constants into the look of the whole
 * application. ApplyTheme reads the resource, FillThemeTokens swaps the colour names in it for CSS
 * colours, and the Fusion style, the palette and the finished sheet are then set in that order.
 * The sheet finds its colours by name through the table, while ThemePalette uses the constants
 * directly. The application is touched only once the sheet text is ready, so a missing resource
 * leaves the previous look in place.
 */
#include "core/Theme.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>
#include <utility>

#include "core/KelvoError.h"
#include "core/ThemeTokens.h"

namespace {

// Names are compared with the text after the "@", so a new colour constant also needs a row here
// before a sheet can use it.
const std::pair<const char*, quint32> ThemeTokens[] = {
    {"ColorCanvas", ColorCanvas},
    {"ColorCanvasMid", ColorCanvasMid},
    {"ColorCanvasBlack", ColorCanvasBlack},
    {"ColorWindow", ColorWindow},
    {"ColorPanel", ColorPanel},
    {"ColorControl", ColorControl},
    {"ColorControlHi", ColorControlHi},
    {"ColorBorder", ColorBorder},
    {"ColorText", ColorText},
    {"ColorBrand", ColorBrand},
    {"ColorTextDim", ColorTextDim},
    {"ColorAccent", ColorAccent},
    {"ColorAccentHover", ColorAccentHover},
    {"ColorAccentDim", ColorAccentDim},
    {"ColorStatusApproved", ColorStatusApproved},
    {"ColorStatusInProgress", ColorStatusInProgress},
    {"ColorStatusApproval", ColorStatusApproval},
    {"ColorStatusRejected", ColorStatusRejected},
    {"ColorCloseHot", ColorCloseHot},
    {"ColorClosePressed", ColorClosePressed},
};

// 0xFFF28C28 gives "#f28c28"; with alpha 0x80 the same colour gives "rgba(242, 140, 40, 128)", the
// alpha staying on the 0..255 scale.
QString CssColor(quint32 argb) {
  const QColor color = QColor::fromRgba(argb);
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(color.alpha());
}

// Widgets and dialogs the style sheet does not reach (standard dialogs, message boxes) still get
// the dark theme.
QPalette ThemePalette() {
  QPalette palette;
  // Without a group, setColor fills the active, inactive and disabled groups alike, so the
  // disabled colours must be set after these calls or they would be overwritten.
  const auto set = [&palette](QPalette::ColorRole role, quint32 argb) {
    palette.setColor(role, QColor::fromRgba(argb));
  };
  set(QPalette::Window, ColorWindow);
  set(QPalette::WindowText, ColorText);
  set(QPalette::Base, ColorPanel);
  set(QPalette::AlternateBase, ColorControl);
  set(QPalette::Text, ColorText);
  set(QPalette::PlaceholderText, ColorTextDim);
  set(QPalette::Button, ColorControl);
  set(QPalette::ButtonText, ColorText);
  set(QPalette::BrightText, ColorBrand);
  set(QPalette::Highlight, ColorAccent);
  set(QPalette::HighlightedText, ColorBrand);
  set(QPalette::ToolTipBase, ColorPanel);
  set(QPalette::ToolTipText, ColorText);
  set(QPalette::Link, ColorAccent);
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(ColorTextDim));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(ColorTextDim));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(ColorTextDim));
  return palette;
}

}  // namespace

QString FillThemeTokens(const QString& styleSheet) {
  // The match is greedy: "@ColorAccentHover" is looked up whole, not as "@ColorAccent" followed by
  // "Hover".
  static const QRegularExpression token(QStringLiteral("@(Color[A-Za-z]+)"));
  QString out;
  qsizetype copied = 0;
  for (auto it = token.globalMatch(styleSheet); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    for (const auto& [name, argb] : ThemeTokens) {
      if (match.captured(1) != QLatin1String(name)) continue;
      // The variable copied marks the end of the last replaced token. An unknown token does not
      // move it, so its text goes out unchanged with the next stretch or the tail.
      out += QStringView(styleSheet).mid(copied, match.capturedStart() - copied);
      out += CssColor(argb);
      copied = match.capturedEnd();
      break;
    }
  }
  out += QStringView(styleSheet).mid(copied);
  return out;
}

void ApplyTheme(const QString& styleName) {
  QFile resource(QStringLiteral(":/style/%1.qss").arg(styleName));
  if (!resource.open(QIODevice::ReadOnly))
    throw EKelvoError(
        QStringLiteral("Style resource \"%1\" not found in the executable").arg(styleName));
  const QString styleSheet = FillThemeTokens(QString::fromUtf8(resource.readAll()));
  // Fusion draws every control from the palette and the sheet alone, the same on every desktop.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(ThemePalette());
  qApp->setStyleSheet(styleSheet);
}
