#pragma once

#include <QString>

// The program's style for the standard widgets: the style sheet resource ":/style/KelvoStyle.qss",
// whose colours are written as theme token names ("@ColorAccent") and filled from ThemeTokens.h.
inline constexpr const char* StyleResourceName = "KelvoStyle";

// A widget asks for one of the program's own styles by this dynamic property.
inline constexpr const char* StyleLookupProperty = "styleLookup";
inline constexpr const char* ModeTabStyle = "modetabstyle";        // the module buttons
inline constexpr const char* MenuButtonStyle = "menubuttonstyle";  // the main menu button

// Makes the style resource of that name the style of the whole application (called once at start,
// before any window exists). Raises EKelvoError "Style resource \"name\" not found in the
// executable" when the resource is missing.
void ApplyTheme(const QString& styleName = QLatin1String(StyleResourceName));

// The style sheet text with every "@Color…" token of ThemeTokens.h replaced by its colour
// ("#rrggbb", or "rgba(r, g, b, a)" when not opaque). Unknown tokens stay as they are.
QString FillThemeTokens(const QString& styleSheet);
