#pragma once

#include <QWidget>
#include <functional>

// The transparent click catcher under every popup: it lies over the whole window or control the
// popup is opened on, so any press or wheel turn outside the popup closes it and reaches nothing
// below. It paints nothing and takes no focus.
class TPickerCover : public QWidget {
  Q_OBJECT

 public:
  explicit TPickerCover(QWidget* parent = nullptr);

  // Called on every mouse press (any button) and every wheel turn on the cover.
  std::function<void()> OnClose;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void CallOnClose();
};
