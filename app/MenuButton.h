#pragma once

#include <QPushButton>

// The main menu button of the top bar: three short bars in the text colour, over the menu button
// style of the style sheet.
class TMenuButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TMenuButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
