#pragma once

#include <QSize>

class QWidget;

// Gives the widget a fixed size that the style sheet's minimum sizes (and paddings) cannot change:
// the size is set again each time the widget is polished or its style changes, as on a move to
// another parent. Calling it again sets a new size.
void KeepFixedSize(QWidget* widget, QSize size);
