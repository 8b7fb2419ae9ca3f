/*
 * Runs a horizontal strip of photo cells with thumbnails, names and marks. Each file owns one
 * index into a set of parallel arrays, and a hash leads from its path to that index, which is how
 * loaded marks find their cell. The geometry methods turn an index and the scroll offset into
 * rectangles, and the mouse handlers test against the same rectangles. Changes of offset, size or
 * list end in UpdateScrollBar and RequestThumbnails. Edits of marks are only reported through
 * OnMarkEdit; the arrays change when SetMarks is called.
 */
#include "library/Filmstrip.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "library/MarkPicker.h"
#include "photodata/FolderIndex.h"

namespace {

// Smaller moves, in pixels, count as none, so float rounding causes no repaint and no new
// requests.
constexpr float ScrollEpsilon = 0.01f;

}  // namespace

TFilmstrip::TFilmstrip(QWidget* parent, TFilmstripLoaders loaders)
    : QWidget(parent), fLoaderFactory(std::move(loaders)), fPicker(new TMarkPicker) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports moves only while a button is held, and the hover would not work.
  setMouseTracking(true);
  fScrollBar = new QScrollBar(Qt::Horizontal, this);
  fScrollBar->setVisible(false);
  connect(fScrollBar, &QScrollBar::valueChanged, this, &TFilmstrip::BarMoved);
  MakeThumbnailLoader();
  fMarksLoader = fLoaderFactory.Marks();
  fMarksLoader->SetOnResult(
      [this](const QString& path, const TPhotoMarks& marks) { SetMarks(path, marks); });
}

// The loaders go first, because their callbacks hold a bare pointer to this object and write to
// its arrays.
TFilmstrip::~TFilmstrip() {
  ClosePicker();
  fMarksLoader.reset();
  fLoader.reset();
  delete fPicker.data();
}

void TFilmstrip::MakeThumbnailLoader() {
  // Drops the old loader before the factory runs, so that two never exist at once; a plain
  // assignment would build the new one first.
  fLoader.reset();
  fLoader = fLoaderFactory.Thumbnails(fWorkers);
  fLoader->SetOnResult([this](const TThumbnailResult& result) { ThumbnailArrived(result); });
}

// Data

void TFilmstrip::SetFiles(const QStringList& paths) {
  // Replaces the whole list. The picker is closed first, as its callback holds an index into the
  // old one. The selection is cleared without a call of OnChange.
  ClosePicker();
  fLoader->Reset();
  fMarksLoader->Reset();
  fPaths = paths;
  const size_t count = size_t(paths.size());
  fNames.clear();
  for (const QString& path : paths)
    fNames.append(QFileInfo(path).fileName());
  // All the arrays must stay as long as fPaths, since one index serves them all. Marks start as
  // not ready, which keeps the spots and stars from reacting to clicks.
  fStates.assign(count, tfNone);
  fThumbs.assign(count, QImage());
  fThumbBytes = 0;
  fMarks.assign(count, TPhotoMarks::None());
  fMarksReady.assign(count, false);
  fHoverStar = 0;
  RebuildIndex();
  fItemIndex = -1;
  fHover = -1;
  fScrollX = 0;
  UpdateScrollBar();
  update();
  RequestThumbnails();
}

void TFilmstrip::RemoveFile(const QString& path) {
  const int index = IndexOf(path);
  if (index < 0) return;
  ClosePicker();
  // Has to run while the index still means this file, before the arrays close up.
  FreeThumb(index);
  const auto at = [index](auto& array) { array.erase(array.begin() + index); };
  fPaths.removeAt(index);
  fNames.removeAt(index);
  at(fStates);
  at(fThumbs);
  at(fMarks);
  at(fMarksReady);
  // Every file behind the removed one has moved down by one, so the hash is built anew.
  RebuildIndex();
  // Keeps the same photo selected: with 5 selected, removing 3 gives 4, removing 7 leaves 5, and
  // removing 5 leaves nothing selected. OnChange is not called.
  if (fItemIndex == index)
    fItemIndex = -1;
  else if (fItemIndex > index)
    --fItemIndex;
  // Another cell may now lie under the pointer; the next mouse move finds out which.
  fHover = -1;
  fHoverStar = 0;
  fScrollX = std::clamp(fScrollX, 0.0f, MaxScroll());
  UpdateScrollBar();
  update();
  RequestThumbnails();
}

void TFilmstrip::RebuildIndex() {
  fIndexOfPath.clear();
  fIndexOfPath.reserve(fPaths.size());
  // A path given twice maps to its last index.
  for (int i = 0; i < Count(); ++i)
    fIndexOfPath.insert(TFolderIndex::PathKey(fPaths[i]), i);
}

int TFilmstrip::IndexOf(const QString& path) const {
  // Uses the same PathKey as RebuildIndex; a lookup with the bare path could miss the entry.
  return fIndexOfPath.value(TFolderIndex::PathKey(path), -1);
}

// An index of -1 clears the selection. In an empty strip both limits are -1, so any index ends
// there.
void TFilmstrip::SelectIndex(int index, bool scrollIntoView) {
  const int before = fItemIndex;
  fItemIndex = std::clamp(index, -1, Count() - 1);
  // Scrolls only as far as needed to show the cell whole: with a pitch of 150, a width of 600 and
  // offset 0, cell 4 spans 600 to 750, so the offset becomes 150.
  if (scrollIntoView && fItemIndex >= 0) {
    const float left = float(fItemIndex) * float(Pitch());
    if (fScrollX > left)
      SetScrollX(left);
    else if (left + float(Pitch()) > fScrollX + float(width()))
      SetScrollX(left + float(Pitch()) - float(width()));
  }
  update();
  // Called last, when selection and offset are settled, and only if the selection really changed.
  if (fItemIndex != before && OnChange) OnChange();
}

QString TFilmstrip::PathAt(int index) const {
  return index >= 0 && index < Count() ? fPaths[index] : QString();
}

bool TFilmstrip::MarksAt(int index, TPhotoMarks& marks) const {
  // False also means that the marks have not arrived yet, so a caller can tell that from a photo
  // without marks.
  if (index < 0 || index >= Count() || !fMarksReady[size_t(index)]) {
    marks = TPhotoMarks::None();
    return false;
  }
  marks = fMarks[size_t(index)];
  return true;
}

void TFilmstrip::SetMarks(const QString& path, const TPhotoMarks& marks) {
  const int index = IndexOf(path);
  // A result can arrive for a file that has left the list since; it is dropped.
  if (index < 0) return;
  fMarks[size_t(index)] = marks;
  fMarksReady[size_t(index)] = true;
  update();
}

// Geometry

int TFilmstrip::BoxWidth() const {
  // The default rounding mode sends halves to the even neighbour: 97.5 -> 98, 100.5 -> 100.
  return int(std::nearbyint(1.5 * fThumbSize));
}

// In widget coordinates, 4 pixels narrower than the pitch, which leaves the gap between cells. At
// pitch 150 and offset 100, cell 2 runs from 200 to 346.
QRectF TFilmstrip::CellRect(int index) const {
  const float left = float(index) * float(Pitch()) - fScrollX;
  return QRectF(QPointF(left, 0), QPointF(left + float(Pitch()) - 4, CellHeight()));
}

QRectF TFilmstrip::BoxRect(int index) const {
  const QRectF cell = CellRect(index);
  return QRectF(QPointF(cell.left() + 6, 6), QPointF(cell.right() - 6, 6 + fThumbSize));
}

QRectF TFilmstrip::ColorSpotRect(int index) const {
  const QRectF box = BoxRect(index);
  return QRectF(box.left() + 4, box.top() + 4, SpotSize, SpotSize);
}

QRectF TFilmstrip::StatusSpotRect(int index) const {
  const QRectF box = BoxRect(index);
  return QRectF(box.right() - 24, box.top() + 4, SpotSize, SpotSize);
}

QRectF TFilmstrip::LabelRect(int index) const {
  const QRectF cell = CellRect(index);
  const float bottom = 6 + fThumbSize;
  return QRectF(QPointF(cell.left() + 3, bottom + 4), QPointF(cell.right() - 3, bottom + 20));
}

QRectF TFilmstrip::StarRowRect(int index) const {
  const QRectF cell = CellRect(index);
  return QRectF(cell.center().x() - StarRowWidth / 2, 6 + fThumbSize + 20, StarRowWidth,
                StarRowHeight);
}

QPointF TFilmstrip::StarCentre(int index, int star) const {
  const QRectF row = StarRowRect(index);
  // Stars count from 1, so star 1 sits 7 pixels into the row.
  return QPointF(row.left() + StarPitch * float(star - 1) + 7, row.center().y());
}

int TFilmstrip::CellAt(QPointF point) const {
  if (point.y() > CellHeight()) return -1;
  // floor, not a cast, so that a point left of the first cell gives -1 instead of 0. The gap after
  // a cell belongs to that cell.
  const double cell = std::floor((point.x() + fScrollX) / Pitch());
  return cell >= 0 && cell < Count() ? int(cell) : -1;
}

int TFilmstrip::StarAt(int index, float x) const {
  const double star = std::trunc((x - StarRowRect(index).left()) / StarPitch) + 1;
  // The right edge of the row could compute to a sixth star; the clamp keeps it at 5.
  return int(std::clamp(star, 1.0, 5.0));
}

// Both ends are inclusive and take in cells that are partly visible: pitch 150, offset 100 and
// width 600 give 0 to 4. An empty strip gives 0 and -1, so a loop from first to last does nothing.
void TFilmstrip::VisibleRange(int& first, int& last) const {
  first = std::max(0, int(std::floor(fScrollX / float(Pitch()))));
  last = std::min(Count() - 1, int(std::floor((fScrollX + float(width())) / float(Pitch()))));
}

// Scrolling

float TFilmstrip::MaxScroll() const {
  return std::max(0.0f, float(Count()) * float(Pitch()) - float(width()));
}

void TFilmstrip::SetScrollX(float value) {
  value = std::clamp(value, 0.0f, MaxScroll());
  if (std::abs(value - fScrollX) <= ScrollEpsilon) return;
  // The picker is anchored to a spot that is about to move.
  ClosePicker();
  fScrollX = value;
  UpdateScrollBar();
  update();
  RequestThumbnails();
}

void TFilmstrip::SetThumbSize(int size) {
  size = std::clamp(size, MinThumbSize, MaxThumbSize);
  if (size == fThumbSize) return;
  const float half = float(width()) / 2;
  // Remembers the middle of the view in cells, to keep the same photo there. Pitch() follows the
  // thumbnail size, so this must come before the change. With width 600 and offset 300, pitch 150
  // gives cell 4; at pitch 300 the offset becomes 4 * 300 - 300 = 900.
  const float at = (fScrollX + half) / float(Pitch());
  fThumbSize = size;
  fScrollX = std::clamp(at * float(Pitch()) - half, 0.0f, MaxScroll());
  UpdateScrollBar();
  update();
  RequestThumbnails();
}

// Qt's bar counts in whole pixels from 0 to the maximum scroll; the offset itself stays a float.
void TFilmstrip::UpdateScrollBar() {
  // Setting range and value makes the bar emit valueChanged; without the flag BarMoved would feed
  // the rounded value back and lose the fraction of the offset.
  fIgnoreBar = true;
  const int maxScroll = int(std::ceil(MaxScroll()));
  fScrollBar->setVisible(maxScroll > 0);
  if (maxScroll > 0) {
    fScrollBar->setRange(0, maxScroll);
    fScrollBar->setPageStep(std::max(1, width()));
    fScrollBar->setSingleStep(Pitch());
    fScrollBar->setValue(int(std::lround(fScrollX)));
  }
  fIgnoreBar = false;
}

void TFilmstrip::BarMoved(int value) {
  if (!fIgnoreBar) SetScrollX(float(value));
}

void TFilmstrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fScrollBar->setGeometry(0, height() - ScrollBarHeight, width(), ScrollBarHeight);
  ClosePicker();
  // Not done through SetScrollX, which returns early when the offset stays the same, while a wider
  // strip still needs a new bar range and more thumbnails.
  fScrollX = std::clamp(fScrollX, 0.0f, MaxScroll());
  UpdateScrollBar();
  RequestThumbnails();
}

// Input

void TFilmstrip::ClosePicker() {
  if (fPicker) fPicker->Close();
}

void TFilmstrip::OpenPicker(int index, bool status) {
  QWidget* form = window();
  // Without loaded marks there is no current value to show. A strip that is itself the window has
  // no form around it to hold the picker.
  if (!fPicker || form == this || index < 0 || index >= Count() || !fMarksReady[size_t(index)])
    return;
  const QRectF spot = status ? StatusSpotRect(index) : ColorSpotRect(index);
  // The picker is opened on the window, so the spot is converted to the window's coordinates.
  const QRectF anchor(mapTo(form, spot.topLeft()), mapTo(form, spot.bottomRight()));
  const TPhotoMarks& marks = fMarks[size_t(index)];
  const QPointer<TFilmstrip> self(this);
  fPicker->Open(form, status ? pkStatus : pkColor, anchor,
                status ? int(marks.Status) : int(marks.Color), [self, index, status](int value) {
                  // The choice comes later, when the strip may be gone or shorter, so both are
                  // checked again. SetFiles and RemoveFile close the picker, so an open one still
                  // means the same photo.
                  if (!self || index >= self->Count() || !self->OnMarkEdit) return;
                  self->OnMarkEdit(index, status ? mfStatus : mfColor, value);
                });
}

void TFilmstrip::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  const QPointF point = event->position();
  const int cell = CellAt(point);
  if (cell < 0) return;
  if (event->button() == Qt::RightButton) {
    // Selects first, so that the menu opens for the selected photo.
    SelectIndex(cell, true);
    if (OnContextMenu) OnContextMenu(cell, mapTo(window(), point));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Clicks on a spot or star leave the selection alone. Until the marks are ready these areas act
  // like the rest of the cell and select it.
  if (fMarksReady[size_t(cell)]) {
    if (ColorSpotRect(cell).contains(point)) return OpenPicker(cell, false);
    if (StatusSpotRect(cell).contains(point)) return OpenPicker(cell, true);
    if (StarRowRect(cell).contains(point)) {
      const int star = StarAt(cell, float(point.x()));
      // A click on the current rating clears it: at 3, star 3 sends 0 and star 4 sends 4.
      if (OnMarkEdit) OnMarkEdit(cell, mfRating, star == fMarks[size_t(cell)].Rating ? 0 : star);
      return;
    }
  }
  SelectIndex(cell, true);
}

void TFilmstrip::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends the second press of a quick pair as a double click only, so without this every other
  // fast click on a star would be lost.
  mousePressEvent(event);
}

void TFilmstrip::mouseMoveEvent(QMouseEvent* event) {
  const QPointF point = event->position();
  const int cell = CellAt(point);
  int star = 0;
  bool hot = false;
  if (cell >= 0 && fMarksReady[size_t(cell)]) {
    if (StarRowRect(cell).contains(point)) {
      star = StarAt(cell, float(point.x()));
      hot = true;
    } else {
      hot = ColorSpotRect(cell).contains(point) || StatusSpotRect(cell).contains(point);
    }
  }
  if (hot)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  // Moves arrive often, so the strip is repainted only when the cell or star under the pointer
  // changes.
  if (cell == fHover && star == fHoverStar) return;
  fHover = cell;
  fHoverStar = star;
  update();
}

void TFilmstrip::leaveEvent(QEvent*) {
  unsetCursor();
  if (fHover < 0 && fHoverStar == 0) return;
  fHover = -1;
  fHoverStar = 0;
  update();
}

void TFilmstrip::wheelEvent(QWheelEvent* event) {
  // Accepted even when nothing moves, so the wheel does not scroll a parent as well.
  event->accept();
  const int notches = fNotches.Add(event);
  // With the picker open the wheel only closes it.
  if (fPicker && fPicker->IsOpen()) return ClosePicker();
  // Only the direction counts: 1 or 3 notches both move two cells, and positive ones move towards
  // the start.
  if (notches != 0) SetScrollX(fScrollX - float(notches > 0 ? 2 : -2) * float(Pitch()));
}

void TFilmstrip::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      ClosePicker();
      break;
    case Qt::Key_Home:
      SelectIndex(0, true);
      break;
    case Qt::Key_End:
      SelectIndex(Count() - 1, true);
      break;
    case Qt::Key_Left:
      SelectIndex(fItemIndex < 0 ? 0 : fItemIndex - 1, true);
      break;
    case Qt::Key_Right:
      SelectIndex(fItemIndex < 0 ? 0 : fItemIndex + 1, true);
      break;
    default:
      // Other keys go to the base class, which leaves them unaccepted, so they can reach the
      // parent.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}
