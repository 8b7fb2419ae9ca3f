#pragma once

#include <QString>

// The family the program's texts are drawn in where nothing else is asked for.
inline constexpr const char* DefaultFontFamily = "Segoe UI";

// The installed family that stands in for a Windows family name (letter case ignored): the DejaVu
// families of fonts-dejavu-core, sans, serif or mono after the family's kind. Any other name is
// given back as it is and left to the font matcher.
QString InstalledFontFamily(const QString& family);
