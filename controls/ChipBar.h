#pragma once

#include <QRectF>
#include <QString>
#include <vector>

#include "controls/DevelopIcons.h"
#include "controls/PickControl.h"

// One chip: a text, or the geometry glyph when the text is empty; the hint shows on hover.
struct TChipItem {
  QString Text;
  TGeometryGlyph Glyph = ggRotateLeft;
  QString Hint;
};

// A wrapping row of rounded chips (276 x 26 at creation), each with its own selected flag. The
// chips are laid out for a width of 276 whatever the control's width, and the control is as high
// as its rows.
class TChipBar : public TPickControl {
  Q_OBJECT

 public:
  explicit TChipBar(QWidget* parent = nullptr);

  // Keeps the flag of every index that still exists; new chips start unselected.
  void SetItems(std::vector<TChipItem> items);
  // An index outside the chips is ignored.
  void SetSelected(int index, bool selected);
  // Selects the chip at the index alone; -1 clears every chip.
  void SelectOnly(int index);

  const std::vector<TChipItem>& Items() const { return fItems; }
  bool IsSelected(int index) const;
  const std::vector<QRectF>& Rects() const { return fRects; }
  int ItemAt(QPointF point) const override;

  // The chips' rectangles in rows of at most 276 (a wider chip stands alone); the bottom of the
  // last row is the bar's height.
  static std::vector<QRectF> LayoutChips(const std::vector<TChipItem>& items);

 protected:
  QString HintOf(int index) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<TChipItem> fItems;
  std::vector<bool> fSelected;
  std::vector<QRectF> fRects;
};
