#pragma once

#include <QImage>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/ClockTimer.h"
#include "photodata/Metadata.h"
#include "photodata/PhotoMarks.h"

class QComboBox;
class QPlainTextEdit;
class QVBoxLayout;
class THistogramView;
class TLineLabel;
class TMarkDots;
class TMetadataView;
class TStarRating;
class TTagBox;

// The value of the first row of that name (letter case counts) in the section of that kind; empty
// when either is missing.
QString RowValue(const TPhotoMetadata& metadata, TMetaKind kind, const QString& name);
// Focal length, f-number, ISO, exposure time and white balance (the maker note's first), those
// present, joined by "   ·   ".
QString ShotSummary(const TPhotoMetadata& metadata);

// The right-hand panel of the Library module: the photo's file name, the histogram of its preview,
// the shot summary, the metadata table and the editors of its marks (rating, colour, status, tags,
// notes). It neither reads nor writes sidecars: the owner gives it what to show and reads
// CurrentMarks when OnMarksChanged fires. Notes are reported 800 ms after the last keystroke, or
// earlier when the memo is left or the owner flushes. Main thread only.
class TLibraryInfo : public QScrollArea {
  Q_OBJECT

 public:
  static constexpr int NotesDelayMs = 800;

  explicit TLibraryInfo(QWidget* parent = nullptr);

  // Shows the name and the histogram of the picture (a null image for none); the same name with
  // the same picture again does nothing.
  void ShowPhoto(const QString& fileName, const QImage& picture);
  // nullptr clears the summary and the table.
  void ShowMetadata(const TPhotoMetadata* metadata);
  // Fills the editors and enables or disables them; a notes change not yet reported is dropped.
  // Fires nothing.
  void ShowMarks(const TPhotoMarks& marks, bool enabled);
  // The marks as the editors show them, normalised.
  TPhotoMarks CurrentMarks() const;
  void SetTagSuggestions(const QStringList& tags);
  // Reports a pending notes change now.
  void FlushPending();
  // Shows the texts of the current language; fires nothing.
  void ApplyLanguage();

  // The user changed a mark.
  std::function<void()> OnMarksChanged;

  TLineLabel* NameLabel() const { return fName; }
  THistogramView* Histogram() const { return fHistogram; }
  TLineLabel* ShotLabel() const { return fShot; }
  TMetadataView* Metadata() const { return fMeta; }
  TStarRating* Stars() const { return fStars; }
  TMarkDots* Dots() const { return fDots; }
  QComboBox* StatusBox() const { return fStatus; }
  TTagBox* TagBox() const { return fTagBox; }
  QPlainTextEdit* Notes() const { return fNotes; }
  bool NotesPending() const { return fNotesTimer.IsActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLineLabel* AddCaption(QVBoxLayout* stack);
  void FillTexts();
  void MarksChanged();
  void NotesEdited();
  void NotesTick();

  TLineLabel* fName;
  THistogramView* fHistogram;
  TLineLabel* fShot;
  TMetadataView* fMeta;
  TLineLabel* fCaptionRating;
  TLineLabel* fCaptionColor;
  TLineLabel* fCaptionStatus;
  TLineLabel* fCaptionTags;
  TLineLabel* fCaptionNotes;
  TStarRating* fStars;
  TMarkDots* fDots;
  QComboBox* fStatus;
  TTagBox* fTagBox;
  QPlainTextEdit* fNotes;
  TClockTimer fNotesTimer;
  bool fUpdatingMarks = false;
  QString fShownName;
  qint64 fShownPicture = 0;  // cacheKey of the picture shown, 0 for none
};
