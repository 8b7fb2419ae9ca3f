/*
 * Keeps the export dialog's controls and fSettings in step. A changed control comes in through
 * ControlChanged, which stores that one value and calls UpdateUi; a preset replaces the settings
 * as a whole and writes them out through ToControls, which calls UpdateUi as well. UpdateUi
 * derives the rest from the settings: what is shown or enabled, the example name, the summary, the
 * go button and the preview. While fUpdating is true, ControlChanged ignores the signals that
 * writing to controls sets off. Code that sets the flag puts the former value back, so nested
 * calls do not lift the guard early.
 */
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "controls/ChipBar.h"
#include "controls/KelvoSlider.h"
#include "controls/KelvoSwitch.h"
#include "core/ControlOpacity.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "export/ExportNaming.h"
#include "export/ExportPreview.h"
#include "export/FormExport.h"
#include "export/FormExportLayout.h"
#include "export/PlacePicker.h"
#include "export/WebpWriter.h"

namespace {

constexpr float NoteSize = 11;

// Disabled self-painted controls draw themselves dimmed; standard ones follow the style.
void Enable(QWidget* widget, bool enabled) {
  widget->setEnabled(enabled);
  SetOpacity(widget, enabled ? 1.0f : DisabledOpacity);
}

// setText moves the cursor to the end and clears the undo history, so a field that already holds
// the text is left alone.
void SetEditText(QLineEdit* edit, const QString& text) {
  if (edit->text() != text) edit->setText(text);
}

// Returns -1 for a value that is not in the table. ToControls tests for it; the quick chips get it
// as it is.
int IndexOf(const auto& table, int value) {
  const auto it = std::find(table.begin(), table.end(), value);
  return it == table.end() ? -1 : int(it - table.begin());
}

bool WebpUsable() {
  QString reason;
  return WebpAvailable(reason);
}

// A note whose text changes keeps the height of its text.
void SetNoteText(QLabel* note, const QString& text) {
  note->setText(text);
  // The height is measured at MeasureWidth, not at the label's own width, and rounded up so that a
  // height of 25.2 gets 26 pixels.
  note->resize(note->width(), int(std::ceil(MeasureTextHeight(text, MeasureWidth, NoteSize))));
}

// Starting points keep the watermark, the metadata texts, the destination, naming and the filter.
TExportSettings StartingPoint(const TExportSettings& current, int preset) {
  // Starts from the defaults, so any setting not copied below is reset by a preset, such as the
  // GIF colours. A new setting that should survive a preset has to be added to this list.
  TExportSettings next = DefaultExportSettings();
  next.Watermark = current.Watermark;
  next.Author = current.Author;
  next.Copyright = current.Copyright;
  next.Folder = current.Folder;
  next.Subfolder = current.Subfolder;
  next.CustomFolder = current.CustomFolder;
  next.NameTemplate = current.NameTemplate;
  next.Conflict = current.Conflict;
  next.OpenFolderAtEnd = current.OpenFolderAtEnd;
  next.FilterStatuses = current.FilterStatuses;
  next.FilterColors = current.FilterColors;
  next.FilterMinRating = current.FilterMinRating;
  // Each case sets only what the preset fixes; the rest stays at its default. Print, for example,
  // does not touch Resize.
  switch (preset) {
    case 0:  // Web
      next.Format = efJpeg;
      next.Quality = 85;
      next.Chroma = jcHalf;
      next.Space = osSrgb;
      next.Resize = true;
      next.LongSide = 2048;
      next.Sharpen = shScreen;
      next.Dpi = 72;
      next.Metadata = xmCopyright;
      break;
    case 1:  // Print
      next.Format = efTiff;
      next.BitDepth = 16;
      next.Space = osAdobeRgb;
      next.Dpi = 300;
      break;
    case 2:  // Archive
      next.Format = efTiff;
      next.BitDepth = 16;
      next.Space = osProPhoto;
      next.Dpi = 300;
      break;
    // Any index other than 0, 1 or 2 ends here as well.
    default:  // Design
      next.Format = efWebp;
      next.WebpLossless = true;
      next.Space = osSrgb;
      next.Metadata = xmCopyright;
      break;
  }
  return NormalizeExportSettings(next);
}

}  // namespace

// Writes the settings to the controls without reading them back. The bit depth, the filter chips
// and the quick size and resolution chips are not set here but in the helpers that UpdateUi calls.
void TFormExport::ToControls() {
  const bool updating = fUpdating;
  fUpdating = true;
  // s and w refer to fSettings itself, so a signal that got past the guard could change values
  // still waiting to be written.
  const TExportSettings& s = fSettings;
  const TWatermarkSettings& w = s.Watermark;
  const TFormExportControls& c = fControls;
  c.Format->SelectOnly(s.Format);
  c.Quality->SetValue(s.Quality);
  c.Chroma->setCurrentIndex(s.Chroma);
  c.Lossless->SetChecked(s.WebpLossless);
  c.PngLevel->SetValue(s.PngLevel);
  c.TiffCompression->setCurrentIndex(s.TiffCompression);
  c.GifColors->SetValue(s.GifColors);
  c.GifDither->setCurrentIndex(s.GifDither);
  c.Resize->SetChecked(s.Resize);
  c.LongSide->SetValue(s.LongSide);
  c.Sharpen->setCurrentIndex(s.Sharpen);
  c.SharpenAmount->SelectOnly(s.SharpenAmount);
  c.Dpi->SetValue(s.Dpi);
  c.Space->setCurrentIndex(s.Space);
  c.Embed->SetChecked(s.EmbedProfile);
  c.MarkOn->SetChecked(w.Enabled);
  SetEditText(c.MarkText, w.Text);
  if (c.MarkFont->currentText() != w.FontName) c.MarkFont->setEditText(w.FontName);
  c.MarkBold->SetChecked(w.Bold);
  c.MarkSize->SetValue(w.SizePct);
  c.MarkOpacity->SetValue(w.Opacity);
  // A colour that is not in the table shows as the first entry, while the settings keep the real
  // one until the user picks another.
  c.MarkColor->setCurrentIndex(0);
  const int color = IndexOf(MarkColors, int(w.ColorRgb));
  if (color >= 0) c.MarkColor->setCurrentIndex(color);
  c.Place->SetPlace(w.Place);
  c.Direction->SelectOnly(w.Direction);
  c.MarkMargin->SetValue(w.MarginPct);
  c.MarkShadow->SetChecked(w.Shadow);
  c.MarkTiled->SetChecked(w.Tiled);
  c.Metadata->setCurrentIndex(s.Metadata);
  SetEditText(c.Author, s.Author);
  SetEditText(c.Copyright, s.Copyright);
  c.Destination->setCurrentIndex(s.Folder);
  SetEditText(c.Subfolder, s.Subfolder);
  SetEditText(c.CustomFolder, s.CustomFolder);
  SetEditText(c.Template, s.NameTemplate);
  c.Conflict->setCurrentIndex(s.Conflict);
  c.OpenFolder->SetChecked(s.OpenFolderAtEnd);
  // Chip 1 is the whole folder and chip 0 the current photo.
  c.Scope->SelectOnly(fScopeFolder ? 1 : 0);
  UpdateUi();
  // UpdateUi restores the true it found on entry, so the guard holds up to this line.
  fUpdating = updating;
}

void TFormExport::ControlChanged(QWidget* sender) {
  if (fUpdating) return;
  ReadControl(sender);
  UpdateUi();
  // Switching to a custom folder that is still empty opens the chooser at once. The test on the
  // sender keeps it from popping up when the user merely clears the folder field. UpdateUi has run
  // by then, so the folder box is already shown behind the chooser.
  if (sender == fControls.Destination && fSettings.Folder == xfCustom &&
      fSettings.CustomFolder.trimmed().isEmpty())
    BrowseClick();
}

void TFormExport::ReadControl(QWidget* sender) {
  TExportSettings& s = fSettings;
  TWatermarkSettings& w = s.Watermark;
  const TFormExportControls& c = fControls;
  // Rounds to the nearest whole number, as a plain cast would turn a slider value of 84.9999 into
  // 84 instead of 85.
  const auto whole = [](TKelvoSlider* slider) {
    return std::int32_t(std::nearbyint(slider->Value()));
  };
  // A combo with nothing selected reports -1, which becomes 0 here; as an index into MarkColors it
  // would lie far outside the table. The entries of each combo must stand in the order of the enum
  // they are cast to.
  const auto index = [](QComboBox* combo) { return std::max(0, combo->currentIndex()); };
  if (sender == c.Quality)
    s.Quality = whole(c.Quality);
  else if (sender == c.PngLevel)
    s.PngLevel = whole(c.PngLevel);
  else if (sender == c.GifColors)
    s.GifColors = whole(c.GifColors);
  else if (sender == c.LongSide)
    s.LongSide = whole(c.LongSide);
  else if (sender == c.Dpi)
    s.Dpi = whole(c.Dpi);
  else if (sender == c.MarkOpacity)
    w.Opacity = whole(c.MarkOpacity);
  else if (sender == c.MarkSize)
    w.SizePct = c.MarkSize->Value();
  else if (sender == c.MarkMargin)
    w.MarginPct = c.MarkMargin->Value();
  else if (sender == c.Chroma)
    s.Chroma = TJpegChroma(index(c.Chroma));
  else if (sender == c.TiffCompression)
    s.TiffCompression = TTiffCompression(index(c.TiffCompression));
  else if (sender == c.GifDither)
    s.GifDither = TGifDither(index(c.GifDither));
  else if (sender == c.Sharpen)
    s.Sharpen = TOutputSharpen(index(c.Sharpen));
  else if (sender == c.Space)
    s.Space = TOutputSpace(index(c.Space));
  else if (sender == c.Metadata)
    s.Metadata = TExportMetadata(index(c.Metadata));
  else if (sender == c.Destination)
    s.Folder = TExportFolder(index(c.Destination));
  else if (sender == c.Conflict)
    s.Conflict = TExportConflict(index(c.Conflict));
  else if (sender == c.MarkColor)
    w.ColorRgb = MarkColors[size_t(index(c.MarkColor))];
  else if (sender == c.Lossless)
    s.WebpLossless = c.Lossless->Checked();
  else if (sender == c.Resize)
    s.Resize = c.Resize->Checked();
  else if (sender == c.Embed)
    s.EmbedProfile = c.Embed->Checked();
  else if (sender == c.MarkOn)
    w.Enabled = c.MarkOn->Checked();
  else if (sender == c.MarkBold)
    w.Bold = c.MarkBold->Checked();
  else if (sender == c.MarkShadow)
    w.Shadow = c.MarkShadow->Checked();
  else if (sender == c.MarkTiled)
    w.Tiled = c.MarkTiled->Checked();
  else if (sender == c.OpenFolder)
    s.OpenFolderAtEnd = c.OpenFolder->Checked();
  else if (sender == c.Place)
    w.Place = c.Place->Place();
  else if (sender == c.Template)
    s.NameTemplate = c.Template->text().trimmed();
  else if (sender == c.Subfolder)
    s.Subfolder = c.Subfolder->text().trimmed();
  else if (sender == c.CustomFolder)
    s.CustomFolder = c.CustomFolder->text().trimmed();
  else if (sender == c.MarkFont)
    w.FontName = c.MarkFont->currentText().trimmed();
  else if (sender == c.MarkText)
    w.Text = c.MarkText->text();
  else if (sender == c.Author)
    s.Author = c.Author->text();
  else if (sender == c.Copyright)
    s.Copyright = c.Copyright->text();
}

// The normalisation brings the bit depth back to 8 where the format has no 16 bits.
void TFormExport::FormatPicked(int index) {
  // The chip's index is taken as the enum value, so the chips must follow the order of
  // TExportFormat.
  fSettings.Format = TExportFormat(index);
  fSettings = NormalizeExportSettings(fSettings);
  fControls.Format->SelectOnly(index);
  UpdateUi();
}

void TFormExport::PresetPicked(int index) {
  fSettings = StartingPoint(fSettings, index);
  // ToControls does not touch the preset chips, so the choice is marked here.
  fControls.Presets->SelectOnly(index);
  ToControls();
}

// Brings everything that depends on the settings up to date; call it after any change to them. It
// only reads fSettings, and its writes to controls are guarded, so it does not set itself off
// again.
void TFormExport::UpdateUi() {
  const bool updating = fUpdating;
  fUpdating = true;
  UpdateFormatControls();
  UpdateEnabledControls();
  UpdateFilterControls();
  // Counted once: the filter walks every photo of the folder.
  const qsizetype count = PathCount();
  SetNoteText(fControls.Example, TrFmt(QStringLiteral("export.example"), {ExampleNameFor(count)}));
  // WebP support is asked for only when that format is chosen. A count above 0 also means that
  // Paths has something to return, since both follow the same rules.
  const bool webpOk = fSettings.Format != efWebp || WebpUsable();
  fControls.ButtonGo->setEnabled(webpOk && FolderCheck() && count > 0);
  fSummaryText = MakeSummary(count);
  // replace edits the string in place, so it works on a copy and fSummaryText keeps its CRLF line
  // ends.
  fControls.Summary->setText(
      QString(fSummaryText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  ApplySections();
  fUpdating = updating;
  UpdatePreview();
}

void TFormExport::UpdateFormatControls() {
  const TExportFormat format = fSettings.Format;
  const TFormExportControls& c = fControls;
  // JPEG and lossy WebP share this slider; lossless WebP has no use for it.
  SetVis(c.Quality, format == efJpeg || (format == efWebp && !fSettings.WebpLossless));
  SetVis(c.BoxChroma, format == efJpeg);
  SetVis(RowOf(c.Lossless), format == efWebp);
  const bool webpMissing = format == efWebp && !WebpUsable();
  // The text is set before the note is shown, because that also gives the note its height.
  if (webpMissing) SetNoteText(c.WebpNote, Tr(QStringLiteral("export.webpMissing")));
  SetVis(c.WebpNote, webpMissing);
  SetVis(c.BoxBits, FormatHas16Bit(format));
  // Chip 0 is 8 bits and chip 1 is 16; it is kept right even while the box is hidden.
  c.Bits->SelectOnly(fSettings.BitDepth == 16 ? 1 : 0);
  SetVis(c.PngLevel, format == efPng);
  SetVis(c.BoxTiff, format == efTiff);
  SetVis(c.GifColors, format == efGif);
  SetVis(c.BoxGifDither, format == efGif);
  SetVis(c.GifNote, format == efGif);
  SetVis(c.BoxSubfolder, fSettings.Folder == xfSubfolder);
  SetVis(c.BoxCustom, fSettings.Folder == xfCustom);
}

// Disabling a control leaves its setting alone, so the old value is back when the control is
// enabled again.
void TFormExport::UpdateEnabledControls() {
  const TExportSettings& s = fSettings;
  const TFormExportControls& c = fControls;
  Enable(c.LongSide, s.Resize);
  Enable(c.LongSideChips, s.Resize);
  // A quick chip lights up only when the long side equals its size exactly; any other value gives
  // -1.
  c.LongSideChips->SelectOnly(IndexOf(QuickLongSides, s.LongSide));
  Enable(c.SharpenAmount, s.Sharpen != shNone);
  const bool dpi = FormatHasDpi(s.Format);
  Enable(c.Dpi, dpi);
  Enable(c.DpiChips, dpi);
  c.DpiChips->SelectOnly(IndexOf(QuickDpis, s.Dpi));
  Enable(c.Space, s.Format != efGif);
  Enable(RowOf(c.Embed), FormatHasProfile(s.Format));
  const bool mark = s.Watermark.Enabled;
  for (QWidget* control : std::initializer_list<QWidget*>{c.MarkText, c.MarkFont, c.MarkSize,
                                                          c.MarkOpacity, c.MarkColor})
    Enable(control, mark);
  // Place and margin matter only for a single mark. Text, font, size, opacity and colour stay
  // enabled for a tiled one.
  const bool placed = mark && !s.Watermark.Tiled;
  Enable(c.Place, placed);
  Enable(c.MarkMargin, placed);
}

void TFormExport::UpdateFilterControls() {
  const TFormExportControls& c = fControls;
  // The filter counts only for the folder scope; for a single photo PathCount never looks at it.
  for (TChipBar* chips : {c.FilterStatus, c.FilterRating, c.FilterColors})
    Enable(chips, fScopeFolder);
  // Bit i of the mask belongs to chip i: a mask of 5, binary 101, selects chips 0 and 2. The order
  // of the chips therefore fixes the meaning of the stored mask.
  for (int i = 0; i < int(c.FilterStatus->Items().size()); ++i)
    c.FilterStatus->SetSelected(i, (fSettings.FilterStatuses & (1 << i)) != 0);
  for (int i = 0; i < int(c.FilterColors->Items().size()); ++i)
    c.FilterColors->SetSelected(i, (fSettings.FilterColors & (1 << i)) != 0);
  // The clamp affects only the chip shown: a stored 7 selects chip 5 and stays 7 in the settings.
  c.FilterRating->SelectOnly(std::clamp(fSettings.FilterMinRating, 0, 5));
}

// Starts again from the request's pixels on each call, so watermarks do not pile up. The pixels go
// from four bytes to the three that the bitmap holds, get the mark, and are then copied into a
// 32-bit image.
void TFormExport::UpdatePreview() {
  const TExportRequest& r = fRequest;
  // A preview of 300 by 200 needs 240000 bytes; with fewer, or with no size, the picture is left
  // as it is. The cast makes the product wider than int before it can overflow.
  if (r.PreviewWidth <= 0 || r.PreviewHeight <= 0 ||
      r.PreviewBgra.size() < qsizetype(r.PreviewWidth) * r.PreviewHeight * 4)
    return;
  TExportBitmap bitmap = NewExportBitmap(r.PreviewWidth, r.PreviewHeight, 8);
  const auto* source = reinterpret_cast<const uchar*>(r.PreviewBgra.constData());
  auto* rgb = reinterpret_cast<uchar*>(bitmap.Pixels.data());
  const qsizetype pixels = qsizetype(r.PreviewWidth) * r.PreviewHeight;
  // Reverses the colour order and drops the fourth byte: 10, 20, 30, 255 becomes 30, 20, 10. Both
  // buffers are read as packed, with no padding between rows.
  for (qsizetype i = 0; i < pixels; ++i) {
    rgb[i * 3] = source[i * 4 + 2];
    rgb[i * 3 + 1] = source[i * 4 + 1];
    rgb[i * 3 + 2] = source[i * 4];
  }
  if (fSettings.Watermark.Enabled) ApplyWatermark(bitmap, fSettings.Watermark, fRasterizer);
  // The image is made on the first call and reused, so the request's preview size must not change
  // while the form lives.
  if (fPreviewBitmap.isNull())
    fPreviewBitmap = QImage(r.PreviewWidth, r.PreviewHeight, QImage::Format_RGB32);
  // Goes through scanLine for each row, as QImage aligns its rows itself. scanLine also detaches
  // the image if its data is shared, so a copy held elsewhere is not painted over.
  for (int y = 0; y < r.PreviewHeight; ++y) {
    auto* line = reinterpret_cast<QRgb*>(fPreviewBitmap.scanLine(y));
    const uchar* from = rgb + qsizetype(y) * r.PreviewWidth * 3;
    for (int x = 0; x < r.PreviewWidth; ++x)
      line[x] = qRgb(from[x * 3], from[x * 3 + 1], from[x * 3 + 2]);
  }
  fControls.Preview->SetPicture(fPreviewBitmap);
}

void TFormExport::BrowseClick() {
  const QString typed = fSettings.CustomFolder.trimmed();
  // The chooser starts in the typed folder if it exists, else in the folder of the current photo,
  // else with an empty path.
  QString start;
  if (!typed.isEmpty() && QFileInfo(typed).isDir())
    start = typed;
  else if (!fRequest.CurrentPath.isEmpty())
    start = QFileInfo(fRequest.CurrentPath).absolutePath();
  const TFormExportSeams& seams = FormExportSeams();
  const QString title = Tr(QStringLiteral("export.browseTitle"));
  const QString chosen = seams.ChooseFolder(this, title, start);
  // An empty answer changes nothing, so with no custom folder set the go button stays disabled.
  if (chosen.isEmpty()) return;
  // The guard keeps setText from running ControlChanged, so the setting is stored by hand below
  // and UpdateUi runs once.
  const bool updating = fUpdating;
  fUpdating = true;
  fControls.CustomFolder->setText(chosen);
  fUpdating = updating;
  fSettings.CustomFolder = chosen.trimmed();
  UpdateUi();
}
