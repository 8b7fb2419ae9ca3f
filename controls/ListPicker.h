#pragma once

#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

#include "library/PickerPopup.h"

// One row of a list picker: the key a pick returns, the text shown, and whether it stands for a
// mask (the masks tab icon) or the whole photo (a picture-frame icon).
struct TListPickerItem {
  QString Key;
  QString Text;
  bool IsMask = false;
};

// A drop-down list of keyed rows opened under an anchor, the row of the current key (exact
// comparison) marked by an accent bar. A left press on a row closes the picker and then calls the
// callback with the row's key, so the callback may open another popup. It keeps its own copy of
// the rows for as long as it is open.
class TListPicker : public TPickerPopup {
  Q_OBJECT

 public:
  using TPick = std::function<void(const QString& key)>;

  TListPicker();

  // Opens on a window or control; the anchor is in its coordinates. At least as wide as the
  // anchor. Ends any earlier opening without calling its callback.
  void Open(QWidget* parent, std::vector<TListPickerItem> items, const QString& currentKey,
            const QRectF& anchor, TPick onPick);

  const std::vector<TListPickerItem>& Items() const { return fItems; }
  const QString& CurrentKey() const { return fCurrentKey; }
  using TPickerPopup::Hover;

 protected:
  void DropCallback() override { fOnPick = nullptr; }
  int RowUnder(float y) const override { return RowAtY(y, RowCount()); }
  void PickRow(int row) override { CloseAndCall(fOnPick, fItems[size_t(row)].Key); }
  void paintEvent(QPaintEvent* event) override;

 private:
  int RowCount() const { return int(fItems.size()); }

  std::vector<TListPickerItem> fItems;
  QString fCurrentKey;
  TPick fOnPick;
};
