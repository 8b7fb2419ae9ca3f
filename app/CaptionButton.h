#pragma once

#include <QAbstractButton>

enum TCaptionGlyph { cgMinimize, cgMaximize, cgRestore, cgClose };

// One of the painted caption buttons at the right end of the title bar: 46 x 40, not focusable,
// a glyph of thin strokes on a background shown while hot or pressed (red for close). It takes
// the mouse as any button does; ForcedHot and ForcedPressed show those states from outside.
class TCaptionButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int ButtonWidth = 46;
  static constexpr int ButtonHeight = 40;
  // Half the glyph's side.
  static constexpr float GlyphHalf = 5;

  explicit TCaptionButton(TCaptionGlyph glyph, QWidget* parent = nullptr);

  TCaptionGlyph Glyph() const { return fGlyph; }
  void SetGlyph(TCaptionGlyph glyph);
  bool ForcedHot() const { return fForcedHot; }
  void SetForcedHot(bool hot);
  bool ForcedPressed() const { return fForcedPressed; }
  void SetForcedPressed(bool pressed);
  bool Hovered() const { return fHover; }

  // The coordinate on the middle of the device pixel that v falls in, at the scale.
  static double Snap(double v, double scale);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TCaptionGlyph fGlyph;
  bool fForcedHot = false;
  bool fForcedPressed = false;
  bool fHover = false;
};
