#pragma once

#include <QRectF>
#include <QString>
#include <functional>

#include "library/PickerPopup.h"

enum TPickerKind { pkColor, pkStatus };

// A popup list of the colour marks (yellow ... white, none) or of the review statuses (in their
// order), with the current one marked by an accent bar. A left press on a row closes the picker
// and then calls the callback with the row's TMarkColor or TReviewStatus ordinal, so the callback
// may open another popup. The row texts are looked up at each opening and paint, so they follow a
// language change.
class TMarkPicker : public TPickerPopup {
  Q_OBJECT

 public:
  using TPick = std::function<void(int value)>;

  TMarkPicker();

  // Opens on a window or control; the anchor is in its coordinates. Ends any earlier opening
  // without calling its callback.
  void Open(QWidget* parent, TPickerKind kind, const QRectF& anchor, int current, TPick onPick);

  TPickerKind Kind() const { return fKind; }
  int Current() const { return fCurrent; }
  using TPickerPopup::Hover;
  int RowCount() const;
  // The ordinal a row stands for, and its text in the current language.
  int RowValue(int row) const;
  QString RowText(int row) const;

 protected:
  void DropCallback() override { fOnPick = nullptr; }
  int RowUnder(float y) const override { return RowAtY(y, RowCount()); }
  void PickRow(int row) override { CloseAndCall(fOnPick, RowValue(row)); }
  void paintEvent(QPaintEvent* event) override;

 private:
  TPickerKind fKind = pkColor;
  int fCurrent = 0;
  TPick fOnPick;
};
