#pragma once

#include <vector>

class QAbstractButton;
class QWidget;

// The row of buttons at the bottom of a dialog, right-aligned, the last button rightmost.

inline constexpr int DialogButtonHeight = 30;
inline constexpr float ButtonFontSize = 12;
inline constexpr int ButtonMinWidth = 88;
// The object name by which a dialog's button bar is found again.
inline constexpr const char* BarTag = "dialogbuttons";

// Places the buttons in the parent's button bar (the bar of the first button when it has one, so a
// dialog can lay its buttons out again, else a new bar that stays at the parent's bottom) and
// returns the bar's height: bottomPad + 38. The right edge is in the bar's coordinates.
float LayoutDialogButtons(QWidget* parent, float rightEdge, float bottomPad,
                          const std::vector<QAbstractButton*>& buttons);
