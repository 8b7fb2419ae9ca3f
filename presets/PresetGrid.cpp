/*
 * Shows presets as a three-column grid of thumbnails under foldable category headers and
 * collection rows, and reports clicks and hovering through callbacks. Relayout computes the
 * rectangles of headers, notes, rows and tiles, and both painting and hit testing read them, so
 * what is seen and what is clicked agree. An empty rectangle means that the element is not shown.
 * After a change to the items ItemsChanged has to run before the next paint, because PaintTiles
 * looks up rectangles by item number.
 */
#include "presets/PresetGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "controls/DevelopIcons.h"
#include "core/ControlOpacity.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"

namespace {

constexpr int Margin = 8;  // around the columns and between them
constexpr int MinCellWidth = 40;
constexpr int NameBand = 34;  // under the thumbnail: 4 units of gap and a 30-unit name band
constexpr int HeaderHeight = 30;
constexpr int NoteHeight = 44;
constexpr int RowHeight = 26;
constexpr int CategoryGap = 6;
constexpr int MinThumbPx = 64;
constexpr float NameFontSize = 11;
constexpr float HeaderFontSize = 12;

// Takes right and bottom as excluded edges. QRect::right() is one less than left plus width, which
// is why the code below adds the width to the left edge where it needs the true edge.
QRect Box(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

// Right and bottom edges excluded, so empty rectangles hold nothing.
bool Holds(const QRect& rect, QPoint point) {
  return rect.width() > 0 && rect.height() > 0 && point.x() >= rect.left() &&
         point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
         point.y() < rect.top() + rect.height();
}

// Rounds down rather than towards 0: -0.5 becomes -1 and stays outside, where a plain cast would
// give 0.
QPoint PointOf(const QMouseEvent* event) {
  return QPoint(int(std::floor(event->position().x())), int(std::floor(event->position().y())));
}

// Uses fromRgba because the QColor constructor taking a packed value ignores its alpha part.
QColor Qc(quint32 argb) {
  return QColor::fromRgba(argb);
}

void FillRound(QPainter& painter, const QRectF& rect, quint32 color, qreal radius) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qc(color));
  painter.drawRoundedRect(rect, radius, radius);
}

QFont FontOf(float size, bool bold) {
  QFont font = DefaultFont(size);
  font.setBold(bold);
  return font;
}

QString Counted(const QString& name, int count) {
  return name + QStringLiteral("  (") + QString::number(count) + QLatin1Char(')');
}

}  // namespace

// Shortens word by word, not the text as a whole, because the name is wrapped at blanks when drawn
// and a single long word is what cannot wrap.
QString FitWords(const QString& text, float maxWidth, const TTextMeasure& measure) {
  const QStringList pieces = text.split(QLatin1Char(' '));
  QString result;
  for (QString piece : pieces) {
    // The first pass turns "Landscape" into "Landsca…", the next into "Landsc…". The loop ends at
    // a single character, so a tiny width leaves the ellipsis alone.
    while (piece.size() >= 2 && measure(piece) > maxWidth)
      piece = piece.left(piece.size() - 2) + QChar(0x2026);
    if (!result.isEmpty()) result += QLatin1Char(' ');
    result += piece;
  }
  return result;
}

// The size has to match the font PaintTiles sets, or words are cut too early or too late.
QString FitWords(const QString& text, float maxWidth) {
  return FitWords(text, maxWidth,
                  [](const QString& piece) { return MeasureTextWidth(piece, NameFontSize); });
}

TPresetGrid::TPresetGrid(QWidget* parent) : QWidget(parent) {
  // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // A provisional height; Relayout fixes the real one.
  resize(width(), 100);
}

void TPresetGrid::SetTexts(const std::array<QString, PresetCategoryCount>& titles,
                           const std::array<QString, PresetCategoryCount>& notes) {
  fCategoryTitles = titles;
  fEmptyNotes = notes;
  update();
}

// The selection is an index, not a preset: after a reordering it marks whatever item now has that
// number, and it is dropped when the list has become too short.
void TPresetGrid::ItemsChanged() {
  if (fSelected >= int(fItems.size())) fSelected = -1;
  fHover = -1;
  Relayout();
  update();
}

// Flat mode shows the built-in presets without category headers and regardless of whether their
// category is folded.
void TPresetGrid::SetFlat(bool flat) {
  if (flat == fFlat) return;
  fFlat = flat;
  Relayout();
  update();
}

// Does not call OnSelect, which is left to the mouse press. An index outside the list marks no
// tile.
void TPresetGrid::SetSelected(int index) {
  fSelected = index;
  update();
}

// Also empty when the selected item lies in a folded group, as Relayout gives it no rectangle.
QRect TPresetGrid::SelectedRect() const {
  if (fSelected < 0 || fSelected >= int(fItemRects.size())) return QRect();
  return fItemRects[size_t(fSelected)];
}

// Three columns need four margins: a width of 332 leaves 300 and thus cells of 100. Below 152 the
// cells stay at 40 and the last column runs past the right edge.
int TPresetGrid::CellWidth() const {
  return std::max(MinCellWidth, (width() - 4 * Margin) / 3);
}

int TPresetGrid::ThumbHeight() const {
  return int(std::lround(CellWidth() * 0.75));
}

int TPresetGrid::CellHeight() const {
  return ThumbHeight() + NameBand;
}

// In device pixels: a cell of 100 at a ratio of 1.5 asks for 150. A grid that is its own window,
// not yet placed in another, counts with a ratio of 1.
int TPresetGrid::ThumbWidthPx() const {
  const double scale = std::max(1.0, window() != this ? devicePixelRatioF() : 1.0);
  return std::max(MinThumbPx, int(std::lround(CellWidth() * scale)));
}

int TPresetGrid::CountOf(TPresetCategory category) const {
  return int(std::count_if(fItems.begin(), fItems.end(), [category](const TPresetItem& item) {
    return item.Preset.Category == category;
  }));
}

int TPresetGrid::CountInCollection(TPresetCategory category, const QString& name) const {
  return int(
      std::count_if(fItems.begin(), fItems.end(), [category, &name](const TPresetItem& item) {
        return item.Preset.Category == category && item.Preset.Collection == name;
      }));
}

// The category number in front keeps collections of the same name apart, such as 0:Film and
// 1:Film, so that they fold separately.
QString TPresetGrid::GroupKey(TPresetCategory category, const QString& name) {
  return QString::number(int(category)) + QLatin1Char(':') + name;
}

// A collection that has not been toggled has no entry and counts as open.
bool TPresetGrid::CollectionIsOpen(const QString& key) const {
  return fCollectionOpen.value(key, true);
}

// Shared by painting, hovering and clicking. The area is 22 wide and ends 4 before the row's right
// edge.
QRect TPresetGrid::TrashRect(const QRect& row) {
  return Box(row.left() + row.width() - 26, row.top() + 3, row.left() + row.width() - 4,
             row.top() + row.height() - 3);
}

// Walks down the categories with y as the top of the next free space. It has to run after a change
// of items, width, folding or flat mode.
void TPresetGrid::Relayout() {
  const int w = width();
  const int cell = CellWidth();
  const int cellHeight = CellHeight();
  // Clearing all rectangles first keeps items in folded groups or left-out categories from being
  // painted or hit at their old places.
  fItemRects.assign(fItems.size(), QRect());
  // Two units less than the name box in PaintTiles, which is the cell width minus 4.
  for (TPresetItem& item : fItems)
    item.Shown = FitWords(item.Title, float(cell - 6));
  fRows.clear();
  int y = 4;
  for (int c = 0; c < PresetCategoryCount; ++c) {
    const auto category = TPresetCategory(c);
    fHeaderRects[size_t(c)] = QRect();
    fNoteRects[size_t(c)] = QRect();
    if (fFlat && category != pcBuiltIn) continue;
    if (!fFlat) {
      fHeaderRects[size_t(c)] = Box(Margin, y, w - Margin, y + HeaderHeight);
      y += HeaderHeight;
    }
    if (fOpen[size_t(c)] || fFlat) {
      if (CountOf(category) == 0) {
        fNoteRects[size_t(c)] = Box(12, y, w - 12, y + NoteHeight);
        y += NoteHeight;
      } else {
        // Custom presets get no collection rows and form one continuous group.
        const bool grouped = category != pcCustom;
        int n = 0;
        bool started = false;
        QString current;
        bool open = true;
        // Rounds up to whole rows of three: 4 items take 2 rows. A folded group has placed none
        // and adds no height beyond its row.
        const auto closeGroup = [&] {
          if (n > 0) y += (n + 2) / 3 * (cellHeight + Margin);
          n = 0;
        };
        for (size_t i = 0; i < fItems.size(); ++i) {
          const TPreset& preset = fItems[i].Preset;
          if (preset.Category != category) continue;
          // A change of collection between neighbours starts a group, so items of one collection
          // must stand together, or it gets several rows. The started flag is needed because the
          // first collection may have an empty name, which equals the initial value of current.
          if (grouped && (!started || preset.Collection != current)) {
            closeGroup();
            started = true;
            current = preset.Collection;
            open = CollectionIsOpen(GroupKey(category, current));
            fRows.push_back({current, category, Box(18, y, w - Margin, y + RowHeight)});
            y += RowHeight;
          }
          if (!open) continue;
          // Here y is still the top of the group. With cells of 100 by 109, the item with n = 4
          // lands in the second column and row, at x = 116 and y + 117.
          fItemRects[i] = QRect(Margin + (n % 3) * (cell + Margin),
                                y + (n / 3) * (cellHeight + Margin), cell, cellHeight);
          ++n;
        }
        // The last group has no successor that would close it.
        closeGroup();
      }
    }
    y += CategoryGap;
  }
  // May bring on a resize event and so another Relayout. That one computes the same height, since
  // the height is not an input, and the chain ends.
  setFixedHeight(y + Margin);
}

int TPresetGrid::CollectionAt(QPoint point) const {
  for (size_t i = 0; i < fRows.size(); ++i)
    if (Holds(fRows[i].Rect, point)) return int(i);
  return -1;
}

int TPresetGrid::ItemAt(QPoint point) const {
  for (size_t i = 0; i < fItemRects.size(); ++i)
    if (Holds(fItemRects[i], point)) return int(i);
  return -1;
}

int TPresetGrid::HeaderAt(QPoint point) const {
  for (int c = 0; c < PresetCategoryCount; ++c)
    if (Holds(fHeaderRects[size_t(c)], point)) return c;
  return -1;
}

// Tiles have moved under a resting pointer, so the old hover no longer holds; the next mouse move
// finds the new one.
void TPresetGrid::ToggledGroup() {
  fHover = -1;
  Relayout();
  update();
  if (OnHover) OnHover(-1);
}

void TPresetGrid::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // Presses stay with the grid rather than reaching the scroll box around it.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = PointOf(event);
  if (const int header = HeaderAt(point); header >= 0) {
    fOpen[size_t(header)] = !fOpen[size_t(header)];
    ToggledGroup();
    return;
  }
  if (const int row = CollectionAt(point); row >= 0) {
    const TCollectionRow& hit = fRows[size_t(row)];
    // The trash area lies inside the row and has to be tested before folding.
    if (hit.Category == pcImported && Holds(TrashRect(hit.Rect), point)) {
      // The handler gets its own copy of the name, because a call to ItemsChanged from there would
      // clear the row it comes from.
      if (OnDeleteCollection) OnDeleteCollection(QString(hit.Name));
      return;
    }
    // The key is built before ToggledGroup, whose Relayout clears fRows and leaves hit dangling.
    const QString key = GroupKey(hit.Category, hit.Name);
    fCollectionOpen.insert(key, !CollectionIsOpen(key));
    ToggledGroup();
    return;
  }
  if (const int item = ItemAt(point); item >= 0) {
    SetSelected(item);
    if (OnSelect) OnSelect(item);
    // OnSelect may have changed the items, so the index is checked again.
    if (OnPick && item < int(fItems.size())) OnPick(item);
  }
}

void TPresetGrid::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  const QPoint point = PointOf(event);
  const int item = ItemAt(point);
  const int row = CollectionAt(point);
  if (item >= 0 || row >= 0 || HeaderAt(point) >= 0)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  const int trash = row >= 0 && fRows[size_t(row)].Category == pcImported &&
                            Holds(TrashRect(fRows[size_t(row)].Rect), point)
                        ? row
                        : -1;
  if (trash != fHoverTrash) {
    fHoverTrash = trash;
    setToolTip(trash >= 0 ? Tr(QStringLiteral("preset.collection.delete.title")) : QString());
    update();
  }
  // Acts on a change of tile alone, so moving within one tile does not repeat the callbacks.
  if (item != fHover) {
    fHover = item;
    setToolTip(OnHintFor ? OnHintFor(fHover) : QString());
    update();
    if (OnHover) OnHover(fHover);
  }
}

// No further moves arrive once the pointer is outside, so the hover states have to be reset here.
void TPresetGrid::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  unsetCursor();
  if (fHoverTrash >= 0) {
    fHoverTrash = -1;
    update();
  }
  if (fHover >= 0) {
    fHover = -1;
    update();
    if (OnHover) OnHover(-1);
  }
}

void TPresetGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void TPresetGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const float opacity = AbsoluteOpacity(this);
  painter.setOpacity(opacity);
  PaintHeaders(painter, opacity);
  PaintRows(painter, opacity);
  PaintTiles(painter, opacity);
}

void TPresetGrid::PaintHeaders(QPainter& painter, float) {
  for (int c = 0; c < PresetCategoryCount; ++c) {
    const QRect& header = fHeaderRects[size_t(c)];
    if (header.isEmpty()) continue;
    const QRectF chevron(header.left(), header.top() + 8, 14, 14);
    DrawChevronIcon(painter, chevron, fOpen[size_t(c)], ColorTextDim, 1);
    painter.setFont(FontOf(HeaderFontSize, true));
    painter.setPen(Qc(ColorText));
    // The chevron is a QRectF, whose right() is the true edge, while the header's QRect needs the
    // added 1. With the header at 8 the title starts at 28.
    const QRectF title(chevron.right() + 6, header.top(), header.right() + 1 - chevron.right() - 6,
                       header.height());
    painter.drawText(title, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                     Counted(fCategoryTitles[size_t(c)], CountOf(TPresetCategory(c))));
    const QRect& note = fNoteRects[size_t(c)];
    if (note.isEmpty()) continue;
    painter.setFont(FontOf(NameFontSize, false));
    painter.setPen(Qc(ColorTextDim));
    painter.drawText(note, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap),
                     fEmptyNotes[size_t(c)]);
  }
}

void TPresetGrid::PaintRows(QPainter& painter, float) {
  for (size_t i = 0; i < fRows.size(); ++i) {
    const TCollectionRow& row = fRows[i];
    const QRect& r = row.Rect;
    const bool imported = row.Category == pcImported;
    DrawChevronIcon(painter, QRectF(r.left() + 4, r.top() + 6, 12, 14),
                    CollectionIsOpen(GroupKey(row.Category, row.Name)), ColorTextDim, 1);
    // Saving and restoring confines the clip to this row's text; otherwise it would also cut the
    // rows that follow.
    painter.save();
    painter.setClipRect(r);
    painter.setFont(FontOf(NameFontSize, true));
    painter.setPen(Qc(ColorText));
    // The trash area begins 26 before the edge, so 30 leaves a gap of 4 after the text.
    const int right = r.left() + r.width() - (imported ? 30 : 2);
    painter.drawText(Box(r.left() + 20, r.top(), right, r.top() + r.height()),
                     int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                     Counted(row.Name, CountInCollection(row.Category, row.Name)));
    painter.restore();
    if (!imported) continue;
    const QRect trash = TrashRect(r);
    const bool hot = int(i) == fHoverTrash;
    if (hot) FillRound(painter, trash, ColorControl, 3);
    DrawTrashIcon(painter, trash, hot ? ColorText : ColorTextDim, 1);
  }
}

void TPresetGrid::PaintTiles(QPainter& painter, float) {
  const int thumbHeight = ThumbHeight();
  // Set once for all tiles; the save and restore inside the loop bring it back unchanged.
  painter.setFont(FontOf(NameFontSize, false));
  for (size_t i = 0; i < fItems.size(); ++i) {
    const QRect& r = fItemRects[i];
    if (r.isEmpty()) continue;
    const bool selected = int(i) == fSelected;
    const bool hovered = int(i) == fHover;
    if (selected) {
      FillRound(painter, r, ColorControl, 3);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(Qc(ColorAccent), 2));
      // A pen of width 2 is centred on its path, so the inset of 1 keeps the frame inside the
      // tile.
      painter.drawRoundedRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2), 3,
                              3);
    } else if (hovered) {
      FillRound(painter, r, ColorPanel, 3);
    }
    const QRectF box(r.left() + 3, r.top() + 3, r.width() - 6, thumbHeight - 4);
    const QImage& thumb = fItems[i].Thumb;
    if (!thumb.isNull() && thumb.width() > 0 && thumb.height() > 0) {
      // The smaller ratio shows the whole picture without distortion: in a box of 94 by 71, a
      // picture of 200 by 100 gets 0.47 and is drawn 94 by 47, centred.
      const qreal scale = std::min(box.width() / thumb.width(), box.height() / thumb.height());
      const QSizeF size(thumb.width() * scale, thumb.height() * scale);
      const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                          size.width(), size.height());
      painter.drawImage(target, thumb);
    } else {
      FillRound(painter, box, ColorControl, 2);
    }
    const QRect name = Box(r.left() + 2, r.top() + thumbHeight + 3, r.left() + r.width() - 2,
                           r.top() + r.height() - 1);
    painter.save();
    // FitWords limits the width of words, not the number of lines, so lines below the name band
    // are cut off here.
    painter.setClipRect(name);
    painter.setPen(Qc(selected || hovered ? ColorText : ColorTextDim));
    painter.drawText(name, int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap),
                     fItems[i].Shown);
    painter.restore();
  }
}
