#pragma once

#include <QString>

// The text shortened to fit on one line in the default font at that size within the width: the
// whole text when it fits (or the width is not positive), else the longest beginning that fits
// followed by "…", and at least the first character and "…".
QString FitTextLine(const QString& text, float width, float fontSize);
