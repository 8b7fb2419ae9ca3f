#pragma once

#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "presets/Presets.h"

// The tiles of a preset panel: a thumbnail and a name per preset in three columns, grouped under
// collapsible category headers and, in the built-in and imported categories, under collapsible
// collection rows (an imported collection's row carries a trash icon). The flat form (colour
// filters) shows only the built-in category, without its header. The grid renders no thumbnails:
// the panel puts them into the items. Main thread only.

struct TPresetItem {
  TPreset Preset;
  QString Title;  // set by the panel
  QString Shown;  // Title fitted to the cell width, set by every Relayout
  QImage Thumb;   // null until the panel renders the tile
};

// The text split at single spaces, each piece wider than maxWidth shortened with "…" one visible
// character at a time (while it has at least two characters), joined again; breaking the lines is
// left to the drawing. measure gives a text's width; the default one measures at font size 11.
using TTextMeasure = std::function<float(const QString& text)>;
QString FitWords(const QString& text, float maxWidth, const TTextMeasure& measure);
QString FitWords(const QString& text, float maxWidth);

class TPresetGrid : public QWidget {
  Q_OBJECT

 public:
  using TIndexEvent = std::function<void(int index)>;

  explicit TPresetGrid(QWidget* parent = nullptr);

  // The panel fills the list and then calls ItemsChanged.
  std::vector<TPresetItem>& Items() { return fItems; }
  const std::vector<TPresetItem>& Items() const { return fItems; }
  // Category titles and empty-category notes, each in category order; repaints, no new layout.
  void SetTexts(const std::array<QString, PresetCategoryCount>& titles,
                const std::array<QString, PresetCategoryCount>& notes);
  // After the item list or a title changed: drops a selection beyond the list, forgets the hover
  // (no event) and lays out again.
  void ItemsChanged();

  bool Flat() const { return fFlat; }
  void SetFlat(bool flat);
  int Selected() const { return fSelected; }
  // Repaints; fires nothing.
  void SetSelected(int index);
  int Hover() const { return fHover; }
  int HoverTrash() const { return fHoverTrash; }
  // The selected tile's rectangle; empty when nothing is selected or the tile is not laid out.
  QRect SelectedRect() const;
  // The width in device pixels at which thumbnails are rendered: at least 64.
  int ThumbWidthPx() const;

  // Layout results, for the panel and tests.
  int CellWidth() const;
  int ThumbHeight() const;
  const std::vector<QRect>& ItemRects() const { return fItemRects; }
  const std::array<QRect, PresetCategoryCount>& HeaderRects() const { return fHeaderRects; }
  const std::array<QRect, PresetCategoryCount>& NoteRects() const { return fNoteRects; }
  struct TCollectionRow {
    QString Name;
    TPresetCategory Category;
    QRect Rect;
  };
  const std::vector<TCollectionRow>& CollectionRows() const { return fRows; }
  // The trash icon's box of a collection row (it counts only in the imported category).
  static QRect TrashRect(const QRect& row);

  TIndexEvent OnPick;
  TIndexEvent OnSelect;
  TIndexEvent OnHover;  // -1 when no tile is under the mouse any more
  std::function<void(const QString& collection)> OnDeleteCollection;
  std::function<QString(int index)> OnHintFor;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int CellHeight() const;
  int CountOf(TPresetCategory category) const;
  int CountInCollection(TPresetCategory category, const QString& name) const;
  static QString GroupKey(TPresetCategory category, const QString& name);
  bool CollectionIsOpen(const QString& key) const;
  void Relayout();
  int CollectionAt(QPoint point) const;
  int ItemAt(QPoint point) const;
  int HeaderAt(QPoint point) const;
  // Collapse toggles move the tiles away from under the mouse.
  void ToggledGroup();
  void PaintHeaders(QPainter& painter, float opacity);
  void PaintRows(QPainter& painter, float opacity);
  void PaintTiles(QPainter& painter, float opacity);

  std::vector<TPresetItem> fItems;
  std::array<bool, PresetCategoryCount> fOpen = {true, true, true};
  std::array<QString, PresetCategoryCount> fCategoryTitles;
  std::array<QString, PresetCategoryCount> fEmptyNotes;
  std::array<QRect, PresetCategoryCount> fHeaderRects;
  std::array<QRect, PresetCategoryCount> fNoteRects;
  std::vector<QRect> fItemRects;
  int fSelected = -1;
  int fHover = -1;
  QHash<QString, bool> fCollectionOpen;  // absent keys are open
  std::vector<TCollectionRow> fRows;
  bool fFlat = false;
  int fHoverTrash = -1;
};
