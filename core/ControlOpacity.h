#pragma once

class QWidget;

// A control's own opacity (0..1, 1 where none is set) and the one it is drawn at: its own times
// those of all its parents. Every self-painted control paints at AbsoluteOpacity.
void SetOpacity(QWidget* widget, float opacity);
float Opacity(const QWidget* widget);
float AbsoluteOpacity(const QWidget* widget);
