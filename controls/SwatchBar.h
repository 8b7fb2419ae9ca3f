#pragma once

#include <QString>
#include <vector>

#include "controls/PickControl.h"

// One swatch: a colour disc with a caption under it, a hint on hover and a mark dot.
struct TSwatchItem {
  QString Caption;
  QString Hint;
  quint32 Color = 0;
  bool Marked = false;
};

// A row of colour discs in equal cells across the width (276 x 54 at creation), one selected
// (-1 none), with captions under them while they are shown (54 high; 34 without).
class TSwatchBar : public TPickControl {
  Q_OBJECT

 public:
  explicit TSwatchBar(QWidget* parent = nullptr);

  void SetItems(std::vector<TSwatchItem> items, int selected);
  // Not range-checked: an index outside the swatches selects none visibly.
  void SetSelected(int selected);
  bool ShowCaptions() const { return fShowCaptions; }
  void SetShowCaptions(bool show);

  const std::vector<TSwatchItem>& Items() const { return fItems; }
  int Selected() const { return fSelected; }
  QRectF Cell(int index) const;
  QPointF DiscCentre(int index) const;
  double DiscRadius() const;
  int ItemAt(QPointF point) const override;

 protected:
  QString HintOf(int index) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<TSwatchItem> fItems;
  int fSelected = -1;
  bool fShowCaptions = true;
};
