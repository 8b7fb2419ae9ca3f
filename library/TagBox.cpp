/*
 * Edits a list of tags with three child widgets: chips with removing crosses, a line edit and a
 * list of suggestions. TTagBox holds the tags; the chips keep a copy and report back through
 * OnRemove, as the suggestions do through OnPick. Edits by the user that alter the tags end in
 * Changed, which updates the chips, layout and suggestions before it fires OnChange, whereas
 * SetTags replaces the tags silently. Keys and focus changes of the line edit come in through the
 * event filter. Relayout stacks the parts and fixes the box's height to them.
 */
#include "library/TagBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/ControlOpacity.h"
#include "core/TextDraw.h"
#include "core/TextFold.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "library/RoundedFill.h"
#include "library/TextFit.h"
#include "photodata/PhotoMarks.h"

namespace {

constexpr float FontSize = 11.5f;

constexpr float ChipHeight = 22;
// The chip height of 22 plus a gap of 4 between rows.
constexpr float ChipRowPitch = 26;
constexpr float ChipGap = 4;
constexpr float ChipTextPadding = 28;  // text inset 8 plus the cross
constexpr float ChipTextInset = 8;
constexpr float CrossWidth = 17;
constexpr float CrossRightInset = 2;
constexpr float CrossArm = 3;
constexpr float CrossStroke = 1.3f;

constexpr float RowHeight = 22;
constexpr float TextLeft = 9;
constexpr float TextRightInset = 5;

constexpr int EditHeight = 26;
constexpr int EditTop = 6;  // below the chips
constexpr int SuggestionsTop = 2;

// Keys the box acts on whatever the text (Backspace only edits or removes a tag, as usual).
bool IsBoxKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
         key == Qt::Key_Up || key == Qt::Key_Down;
}

// The same comparison serves adding, removing and suggesting, so they agree on what counts as the
// same tag.
bool HasTag(const QStringList& tags, const QString& tag) {
  return std::any_of(tags.begin(), tags.end(),
                     [&](const QString& t) { return SameTextAscii(t, tag); });
}

}  // namespace

// ---- TTagChips ----

TTagChips::TTagChips(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Without tracking, moves would arrive only while a button is held, and the crosses could not
  // react to hovering.
  setMouseTracking(true);
}

// The chip boxes stay those of the old tags until the next Arrange, so TTagBox follows this call
// with Relayout.
void TTagChips::SetTags(const QStringList& tags) {
  fTags = tags;
  fHoverCross = -1;
  // SetHoverCross would not reset the cursor later, since the index is already -1 by then.
  unsetCursor();
}

// Lays the chips out from left to right in rows and returns the height they take, 0 without tags.
// At width 200, chips of 90, 90 and 60 start at x = 0, 94 and, since 188 + 60 passes 200, at 0 in
// a second row; the height is then 26 + 22 = 48.
float TTagChips::Arrange(float width) {
  fChips.clear();
  float x = 0, y = 0;
  for (const QString& tag : fTags) {
    const float chipWidth = std::min(width, LayoutTextWidth(tag, FontSize) + ChipTextPadding);
    // The test for x > 0 keeps a chip as wide as the whole box from leaving an empty row above it.
    if (x > 0 && x + chipWidth > width) {
      x = 0;
      y += ChipRowPitch;
    }
    const float right = x + chipWidth;
    const QRectF cross(QPointF(right - CrossWidth - CrossRightInset, y),
                       QPointF(right - CrossRightInset, y + ChipHeight));
    // Inset and cross take 8 + 17 + 2 = 27 of the 28 added to the text width, so a chip that is
    // not capped leaves its text one pixel to spare.
    const float textWidth = float(cross.left()) - x - ChipTextInset;
    fChips.push_back({tag, QRectF(QPointF(x, y), QPointF(right, y + ChipHeight)), cross,
                      FitTextLine(tag, std::max(textWidth, 1.0f), FontSize)});
    x = right + ChipGap;
  }
  // Fewer chips may be left than before, and the index must not point past them.
  if (fHoverCross >= int(fChips.size())) fHoverCross = -1;
  return fChips.empty() ? 0 : y + ChipHeight;
}

int TTagChips::CrossAt(QPointF pos) const {
  for (int i = 0; i < int(fChips.size()); ++i)
    if (fChips[i].Cross.contains(pos)) return i;
  return -1;
}

void TTagChips::SetHoverCross(int index) {
  if (index == fHoverCross) return;
  fHoverCross = index;
  setCursor(index >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void TTagChips::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int index = CrossAt(event->position());
  if (index < 0 || !OnRemove) return;
  const QString tag = fChips[index].Tag;  // the handler rearranges the chips
  OnRemove(tag);
}

void TTagChips::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TTagChips::mouseMoveEvent(QMouseEvent* event) {
  SetHoverCross(CrossAt(event->position()));
}

void TTagChips::leaveEvent(QEvent*) {
  SetHoverCross(-1);
}

void TTagChips::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  for (int i = 0; i < int(fChips.size()); ++i) {
    const TChipBox& chip = fChips[i];
    FillRounded(painter, chip.Box, ChipHeight / 2, ColorControl);
    const QRectF textRect(QPointF(chip.Box.left() + ChipTextInset, chip.Box.top()),
                          QPointF(chip.Cross.left(), chip.Box.bottom()));
    DrawTextLine(painter, textRect, chip.Shown, FontSize, ColorText);
    const QPointF c = chip.Cross.center();
    painter.setPen(
        QPen(QColor::fromRgba(i == fHoverCross ? ColorText : ColorTextDim), CrossStroke));
    painter.drawLine(c + QPointF(-CrossArm, -CrossArm), c + QPointF(CrossArm, CrossArm));
    painter.drawLine(c + QPointF(-CrossArm, CrossArm), c + QPointF(CrossArm, -CrossArm));
  }
}

// ---- TTagSuggestions ----

TTagSuggestions::TTagSuggestions(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
}

void TTagSuggestions::SetItems(const QStringList& items) {
  fItems = items;
  fSelected = -1;
  fHover = -1;
  update();
}

float TTagSuggestions::RowsHeight() const {
  // One pixel above and one below the rows for the frame, so three rows take 68.
  return float(fItems.size()) * RowHeight + 2;
}

void TTagSuggestions::MoveSelection(int delta) {
  if (fItems.isEmpty()) return;
  // The first move selects the top row in either direction; later moves stop at the ends and do
  // not wrap round.
  fSelected = fSelected < 0 ? 0 : std::clamp(fSelected + delta, 0, int(fItems.size()) - 1);
  update();
}

QString TTagSuggestions::Selected() const {
  // The null string for no selection makes EditKey fall back to the typed text.
  return fSelected >= 0 && fSelected < fItems.size() ? fItems[fSelected] : QString();
}

int TTagSuggestions::RowAt(QPointF pos) const {
  // The frame's top line belongs to no row. With three rows, y = 23 gives row 1, and y = 67 on the
  // bottom line gives 3, which is past the last row.
  if (pos.x() < 0 || pos.x() >= width() || pos.y() < 1) return -1;
  const int row = int(std::trunc((pos.y() - 1) / RowHeight));
  return row < fItems.size() ? row : -1;
}

void TTagSuggestions::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int row = RowAt(event->position());
  if (row < 0 || !OnPick) return;
  const QString tag = fItems[row];  // the handler gives the list new rows
  OnPick(tag);
}

void TTagSuggestions::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
}

void TTagSuggestions::mouseMoveEvent(QMouseEvent* event) {
  const int row = RowAt(event->position());
  if (row == fHover) return;
  fHover = row;
  update();
}

void TTagSuggestions::leaveEvent(QEvent*) {
  if (fHover < 0) return;
  fHover = -1;
  update();
}

void TTagSuggestions::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(AbsoluteOpacity(this));
  const QRectF whole(0, 0, width(), height());
  FillRounded(painter, whole, 3, ColorPanel);
  for (int i = 0; i < fItems.size(); ++i) {
    const float top = RowHeight * float(i) + 1;
    if (i == fSelected || i == fHover)
      FillRounded(painter, QRectF(QPointF(1, top), QPointF(width() - 1, top + RowHeight)), 2,
                  ColorControl);
    DrawTextLine(painter,
                 QRectF(QPointF(TextLeft, top), QPointF(width() - TextRightInset, top + RowHeight)),
                 fItems[i], FontSize, ColorText);
  }
  painter.setPen(QPen(QColor::fromRgba(ColorControl), 1));
  painter.setBrush(Qt::NoBrush);
  // Drawn last, so the row fills cannot cover the frame.
  painter.drawRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

// ---- TTagBox ----

TTagBox::TTagBox(QWidget* parent) : QWidget(parent) {
  resize(width(), EditHeight);
  fChips = new TTagChips(this);
  fChips->hide();
  fChips->OnRemove = [this](const QString& tag) { RemoveTag(tag); };
  fEdit = new QLineEdit(this);
  fEdit->setMaxLength(MaxTextLength);
  fEdit->installEventFilter(this);
  // textEdited fires for the user's edits only, so the clear and setText calls in this class do
  // not come back into TextEdited.
  connect(fEdit, &QLineEdit::textEdited, this, [this] { TextEdited(); });
  fSuggestions = new TTagSuggestions(this);
  // A press on the list would hand the focus to the nearest focusable ancestor (a scroll area),
  // which ends the typing and drops the list before the press picks a row: the list passes the
  // focus to the edit box instead, which has it already.
  fSuggestions->setFocusPolicy(Qt::ClickFocus);
  fSuggestions->setFocusProxy(fEdit);
  fSuggestions->hide();
  fSuggestions->OnPick = [this](const QString& tag) { Pick(tag); };
  Relayout();
}

void TTagBox::SetPlaceholder(const QString& text) {
  fEdit->setPlaceholderText(text);
}

QString TTagBox::Placeholder() const {
  return fEdit->placeholderText();
}

bool TTagBox::Active() const {
  // The state is kept only in the line edit, so a disabled ancestor also makes the box read as
  // inactive.
  return fEdit->isEnabled();
}

void TTagBox::SetActive(bool active) {
  fEdit->setEnabled(active);
  // The crosses must not remove tags while the box is inactive, so the mouse passes through the
  // chips.
  fChips->setAttribute(Qt::WA_TransparentForMouseEvents, !active);
  if (!active) DropSuggestions();
}

void TTagBox::SetTags(const QStringList& tags) {
  fTags = tags;
  fChips->SetTags(fTags);
  fEdit->clear();
  fSuggestions->SetItems({});
  // Hidden before Relayout, which would otherwise still count the list in the height.
  fSuggestions->hide();
  Relayout();
}

void TTagBox::SetKnownTags(const QStringList& tags) {
  fKnown = tags;
  // Without the focus no list is shown, and FocusIn builds it from the new tags.
  if (fEdit->hasFocus()) RefreshSuggestions();
}

// Splits the text at commas and semicolons and adds each part that is not empty after NormalizeTag
// and not in the list yet. Parts just added count as well, so a tag repeated in the text is added
// once.
void TTagBox::AddTags(const QString& text) {
  QString parts = text;
  parts.replace(u';', u',');
  bool added = false;
  for (const QString& part : parts.split(u',')) {
    const QString tag = NormalizeTag(part);
    if (tag.isEmpty() || HasTag(fTags, tag)) continue;
    QString spelling = tag;
    for (const QString& known : fKnown)
      if (SameTextAscii(known, tag)) spelling = known;
    fTags.append(spelling);
    added = true;
  }
  // One change for the whole text, and none when nothing was new.
  if (added) Changed();
}

void TTagBox::RemoveTag(const QString& tag) {
  fTags.removeIf([&](const QString& t) { return SameTextAscii(t, tag); });
  Changed();
}

void TTagBox::Changed() {
  // Relayout arranges the chips' own copy of the tags, so the copy must be renewed first.
  fChips->SetTags(fTags);
  Relayout();
  RefreshSuggestions();
  // Last, so that the handler meets the box in its finished state and may set new tags.
  if (OnChange) OnChange();
}

void TTagBox::TextEdited() {
  const QString text = fEdit->text();
  // Cutting at the last separator adds every finished tag of a pasted text at once and leaves
  // the unfinished rest for typing.
  const qsizetype cut = std::max(text.lastIndexOf(u','), text.lastIndexOf(u';'));
  if (cut >= 0) {
    // The rest is put in before AddTags, whose refresh filters the suggestions by the edit text.
    // "sea, sky; wa" is cut at 8: " wa" stays for typing and "sea, sky" is added.
    fEdit->setText(text.mid(cut + 1));
    fEdit->end(false);
    AddTags(text.left(cut));
  }
  // AddTags refreshes only when it added something, so the list is brought up to date here for the
  // other cases.
  RefreshSuggestions();
}

// Returns whether the key was used up; the event filter then keeps it from the line edit.
bool TTagBox::EditKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // A selected suggestion goes before the typed text. Both are read before the clear and the
      // refresh that empty them.
      const QString selected = fSuggestions->Selected();
      const QString text = selected.isEmpty() ? fEdit->text() : selected;
      fEdit->clear();
      AddTags(text);
      RefreshSuggestions();
      return true;
    }
    case Qt::Key_Escape:
      fEdit->clear();
      DropSuggestions();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      fSuggestions->MoveSelection(key == Qt::Key_Up ? -1 : 1);
      return true;
    case Qt::Key_Backspace:
      // Backspace takes the last tag only when there is no text; otherwise the line edit deletes a
      // character as usual.
      if (!fEdit->text().isEmpty() || fTags.isEmpty()) return false;
      fTags.removeLast();
      Changed();
      return true;
    default:
      return false;
  }
}

void TTagBox::EditLeft() {
  const QString text = fEdit->text();
  // Taken out before AddTags, so that OnChange finds the edit box already empty.
  fEdit->clear();
  if (!NormalizeTag(text).isEmpty()) AddTags(text);
  DropSuggestions();
}

void TTagBox::Pick(const QString& tag) {
  // The typed beginning has done its work; left in, it would go on filtering the list.
  fEdit->clear();
  AddTags(tag);
  RefreshSuggestions();
}

void TTagBox::DropSuggestions() {
  fSuggestions->SetItems({});
  fSuggestions->hide();
  Relayout();
}

// Rebuilds the list from the known tags that are not in the box yet, those starting with the typed
// text first, then those merely containing it. For "la", "lake" comes before "atlas" whatever
// their order in the known tags.
void TTagBox::RefreshSuggestions() {
  if (!fEdit->hasFocus()) {
    DropSuggestions();
    return;
  }
  const QString typed = NormalizeTag(fEdit->text());
  const QString typedLower = AsciiLower(typed);
  QStringList prefix, contained;
  for (const QString& known : fKnown) {
    if (HasTag(fTags, known)) continue;
    const QString knownLower = AsciiLower(known);
    // With nothing typed every tag passes this test, so the list offers the first known tags in
    // their own order.
    if (knownLower.startsWith(typedLower))
      prefix.append(known);
    else if (knownLower.contains(typedLower))
      contained.append(known);
  }
  QStringList items = (prefix + contained).mid(0, MaxSuggestions);
  // A single suggestion equal to the typed text has nothing left to complete.
  if (items.size() == 1 && SameTextAscii(items.first(), typed)) items.clear();
  fSuggestions->SetItems(items);
  // Set before Relayout, which reserves room for the list only when it is visible.
  fSuggestions->setVisible(!items.isEmpty());
  Relayout();
}

// Stacks chips, edit box and suggestions from the top. One row of chips gives 22 + 6 + 26 = 54;
// three suggestions make it 54 + 2 + 68 = 124.
void TTagBox::Relayout() {
  const int w = width();
  const float chipsHeight = fChips->Arrange(float(w));
  const bool hasTags = !fTags.isEmpty();
  if (hasTags) fChips->setGeometry(0, 0, w, int(std::ceil(chipsHeight)));
  fChips->setVisible(hasTags);
  const int editTop = hasTags ? int(std::ceil(chipsHeight)) + EditTop : 0;
  fEdit->setGeometry(0, editTop, w, EditHeight);
  int bottom = editTop + EditHeight;
  // Asks whether the list would show once the box does, so the height is also right while the box
  // or its window is hidden.
  if (fSuggestions->isVisibleTo(this)) {
    const int top = bottom + SuggestionsTop;
    const int rows = int(std::ceil(fSuggestions->RowsHeight()));
    fSuggestions->setGeometry(0, top, w, rows);
    bottom = top + rows;
  }
  // Setting the height can bring a resize event and with it another Relayout; that one finds the
  // same height and stops here.
  if (minimumHeight() != bottom || maximumHeight() != bottom) setFixedHeight(bottom);
  // The chips may have changed while their geometry stayed the same, so Qt alone would not repaint
  // them.
  fChips->update();
}

void TTagBox::resizeEvent(QResizeEvent*) {
  // A new width can wrap the chips differently and so change the height.
  Relayout();
}

bool TTagBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched != fEdit) return false;
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // The box's own keys reach it even where a window binds them to a shortcut.
      if (IsBoxKey(static_cast<QKeyEvent*>(event)->key())) event->accept();
      return false;
    case QEvent::KeyPress:
      return EditKey(static_cast<QKeyEvent*>(event)->key());
    case QEvent::FocusIn:
      // Opens the list on entry, before a key is pressed.
      RefreshSuggestions();
      return false;
    case QEvent::FocusOut:
      // A menu of the edit box itself or a switch to another window takes the focus only for a
      // while: the typing goes on when it comes back.
      switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::PopupFocusReason:
        case Qt::ActiveWindowFocusReason:
          break;
        default:
          // Leaving the box in other ways finishes the typing: the text left in it becomes a tag.
          EditLeft();
      }
      return false;
    default:
      return false;
  }
}
