#pragma once

#include <QWidget>
#include <functional>

#include "engine/DevelopTypes.h"

// The row of the seven develop tabs drawn as icons, under the develop panel's histogram. It
// decides nothing: a left press asks its owner for the tab under the pointer (also the
// highlighted one), and the owner sets the highlighted tab. Main thread only.

inline constexpr quint32 RailBackground = 0xFF2A2A2A;
inline constexpr quint32 RailHoverIcon = 0xFFC8C8C8;

class TTabRail : public QWidget {
  Q_OBJECT

 public:
  static constexpr int DefaultHeight = 38;

  explicit TTabRail(QWidget* parent = nullptr);

  TDevelopTab Tab() const { return fTab; }
  // When different: stores and repaints; never fires OnSelect.
  void SetTab(TDevelopTab tab);
  int Hover() const { return fHover; }

  // trunc(x / width x 7), clamped to the seven tabs.
  TDevelopTab TabAt(float x) const;
  // Cell i spans width i / 7 to width (i + 1) / 7 over the full height.
  QRectF CellRect(int tab) const;

  std::function<void(TTabRail* sender, TDevelopTab tab)> OnSelect;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TDevelopTab fTab = dtBase;
  int fHover = -1;
};
