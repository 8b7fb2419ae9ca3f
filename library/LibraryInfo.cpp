/*
 * Builds the photo panel as one vertical stack in a scroll area and turns edits in its mark
 * editors into a single OnMarksChanged call. Rating, colour, status and tag edits go straight to
 * MarksChanged, while note edits first wait on fNotesTimer. fUpdatingMarks is set while code fills
 * the editors, so their change signals are not taken for the user's. The active timer is itself
 * the record of an unreported note edit, which NotesTick reports and ShowMarks discards.
 */
#include "library/LibraryInfo.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/FocusWheel.h"
#include "core/Localizer.h"
#include "core/TextFold.h"
#include "core/ThemeTokens.h"
#include "library/LineLabel.h"
#include "library/MarkDots.h"
#include "library/MetadataView.h"
#include "library/StarRating.h"
#include "library/TagBox.h"
#include "photo/Histogram.h"
#include "photo/HistogramView.h"

namespace {

constexpr int SideMargin = 12;
constexpr float NameFontSize = 13;
constexpr float CaptionFontSize = 11;
constexpr int NameHeight = 22;
constexpr int ShotHeight = 20;
constexpr int CaptionHeight = 16;
constexpr int StatusHeight = 26;
constexpr int NotesHeight = 84;
constexpr int CaptionGap = 2;
constexpr int EditorGap = 12;

const QString SummarySeparator = QStringLiteral("   ·   ");

// An upper-case value of more than one character is recased as a word: AUTO becomes Auto.
QString RecaseWhiteBalance(const QString& value) {
  if (value.size() <= 1) return value;
  // One letter from a to z is enough to keep the value as it is: DAYLIGHT becomes Daylight, but
  // Auto1 stays.
  for (QChar c : value)
    if (c >= u'a' && c <= u'z') return value;
  return value.left(1) + AsciiLower(value.mid(1));
}

// The layout is installed on the content widget, which therefore becomes the parent and owner of
// the item.
void AddItem(QVBoxLayout* stack, QWidget* item, int gapBelow, Qt::Alignment alignment = {}) {
  stack->addWidget(item, 0, alignment);
  stack->addSpacing(gapBelow);
}

}  // namespace

QString RowValue(const TPhotoMetadata& metadata, TMetaKind kind, const QString& name) {
  const TMetaSection* section = metadata.Find(kind);
  if (!section) return QString();
  for (const TMetaItem& item : section->Items())
    if (item.Name == name) return item.Value;
  return QString();
}

QString ShotSummary(const TPhotoMetadata& metadata) {
  QString iso = RowValue(metadata, mkExif, QStringLiteral("ISO"));
  // The unit is added only to a value that exists; otherwise the part would no longer be empty and
  // a photo without ISO would show a lone unit. 400 becomes 400 ISO.
  if (!iso.isEmpty()) iso += QStringLiteral(" ISO");
  QString whiteBalance = RowValue(metadata, mkMaker, QStringLiteral("White Balance"));
  if (whiteBalance.isEmpty())
    whiteBalance = RowValue(metadata, mkExif, QStringLiteral("White Balance"));
  const QString parts[] = {RowValue(metadata, mkExif, QStringLiteral("Focal Length")),
                           RowValue(metadata, mkExif, QStringLiteral("F Number")), iso,
                           RowValue(metadata, mkExif, QStringLiteral("Exposure Time")),
                           RecaseWhiteBalance(whiteBalance)};
  QStringList shown;
  for (const QString& part : parts)
    if (!part.isEmpty()) shown.append(part);
  return shown.join(SummarySeparator);
}

TLibraryInfo::TLibraryInfo(QWidget* parent) : QScrollArea(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  stack->setContentsMargins(SideMargin, 0, SideMargin, 0);
  stack->setSpacing(0);

  fName = new TLineLabel(NameFontSize, ColorText);
  fName->setFixedHeight(NameHeight);
  AddItem(stack, fName, 8);
  fHistogram = new THistogramView;
  AddItem(stack, fHistogram, 8);
  fShot = new TLineLabel(0, ColorText);
  fShot->setFixedHeight(ShotHeight);
  AddItem(stack, fShot, 16);
  fMeta = new TMetadataView;
  AddItem(stack, fMeta, 16);

  fCaptionRating = AddCaption(stack);
  fStars = new TStarRating;
  // Freezes the size the widget gave itself at construction; the layout would otherwise be free to
  // change it.
  fStars->setFixedSize(fStars->size());
  fStars->OnChange = [this] { MarksChanged(); };
  AddItem(stack, fStars, EditorGap, Qt::AlignLeft);
  fCaptionColor = AddCaption(stack);
  fDots = new TMarkDots;
  fDots->setFixedSize(fDots->size());
  fDots->OnChange = [this] { MarksChanged(); };
  AddItem(stack, fDots, EditorGap, Qt::AlignLeft);
  fCaptionStatus = AddCaption(stack);
  fStatus = new QComboBox;
  fStatus->setFixedHeight(StatusHeight);
  WheelOnlyWithFocus(fStatus);
  connect(fStatus, &QComboBox::currentIndexChanged, this, [this] { MarksChanged(); });
  AddItem(stack, fStatus, EditorGap);
  fCaptionTags = AddCaption(stack);
  fTagBox = new TTagBox;
  fTagBox->OnChange = [this] { MarksChanged(); };
  AddItem(stack, fTagBox, EditorGap);
  fCaptionNotes = AddCaption(stack);
  fNotes = new QPlainTextEdit;
  fNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  fNotes->setFixedHeight(NotesHeight);
  fNotes->installEventFilter(this);
  connect(fNotes, &QPlainTextEdit::textChanged, this, [this] { NotesEdited(); });
  AddItem(stack, fNotes, 16);
  stack->addStretch(1);
  setWidget(content);

  fNotesTimer.SetInterval(NotesDelayMs);
  fNotesTimer.OnTimeout = [this] { NotesTick(); };
  // Both need the editors created above, and in this order: FillTexts adds the status items, and
  // only then can ShowMarks select one.
  FillTexts();
  ShowMarks(TPhotoMarks::None(), false);
}

TLineLabel* TLibraryInfo::AddCaption(QVBoxLayout* stack) {
  auto* caption = new TLineLabel(CaptionFontSize, ColorTextDim);
  caption->setFixedHeight(CaptionHeight);
  AddItem(stack, caption, CaptionGap);
  return caption;
}

void TLibraryInfo::ShowPhoto(const QString& fileName, const QImage& picture) {
  // The key tells images apart without comparing pixels, so an unchanged photo skips the histogram
  // computation. A new preview under the same name has another key and is processed.
  const qint64 pictureKey = picture.isNull() ? 0 : picture.cacheKey();
  if (fileName == fShownName && pictureKey == fShownPicture) return;
  fShownName = fileName;
  fShownPicture = pictureKey;
  fName->SetText(fileName);
  fName->setToolTip(fileName);
  THistogram histogram;
  if (!picture.isNull() && ComputeHistogram(picture, histogram) && histogram.Samples > 0)
    fHistogram->SetHistogram(histogram);
  else
    fHistogram->Clear();
}

void TLibraryInfo::ShowMetadata(const TPhotoMetadata* metadata) {
  const QString summary = metadata ? ShotSummary(*metadata) : QString();
  fShot->SetText(summary);
  fShot->setToolTip(summary);
  if (!metadata)
    fMeta->Clear();
  else if (metadata->Sections().empty())
    fMeta->SetNoMetadata();
  else
    fMeta->SetMetadata(metadata);
}

void TLibraryInfo::ShowMarks(const TPhotoMarks& marks, bool enabled) {
  // Stopped first, so a note edit of the previous photo is not reported against the new marks; an
  // owner that wants it must call FlushPending before. If disabling the memo below takes its
  // focus, NotesTick finds no active timer and reports nothing.
  fNotesTimer.Stop();
  fUpdatingMarks = true;
  fStars->SetValue(marks.Rating);
  fDots->SetValue(marks.Color);
  fStatus->setCurrentIndex(int(marks.Status));
  fTagBox->SetTags(marks.Tags);
  fNotes->setPlainText(marks.Notes);
  fStars->setEnabled(enabled);
  fDots->setEnabled(enabled);
  fStatus->setEnabled(enabled);
  fTagBox->SetActive(enabled);
  fNotes->setEnabled(enabled);
  fUpdatingMarks = false;
}

// Reads the editors directly, so a note still waiting for its timer is already included. A rating
// set meanwhile reports both at once, and the timer still brings a second report.
TPhotoMarks TLibraryInfo::CurrentMarks() const {
  TPhotoMarks marks = TPhotoMarks::None();
  marks.Rating = fStars->Value();
  marks.Color = fDots->Value();
  const int status = fStatus->currentIndex();
  // With nothing selected the index is -1, which gives rsUnset; the items stand in ordinal order,
  // so the other indexes convert directly.
  marks.Status = status >= 0 && status < ReviewStatusCount ? TReviewStatus(status) : rsUnset;
  for (const QString& tag : fTagBox->Tags())
    marks.AddTag(tag);
  marks.Notes = fNotes->toPlainText();
  marks.Notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  marks.Normalize();
  return marks;
}

void TLibraryInfo::SetTagSuggestions(const QStringList& tags) {
  fTagBox->SetKnownTags(tags);
}

void TLibraryInfo::FlushPending() {
  NotesTick();
}

void TLibraryInfo::ApplyLanguage() {
  fMeta->update();
  FillTexts();
}

void TLibraryInfo::FillTexts() {
  fCaptionRating->SetText(Tr("marks.rating"));
  fCaptionColor->SetText(Tr("marks.color"));
  fCaptionStatus->SetText(Tr("marks.status"));
  fCaptionTags->SetText(Tr("marks.tags"));
  fCaptionNotes->SetText(Tr("marks.notes"));
  for (int color = 0; color < MarkColorCount; ++color)
    fDots->SetColorName(TMarkColor(color),
                        Tr(QStringLiteral("marks.color.") + QLatin1String(MarkColorKeys[color])));
  fTagBox->SetPlaceholder(Tr("marks.tagPlaceholder"));
  // Refilling the box moves its index to -1 and then to the first item, so reports are muted and
  // the old index is put back. The former flag is restored instead of false, so a call made during
  // another update does not end that one's muting.
  const bool wasUpdating = fUpdatingMarks;
  fUpdatingMarks = true;
  const int status = fStatus->currentIndex();
  fStatus->clear();
  for (int s = 0; s < ReviewStatusCount; ++s)
    fStatus->addItem(Tr(QStringLiteral("marks.status.") + QLatin1String(ReviewStatusKeys[s])));
  fStatus->setCurrentIndex(status);
  fUpdatingMarks = wasUpdating;
}

void TLibraryInfo::MarksChanged() {
  if (!fUpdatingMarks && OnMarksChanged) OnMarksChanged();
}

void TLibraryInfo::NotesEdited() {
  if (fUpdatingMarks) return;
  // An edit restarts the full delay: edits at 0, 500 and 900 ms lead to one report at 1700 ms.
  fNotesTimer.Stop();
  fNotesTimer.Start();
}

void TLibraryInfo::NotesTick() {
  // Timer, focus loss and flush all come here; without a pending edit nothing is reported.
  // Stopping before the report keeps a flush made inside the callback from reporting again.
  if (!fNotesTimer.IsActive()) return;
  fNotesTimer.Stop();
  MarksChanged();
}

bool TLibraryInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == fNotes && event->type() == QEvent::FocusOut) NotesTick();
  // Passed on in either case: the base class watches its content widget through this same function
  // to follow its size.
  return QScrollArea::eventFilter(watched, event);
}
