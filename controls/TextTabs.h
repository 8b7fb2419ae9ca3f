#pragma once

#include <QStringList>

#include "controls/PickControl.h"

// A strip of equal text tabs (38 high, as wide as its owner makes it), the active one underlined
// in the accent. Every x of the strip belongs to a tab.
class TTextTabs : public TPickControl {
  Q_OBJECT

 public:
  explicit TTextTabs(QWidget* parent = nullptr);

  // The active index stays as it is.
  void SetTexts(const QStringList& texts);
  const QStringList& Texts() const { return fTexts; }
  int Index() const { return fIndex; }
  void SetIndex(int index);

  QRectF Tab(int index) const;
  int ItemAt(QPointF point) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList fTexts;
  int fIndex = 0;
};
