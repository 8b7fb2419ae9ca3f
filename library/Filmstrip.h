#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/WheelNotches.h"
#include "library/FilmstripLoaders.h"
#include "library/MarkPicker.h"
#include "photodata/PhotoMarks.h"

class QScrollBar;

// Thumbnail state of one cell. A cell in tfNone is asked for whenever it is near the view; a
// failed one only again after SetFiles or RefreshThumbnail.
enum TThumbState { tfNone, tfReady, tfFailed };

// The mark an OnMarkEdit event changes.
enum TMarkField { mfRating, mfColor, mfStatus };

// The horizontal strip of photo cells below the central view: thumbnail, file name, colour mark,
// review status and star rating of each photo of a folder, in the order given. A click or a key
// selects a photo; the spots and the star row change its marks in place, by asking the owner
// (OnMarkEdit), who saves them and hands them back (SetMarks): the strip never changes its own
// marks. It feeds itself through two background loaders (thumbnails and marks) asked for the cells
// around the view, and keeps the stored thumbnails within a byte budget by freeing those farthest
// from the view. Main thread only.
class TFilmstrip : public QWidget {
  Q_OBJECT

 public:
  using TMarkEvent = std::function<void(int index, TMarkField field, int value)>;
  // The point is in the window's coordinates.
  using TContextEvent = std::function<void(int index, QPointF at)>;

  static constexpr int MinThumbSize = 64;
  static constexpr int MaxThumbSize = 160;
  static constexpr int DefaultWorkers = 3;
  static constexpr std::int64_t DefaultMemoryBudget = 256 << 20;
  static constexpr int ScrollBarHeight = 12;
  // The marks of a cell: two spots and a row of five stars.
  static constexpr float SpotSize = 20;
  static constexpr float StarPitch = 14;
  static constexpr float StarRowWidth = 70;
  static constexpr float StarRowHeight = 16;

  explicit TFilmstrip(QWidget* parent = nullptr,
                      TFilmstripLoaders loaders = TFilmstripLoaders::Real());
  // Closes the picker and frees both loaders first, so nothing is delivered afterwards.
  ~TFilmstrip() override;

  // A new strip: loaders reset, thumbnails and marks dropped, nothing selected, scroll 0. Fires
  // nothing (the caller selects afterwards).
  void SetFiles(const QStringList& paths);
  // Drops the photo's cell when it is there; a selection after it moves down by one, the removed
  // one becomes none. Fires nothing.
  void RemoveFile(const QString& path);
  // Clamped to -1..Count - 1; fires OnChange only when the index changed.
  void SelectIndex(int index, bool scrollIntoView);
  QString PathAt(int index) const;
  // False with empty marks for an index outside the strip or whose marks are not loaded yet.
  bool MarksAt(int index, TPhotoMarks& marks) const;
  // Shows the photo's marks (saved by the owner); ignored for a path not in the strip.
  void SetMarks(const QString& path, const TPhotoMarks& marks);
  // The thumbnail workers and the byte budget; a new worker count makes a new loader.
  void SetLoading(int workers, std::int64_t memoryBytes);
  // The photo's thumbnail is made again (its developed picture or edits changed); the old one
  // stays shown until the new one arrives.
  void RefreshThumbnail(const QString& path);
  // A copy of the stored thumbnail turned upright, packed B, G, R, 255 rows; empty with 0 x 0
  // when the path is not in the strip or has no thumbnail.
  QByteArray ThumbnailBgra(const QString& path, int& width, int& height) const;

  int Count() const { return int(fPaths.size()); }
  int ItemIndex() const { return fItemIndex; }
  int ThumbSize() const { return fThumbSize; }
  // Clamped to 64..160; keeps the point of the strip under the control's centre there.
  void SetThumbSize(int size);
  float PreferredHeight() const { return float(CellHeight() + 14); }
  float ScrollX() const { return fScrollX; }
  // Clamped to 0..MaxScroll; an effective change closes the picker and asks for thumbnails.
  void SetScrollX(float value);
  float MaxScroll() const;

  // Geometry in the control's coordinates, from the thumbnail size S.
  int BoxWidth() const;  // round(1.5 S), halves to even
  int Pitch() const { return BoxWidth() + 16; }
  int CellHeight() const { return fThumbSize + 48; }
  QRectF CellRect(int index) const;
  QRectF BoxRect(int index) const;
  QRectF ColorSpotRect(int index) const;
  QRectF StatusSpotRect(int index) const;
  QRectF LabelRect(int index) const;
  QRectF StarRowRect(int index) const;
  QPointF StarCentre(int index, int star) const;
  // The cell under a point, -1 below the cells or outside them (the gap counts to the left cell).
  int CellAt(QPointF point) const;
  // The star (1..5) under an x of a cell's star row.
  int StarAt(int index, float x) const;
  // First and last visible cell; last < first when there are none.
  void VisibleRange(int& first, int& last) const;

  TThumbState ThumbStateAt(int index) const { return fStates[size_t(index)]; }
  std::int64_t ThumbBytes() const { return fThumbBytes; }
  std::int64_t MemoryBudget() const { return fMemoryBudget; }
  int Workers() const { return fWorkers; }
  int Hover() const { return fHover; }
  int HoverStar() const { return fHoverStar; }
  TMarkPicker* Picker() const { return fPicker; }
  QScrollBar* ScrollBar() const { return fScrollBar; }

  std::function<void()> OnChange;
  TMarkEvent OnMarkEdit;
  TContextEvent OnContextMenu;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ClosePicker();
  void OpenPicker(int index, bool status);
  void UpdateScrollBar();
  void BarMoved(int value);
  void RebuildIndex();
  int IndexOf(const QString& path) const;
  void FreeThumb(int index);
  void RequestThumbnails();
  void DropFarThumbnails();
  void ThumbnailArrived(const TThumbnailResult& result);
  void MakeThumbnailLoader();
  void PaintCell(QPainter& painter, int index) const;
  void PaintThumb(QPainter& painter, int index) const;
  void PaintMarks(QPainter& painter, int index) const;

  TFilmstripLoaders fLoaderFactory;
  QStringList fPaths;
  QStringList fNames;
  std::vector<TThumbState> fStates;
  std::vector<QImage> fThumbs;
  std::vector<TPhotoMarks> fMarks;
  std::vector<bool> fMarksReady;
  QHash<QString, int> fIndexOfPath;
  std::unique_ptr<IFilmstripThumbnails> fLoader;
  std::unique_ptr<IFilmstripMarks> fMarksLoader;
  int fWorkers = DefaultWorkers;
  std::int64_t fMemoryBudget = DefaultMemoryBudget;
  QScrollBar* fScrollBar = nullptr;
  bool fIgnoreBar = false;
  int fItemIndex = -1;
  int fHover = -1;
  int fHoverStar = 0;
  int fThumbSize = 96;
  float fScrollX = 0;
  std::int64_t fThumbBytes = 0;
  // Parented to the window only while open; the window would delete it with itself then.
  QPointer<TMarkPicker> fPicker;
  TWheelNotches fNotches;
};
