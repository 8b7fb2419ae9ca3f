#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>

// The line under the develop tab rail that says what the current tab edits: a selector box with
// the edit target and a plus button for a new mask, a locked box for the tabs that always edit the
// whole photo, or a plain label. The owner sets it up and answers its events. Main thread only.

inline constexpr quint32 BarBackground = 0xFF2D2D2D;

enum TTargetKind {
  tkSelector,  // a box that opens the target list, with a plus button beside it
  tkLocked,    // a box that cannot be opened, with a padlock
  tkLabel      // text only
};

class TTargetBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int DefaultHeight = 42;

  explicit TTargetBar(QWidget* parent = nullptr);

  TTargetKind Kind() const { return fKind; }
  const QString& Text() const { return fText; }
  bool IsMask() const { return fMask; }
  // 0 none, 1 the box, 2 the plus button.
  int Hover() const { return fHover; }

  // Stores the three, sets the default cursor and repaints; the hover stays.
  void Setup(TTargetKind kind, const QString& text, bool mask);
  // The hints of the locked box and of the plus button.
  void SetHints(const QString& locked, const QString& newMask);

  // A 26 x 26 square 8 from the right edge, centred vertically.
  QRectF PlusRect() const;
  // From 8 (11 beside a mask stripe) to 8 from the right edge or from the plus button, 26 high.
  QRectF BoxRect() const;
  // The box in the coordinates of the bar's window; the target list is anchored there.
  QRectF BoxAbsoluteRect() const;

  // Left press inside the box, only for tkSelector.
  std::function<void(TTargetBar* sender)> OnOpen;
  // Left press on the plus button, only for tkSelector.
  std::function<void(TTargetBar* sender)> OnNew;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int HoverAt(QPointF point) const;
  void SetHover(int hover);

  TTargetKind fKind = tkSelector;
  QString fText;
  bool fMask = false;
  int fHover = 0;
  QString fLockedHint;
  QString fNewHint;
};
