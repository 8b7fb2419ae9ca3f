#pragma once

#include <QWidget>
#include <functional>

// An on/off switch of 44 x 22: a rounded track, grey when off and accent when on, with a round knob
// at the side of its state. A left click or Space toggles it and fires OnChange; SetChecked stores
// and repaints only. It takes the focus by Tab or a click and shows it with an accent outline.
class TKelvoSwitch : public QWidget {
  Q_OBJECT

 public:
  explicit TKelvoSwitch(QWidget* parent = nullptr);

  bool Checked() const { return fChecked; }
  void SetChecked(bool checked);
  bool Hovered() const { return fHover; }

  // The knob's rectangle in the control's pixels for a state.
  QRectF KnobRect(bool checked) const;

  std::function<void()> OnChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Toggle();

  bool fChecked = false;
  bool fHover = false;
};

inline constexpr int SwitchWidth = 44;
inline constexpr int SwitchHeight = 22;
