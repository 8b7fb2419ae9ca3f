#pragma once

#include <QString>

#include "export/Watermark.h"

// The watermark's rasteriser: the text laid out and drawn with QPainter on a QImage on the calling
// thread (Qt allows this off the main thread), so an export never waits for the main thread.
TTextRasterizer FmxTextRasterizer();

// The coverage mask of the text, height pixels high, with an empty border of height / 8 (at least
// 3) pixels all round. The family is mapped to an installed one. Empty when the text lays out to
// nothing.
TWatermarkMask DrawMask(const QString& text, const QString& family, bool bold, bool italic,
                        int height);
