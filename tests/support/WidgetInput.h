#pragma once

#include <QPoint>
#include <QPointF>
#include <Qt>

class QWidget;

// Input for widget tests. The plain functions deliver straight to the widget's event handler (no
// event filter, no passing on to the parent) and tell whether the widget accepted the event; the
// Routed… ones go through the window by position as real input does, so covers, the mouse grab
// and hover take part. Positions are in the widget's units.

bool Press(QWidget* widget, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool Release(QWidget* widget, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press and release.
bool Click(QWidget* widget, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press, release, double-click, release, as Qt delivers a double click; tells about the
// double-click event.
bool DoubleClick(QWidget* widget, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool Move(QWidget* widget, QPointF pos, Qt::MouseButtons buttons = Qt::NoButton,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press at from, moves in steps to to with the button held, release at to.
bool Drag(QWidget* widget, QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton,
          int steps = 4, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Whole notches of 120, positive away from the user.
bool Wheel(QWidget* widget, QPointF pos, int notches,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool Enter(QWidget* widget, QPointF pos);
bool Leave(QWidget* widget);
bool Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Through the widget's window at the widget's position.
void RoutedPress(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void RoutedRelease(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void RoutedClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void RoutedDoubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void RoutedMove(QWidget* widget, QPoint pos);
// To the widget under the position, passed on to its parents while not accepted; true when one
// accepted it.
bool RoutedWheel(QWidget* widget, QPoint pos, int notches,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void RoutedKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
