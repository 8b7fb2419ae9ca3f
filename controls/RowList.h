#pragma once

#include <QStringList>

#include "controls/PickControl.h"

// A vertical list of text rows 26 apart (276 x 26 at creation), one of them selected; with no rows
// it shows an outlined empty text. It is as high as its rows, at least one.
class TRowList : public TPickControl {
  Q_OBJECT

 public:
  explicit TRowList(QWidget* parent = nullptr);

  void SetItems(const QStringList& items, int selected, const QString& emptyText);

  const QStringList& Items() const { return fItems; }
  int Selected() const { return fSelected; }
  const QString& EmptyText() const { return fEmptyText; }
  // The row whose pitch holds y, so the gap under a row belongs to it.
  int ItemAt(QPointF point) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList fItems;
  int fSelected = -1;
  QString fEmptyText;
};
