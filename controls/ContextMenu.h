#pragma once

#include <QPointF>
#include <QString>
#include <functional>
#include <vector>

#include "library/PickerPopup.h"

// One row of a context menu: a command (key, text, enabled) or a separator line.
struct TContextMenuItem {
  QString Key;
  QString Text;
  bool Separator = false;
  bool Enabled = false;

  static TContextMenuItem Command(const QString& key, const QString& text, bool enabled) {
    return {key, text, false, enabled};
  }
  static TContextMenuItem Line() { return {QString(), QString(), true, false}; }
};

// The filmstrip's context menu: "revert" (enabled only when the photo has edits), a line,
// "rotateLeft", "rotateRight", a line and "delete", with their texts in the current language.
std::vector<TContextMenuItem> FilmstripMenuItems(bool hasEdits);

// A popup menu of commands and separators opened at a point, disabled commands dim. A left press
// on an enabled command closes the menu and then calls the callback with its key, so the callback
// may open another popup; disabled commands, separators and the margins pick nothing. It keeps its
// own copy of the rows for as long as it is open.
class TContextMenu : public TPickerPopup {
  Q_OBJECT

 public:
  using TPick = std::function<void(const QString& key)>;

  static constexpr float CommandHeight = 28;
  static constexpr float SeparatorHeight = 9;
  static constexpr float MinWidth = 170;

  TContextMenu();

  // Opens on a window or control with its top left at the point (in its coordinates), or upward
  // with its bottom at the point where it would pass the parent's bottom. Ends any earlier opening
  // without calling its callback.
  void Open(QWidget* parent, std::vector<TContextMenuItem> items, QPointF point, TPick onPick);

  const std::vector<TContextMenuItem>& Items() const { return fItems; }
  using TPickerPopup::Hover;
  // The row under a y: -1 for a separator, above the first row or below the last.
  int RowAt(float y) const;

 protected:
  void DropCallback() override { fOnPick = nullptr; }
  int RowUnder(float y) const override { return RowAt(y); }
  bool CanPick(int row) const override { return fItems[size_t(row)].Enabled; }
  void PickRow(int row) override { CloseAndCall(fOnPick, fItems[size_t(row)].Key); }
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  static float RowHeightOf(const TContextMenuItem& item) {
    return item.Separator ? SeparatorHeight : CommandHeight;
  }

  std::vector<TContextMenuItem> fItems;
  TPick fOnPick;
};
