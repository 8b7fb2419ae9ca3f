#pragma once

#include <QString>
#include <QWidget>

#include "controls/DevelopIcons.h"

class QPushButton;

// Icon-only buttons with a hint, and buttons with an icon and a text. The caller gives them their
// parent, position and click handler.

inline constexpr int IconSize = 16;
inline constexpr int IconGap = 6;
inline constexpr int SidePad = 10;
inline constexpr float FontSize = 12;

// A paint widget showing one icon over its whole rectangle: in ColorText while it and all its
// parents are enabled, else in ColorTextDim at 0.45, so a disabled button dims its icon by itself.
// It takes no mouse input.
// (Q_OBJECT also keeps the style sheet's background off: Qt styles the background only of widgets
// whose class is QWidget itself.)
class TIconHolder : public QWidget {
  Q_OBJECT

 public:
  TIconHolder(TIconPainter painter, QWidget* parent);
  const TIconPainter& Painter() const { return fPainter; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TIconPainter fPainter;
};

// A button without text, width x height, the icon in a 16 x 16 square in its middle.
QPushButton* CreatePictureButton(QWidget* owner, TIconPainter painter, const QString& hint,
                                 int width, int height);
// A button height high holding the icon at the left and the text after it, as wide as they need.
QPushButton* CreateIconButton(QWidget* owner, const QString& text, TIconPainter painter,
                              int height);
