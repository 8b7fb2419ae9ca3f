#pragma once

#include <QFont>
#include <QString>

// The default font at a size in pixels at 96 DPI, the same on every screen. Qt's fonts come in
// whole pixel sizes only, so a size such as 11.5 is drawn and measured at the nearest whole size
// (a half to the even one), at least 1.
QFont DefaultFont(float fontSize);

// The width of the text on one line (no wrapping; at most 10000) in the default font at that size,
// rounded up. Main thread only.
float MeasureTextWidth(const QString& text, float fontSize);
// The same width not rounded up, for controls that size themselves from the exact layout.
float LayoutTextWidth(const QString& text, float fontSize);

// The height of the text word-wrapped at the width (below 1 counts as 1; a word longer than the
// width is broken), at most 10000, rounded up, plus 4.
float MeasureTextHeight(const QString& text, float width, float fontSize);
