#pragma once

class QWidget;

// A named panel of a window built in code: a plain widget that paints the background its window's
// style sheet gives its name.
QWidget* NewPanel(QWidget* parent, const char* name);
