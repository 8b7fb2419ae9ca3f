/*
 * Paints the metadata as a table of foldable sections and keeps its own height equal to the
 * content, so that a surrounding scroll area can scroll it. SetMetadata copies the rows and resets
 * hover and fitting; the next paint shortens the texts to the current width. Clicks fold a section
 * through fFolded, which goes by section kind and so outlives a change of photo. Height, hit test
 * and painting share SectionHeight, since they must agree on where a section starts.
 */
#include "library/MetadataView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "library/RoundedFill.h"
#include "library/TextFit.h"

namespace {

constexpr float FontSize = 11.5f;
constexpr float NameColumn = 0.42f;  // of the width
constexpr float NameInset = 4;
constexpr float NameGap = 8;
constexpr float TitleLeft = 20;
constexpr float CountRightInset = 4;
constexpr float ValueRightInset = 2;

// The texts are fitted beforehand, so they are drawn as they are.
void DrawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
              quint32 color, Qt::Alignment alignment = Qt::AlignLeading) {
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(color));
  painter.drawText(rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

}  // namespace

TMetadataView::TMetadataView(QWidget* parent) : QWidget(parent) {
  fFolded.fill(true);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setFixedHeight(0);
}

void TMetadataView::SetMetadata(const TPhotoMetadata* metadata) {
  fNoMetadata = false;
  fSections.clear();
  // No real width is negative, so the next paint sees a difference and calls FitAll; until then
  // the new rows have no shown texts.
  fFitWidth = -1;
  fHoverSection = -1;
  // -2 means nothing is hovered, -1 the header, 0 and up a row. Reset because the old indexes may
  // lie beyond the new sections.
  fHoverRow = -2;
  if (metadata)
    for (const auto& section : metadata->Sections()) {
      TSection copy{section->Kind(), section->Title(), {}};
      copy.Rows.reserve(section->Items().size());
      for (const TMetaItem& item : section->Items())
        copy.Rows.push_back({item.Name, item.Value, {}, {}});
      fSections.push_back(std::move(copy));
    }
  UpdateHeight();
}

void TMetadataView::SetNoMetadata() {
  // SetMetadata clears the flag, so it has to run before the flag is set.
  SetMetadata(nullptr);
  fNoMetadata = true;
  UpdateHeight();
}

int TMetadataView::SectionHeight(const TSection& section) const {
  return fFolded[section.Kind] ? HeaderHeight : HeaderHeight + RowHeight * int(section.Rows.size());
}

int TMetadataView::ContentHeight() const {
  if (fNoMetadata) return HeaderHeight;
  int height = 0;
  for (const TSection& section : fSections)
    height += SectionHeight(section) + SectionGap;
  return height;
}

void TMetadataView::UpdateHeight() {
  const int height = ContentHeight();
  // setFixedHeight sets both limits, so both are compared, and the layout is disturbed only when
  // the height changes. The repaint is due either way, as different rows can add up to the same
  // height.
  if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
  update();
}

void TMetadataView::Locate(float y, int& section, int& row) const {
  section = -1;
  row = -2;
  float start = 0;
  for (int i = 0; i < int(fSections.size()); ++i) {
    const int height = SectionHeight(fSections[i]);
    // The lower edge is excluded, so a y in the gap under a section matches none and the initial
    // -1 and -2 stand.
    if (y >= start && y < start + height) {
      section = i;
      // A y 2.5 row heights below the header truncates to row 2, the third. A folded section is no
      // taller than its header, so it can only give -1.
      row = y < start + HeaderHeight ? -1 : int(std::trunc((y - start - HeaderHeight) / RowHeight));
      return;
    }
    start += float(height + SectionGap);
  }
}

void TMetadataView::FitAll() {
  const float w = float(width());
  const float nameWidth = NameColumn * w;
  for (TSection& section : fSections)
    for (TRow& row : section.Rows) {
      // At a width of 300 the name column takes 126: names are fitted to 118 and values to 174.
      row.ShownName = FitTextLine(row.Name, nameWidth - NameGap, FontSize);
      row.ShownValue = FitTextLine(row.Value, w - nameWidth, FontSize);
    }
  fFitWidth = w;
}

void TMetadataView::SetHover(int section, int row) {
  if (section == fHoverSection && row == fHoverRow) return;
  fHoverSection = section;
  fHoverRow = row;
  if (section >= 0 && row >= 0) {
    // The tooltip is built from the whole texts, since the drawn ones may be cut.
    const TRow& shown = fSections[section].Rows[row];
    setToolTip(shown.Name + QStringLiteral(": ") + shown.Value);
  } else {
    setToolTip(QString());
  }
  update();
}

void TMetadataView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  int section, row;
  Locate(float(event->position().y()), section, row);
  if (section < 0 || row != -1) return;
  bool& folded = fFolded[fSections[section].Kind];
  folded = !folded;
  UpdateHeight();
}

void TMetadataView::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press of a quick pair as a double click; treated as a press, it undoes
  // the fold or unfold of the first.
  mousePressEvent(event);
}

void TMetadataView::mouseMoveEvent(QMouseEvent* event) {
  int section, row;
  Locate(float(event->position().y()), section, row);
  SetHover(section, row);
}

void TMetadataView::leaveEvent(QEvent*) {
  fHoverSection = -1;
  fHoverRow = -2;
  setToolTip(QString());
  update();
}

void TMetadataView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  const float w = float(width());
  const QFont font = DefaultFont(FontSize);
  if (fNoMetadata) {
    DrawText(painter, QRectF(0, 0, w, height()), Tr("meta.none"), font, ColorTextDim);
    return;
  }
  if (fSections.empty()) return;
  // Fitting waits for the paint, so several changes of width before it cost one pass, and repaints
  // caused by hovering reuse the texts.
  if (fFitWidth != w) FitAll();
  QFont bold = font;
  bold.setBold(true);
  const float nameWidth = NameColumn * w;
  float t = 0;
  for (int i = 0; i < int(fSections.size()); ++i) {
    const TSection& section = fSections[i];
    const bool folded = fFolded[section.Kind];
    if (i == fHoverSection && fHoverRow == -1)
      FillRounded(painter, QRectF(0, t, w, HeaderHeight), 3, ColorPanel);
    painter.setPen(QPen(QColor::fromRgba(ColorControl), 1));
    painter.drawLine(QPointF(0, t + 0.5), QPointF(w, t + 0.5));
    painter.setPen(QPen(QColor::fromRgba(ColorTextDim), 1));
    // Folded, the points run (5, 9), (10, 14), (5, 19) and the chevron points right; open, they
    // run (3, 11), (8, 16), (13, 11) and it points down.
    const QPointF chevron[3] = {
        folded ? QPointF(5, t + 9) : QPointF(3, t + 11),
        folded ? QPointF(10, t + 14) : QPointF(8, t + 16),
        folded ? QPointF(5, t + 19) : QPointF(13, t + 11),
    };
    painter.drawPolyline(chevron, 3);
    DrawText(painter, QRectF(QPointF(TitleLeft, t), QPointF(w, t + HeaderHeight)), section.Title,
             bold, ColorText);
    DrawText(painter, QRectF(QPointF(0, t), QPointF(w - CountRightInset, t + HeaderHeight)),
             QString::number(section.Rows.size()), font, ColorTextDim, Qt::AlignTrailing);
    if (!folded)
      for (int j = 0; j < int(section.Rows.size()); ++j) {
        const float r = t + HeaderHeight + RowHeight * float(j);
        if (i == fHoverSection && j == fHoverRow)
          FillRounded(painter, QRectF(0, r, w, RowHeight), 2, ColorPanel);
        const TRow& row = section.Rows[j];
        DrawText(painter,
                 QRectF(QPointF(NameInset, r), QPointF(nameWidth - NameGap, r + RowHeight)),
                 row.ShownName, font, ColorTextDim);
        DrawText(painter,
                 QRectF(QPointF(nameWidth, r), QPointF(w - ValueRightInset, r + RowHeight)),
                 row.ShownValue, font, ColorText);
      }
    // Must advance exactly as Locate does, or a click would hit another section than the one drawn
    // there.
    t += float(SectionHeight(section) + SectionGap);
  }
}
