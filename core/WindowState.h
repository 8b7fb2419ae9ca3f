#pragma once

#include <QRect>

#include "core/Settings.h"

class QWidget;

// The placement of a top-level window in the settings, and back. Positions are Qt's device-
// independent pixels; where the window system does not let programs place windows (Wayland) the
// size and the maximized state still come back.

// A created window gives its restored (not maximized) rectangle and whether it is maximized,
// valid only when at least 200 by 200. Without a native window (not created yet, or destroyed) a
// maximized window gives the previous placement with Maximized set (when that is valid), any other
// its geometry.
TSavedWindow CaptureWindowState(const QWidget* window, const TSavedWindow& previous);

// An invalid placement changes nothing. Otherwise the rectangle becomes the window's geometry when
// it is on a screen (every rectangle is taken while no screen is known), and a saved Maximized
// maximizes the window in every case. The window is not shown.
void RestoreWindowState(QWidget* window, const TSavedWindow& placement);

// The rectangle meets the virtual screen (all monitors), grown by 120 pixels on every side, in at
// least 160 by 80 pixels.
bool OnAScreen(const QRect& rect);
bool OnAScreen(const QRect& rect, const QRect& virtualScreen);
