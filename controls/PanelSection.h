#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>

#include "engine/DevelopTypes.h"

// One collapsible block of the develop panel: a 30-px header with a chevron, the title in
// capitals, an optional reset icon, an optional eye icon and a modified dot, and below it a
// content area in which the develop bindings stack their controls. It knows nothing of edits: it
// reports clicks through its events and shows the state its owners set. Setters store and repaint
// and never fire an event. Main thread only.

// The content area: a plain holder of items that paints nothing (Q_OBJECT keeps the style sheet's
// background off).
class TSectionContent : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
};

// The part of the header under a point.
enum TSectionZone { szNone, szTitle, szReset, szEye };

class TPanelSection : public QWidget {
  Q_OBJECT

 public:
  static constexpr float HeaderHeight = 30;
  static constexpr float FirstItemY = 4;

  explicit TPanelSection(QWidget* parent = nullptr);

  // The row of the section table the section stands for; the bindings find its id and title key
  // by it.
  int Tag() const { return fTag; }
  void SetTag(int tag) { fTag = tag; }
  const QString& Title() const { return fTitle; }
  void SetTitle(const QString& title);
  bool Expanded() const { return fExpanded; }
  // When different: stores and updates the height.
  void SetExpanded(bool expanded);
  bool Modified() const { return fModified; }
  void SetModified(bool modified);
  bool EffectOn() const { return fEffectOn; }
  void SetEffectOn(bool on);
  TDevelopSectionFlags Flags() const { return fFlags; }
  // Stores and repaints always.
  void SetFlags(TDevelopSectionFlags flags);
  // Stores the hints shown the next time the pointer enters the reset or the eye icon.
  void SetHints(const QString& reset, const QString& effect);

  // The area below the header that holds the items; hidden while collapsed.
  QWidget* Content() const { return fContent; }
  // Running y of the next item inside the content area.
  float NextY() const { return fNextY; }
  TSectionZone Hover() const { return fHover; }

  // Puts the control into the content area under the items added before: 12 from either side, at
  // y NextY, which then grows by the control's height, the gap and 1. A later change of the
  // control's height lays the section out again. A control hidden before stays hidden.
  void AddItem(QWidget* control, float bottomGap);
  // Frees every control of the content area and starts again at y 4.
  void Clear();
  // Stacks the content area's controls again from y 4, in their order, skipping the hidden ones;
  // owners call it after showing or hiding items. Ignored while it runs.
  void Relayout();

  // Header geometry; an absent icon has an empty box.
  QRectF EyeBox() const;
  QRectF ResetBox() const;
  static QRectF ChevronBox() { return QRectF(10, 7, 16, 16); }
  TSectionZone ZoneAt(QPointF point) const;

  // After a left click on the title zone has flipped Expanded; solo when Alt was held.
  std::function<void(TPanelSection* sender, bool expanded, bool solo)> OnToggled;
  // A left click on the reset icon.
  std::function<void(TPanelSection* sender)> OnReset;
  // After a left click on the eye icon has flipped EffectOn.
  std::function<void(TPanelSection* sender)> OnEffectChanged;
  // After every change of the section's height, also while it is hidden (Qt would hand a hidden
  // widget its resize event only when it is shown).
  std::function<void(TPanelSection* sender)> OnResize;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetHover(TSectionZone zone);
  void UpdateHeight();
  void FitItemWidths();

  int fTag = 0;
  QString fTitle;
  bool fExpanded = true;
  bool fModified = false;
  bool fEffectOn = true;
  TDevelopSectionFlags fFlags;
  TSectionContent* fContent;
  float fNextY = FirstItemY;
  TSectionZone fHover = szNone;
  bool fRelaying = false;
  QString fResetHint;
  QString fEffectHint;
};
