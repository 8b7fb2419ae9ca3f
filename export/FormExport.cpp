/*
 * Assembles the export window and runs it as a modal step between loading the settings and
 * starting the export. The constructor creates the widgets with Build and then fills them from a
 * normalised copy of the settings with ToControls; later picks and edits change that copy. The
 * left page grows in call order, because a section start sets the index that later placements are
 * filed under, while the right column is laid out once from top to bottom. Accepting the dialog
 * lets Execute copy out the settings and the photo paths. The modal loop, folder chooser, marks
 * reading and export run are called through replaceable seams.
 */
#include "export/FormExport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "controls/ChipBar.h"
#include "controls/DevelopIcons.h"
#include "controls/DialogButtons.h"
#include "controls/IconButton.h"
#include "controls/KelvoSlider.h"
#include "controls/KelvoSwitch.h"
#include "core/FocusWheel.h"
#include "core/KelvoError.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "export/ExportPreview.h"
#include "export/ExportSettingsFile.h"
#include "export/FormExportLayout.h"
#include "export/FormExportRun.h"
#include "export/PlacePicker.h"
#include "export/TextRasterizer.h"
#include "photodata/PhotoMarksStore.h"

namespace {

// Labels of fixed texts that are not translated.
const QStringList FormatNames = {QStringLiteral("JPEG"), QStringLiteral("PNG"),
                                 QStringLiteral("WebP"), QStringLiteral("TIFF"),
                                 QStringLiteral("GIF")};

// The result keeps the order of the keys. That matters because a chip reports its position, and
// the pick handlers turn this position straight into an enum value or a table index.
QStringList Translated(const std::vector<const char*>& keys) {
  QStringList texts;
  for (const char* key : keys)
    texts << Tr(QLatin1String(key));
  return texts;
}

}  // namespace

TFormExportSeams RealFormExportSeams() {
  TFormExportSeams seams;
  seams.ShowModal = [](TFormExport& form) { return form.exec(); };
  seams.ChooseFolder = [](QWidget* owner, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(owner, title, start);
  };
  seams.RunExport = [](const QStringList& paths, const TExportSettings& settings, QWidget* owner) {
    TFormExportRun::Run(paths, settings, owner);
  };
  // A read that throws EKelvoError counts as a photo without marks, so one bad sidecar does not
  // stop the filter from going through the rest of the folder. Other exceptions still pass
  // through.
  seams.ReadMarks = [](const QString& path) {
    TMarksLoad load;
    try {
      return LoadPhotoMarks(path, load);
    } catch (const EKelvoError&) {
      return TPhotoMarks::None();
    }
  };
  return seams;
}

// The one shared set, created on the first call. It is returned by reference, so a replaced member
// stays in force for later dialogs until RealFormExportSeams() is assigned back.
TFormExportSeams& FormExportSeams() {
  static TFormExportSeams seams = RealFormExportSeams();
  return seams;
}

// Build must come before ToControls, which needs the controls to exist. A request with an empty
// CurrentPath starts with the folder scope, as there is no single photo to export.
TFormExport::TFormExport(const TExportRequest& request, const TExportSettings& settings,
                         QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      fSettings(NormalizeExportSettings(settings)),
      fRequest(request),
      fScopeFolder(request.CurrentPath.isEmpty()),
      fRasterizer(FmxTextRasterizer()) {
  setWindowTitle(Tr(QStringLiteral("export.title")));
  setFixedSize(ClientWidth, ClientHeight);
  Build();
  ToControls();
  if (owner) {
    const QRect frame = owner->window()->frameGeometry();
    // Puts the dialog's centre on that of the owner's window, frame included. With an owner frame
    // of 1000 x 800 at the origin, the centres are (499, 399) and (332, 339), so the dialog goes
    // to (167, 60).
    move(frame.center() - rect().center());
  }
}

TFormExport::~TFormExport() = default;

bool TFormExport::Execute(const TExportRequest& request, TExportSettings& settings,
                          QStringList& paths, QWidget* owner) {
  // Cleared before the dialog runs, so a cancel leaves an empty list even when the caller passed
  // in a filled one.
  paths.clear();
  TFormExport form(request, settings, owner);
  const int result = FormExportSeams().ShowModal(form);
  if (result != QDialog::Accepted) return false;
  // The caller's settings are touched only past the cancel check. Paths() is asked while the form
  // still exists, because it depends on the scope, the filter and the marks held there.
  settings = form.fSettings;
  paths = form.Paths();
  return true;
}

bool TFormExport::ExportWithDialog(const TExportRequest& request, QWidget* owner) {
  TExportSettings settings = LoadExportSettings();
  QStringList paths;
  if (!Execute(request, settings, paths, owner)) return false;
  // Saved before the run starts, so the choices are already stored whatever happens during the
  // export.
  SaveExportSettings(settings);
  FormExportSeams().RunExport(paths, settings, owner);
  return true;
}

// The order of calls here is the order on the page, and the sections get the indexes 0 to 6. Each
// Section call writes its open flag into fSectionOpen without a range check, so an eighth section
// needs a larger SectionCount first.
void TFormExport::Build() {
  fPage = new QScrollArea(this);
  fPage->setGeometry(0, 0, PageWidth, ClientHeight);
  fPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area must not stretch the body, because LayoutPage sets the body's height from the
  // controls that are shown.
  fPage->setWidgetResizable(false);
  fPageBody = new TPageBox;
  // 322 - 10 = 312 pixels wide, which leaves the vertical scroll bar its own strip. The height is
  // provisional until the first layout.
  fPageBody->resize(PageWidth - PageScrollBar, ClientHeight);
  fPage->setWidget(fPageBody);

  Section("export.sec.preset", true);
  fControls.Presets = MakeChips(Translated({"export.preset.web", "export.preset.print",
                                            "export.preset.archive", "export.preset.design"}),
                                [this](int index) { PresetPicked(index); });
  Section("export.sec.format", true);
  BuildFormat();
  Section("export.sec.size", false);
  BuildSize();
  Section("export.sec.color", false);
  // MakeCombo leaves the placing to its caller: this one goes on the page bare, as the section
  // title already names it, while others are wrapped by Labeled. The entries follow TOutputSpace,
  // so index and enum value agree.
  fControls.Space = MakeCombo(
      {"export.space.srgb", "export.space.p3", "export.space.adobe", "export.space.prophoto"});
  Place(fControls.Space, LabeledGap, ControlHeight);
  fControls.Embed = MakeSwitch("export.embed");
  Note(Tr(QStringLiteral("export.colorNote")));
  Section("export.sec.mark", false);
  BuildWatermark();
  Section("export.sec.meta", false);
  fControls.Metadata =
      MakeCombo({"export.meta.none", "export.meta.copyright", "export.meta.camera"});
  Place(fControls.Metadata, LabeledGap, ControlHeight);
  fControls.Author = MakeEdit();
  Labeled("export.author", fControls.Author, ControlHeight);
  fControls.Copyright = MakeEdit();
  Labeled("export.copyright", fControls.Copyright, ControlHeight);
  Note(Tr(QStringLiteral("export.metaNote")));
  Section("export.sec.files", true);
  BuildFiles();
  // Closes the last section, so that a widget placed after this point would not fold away with the
  // file settings.
  fCurrentSection = -1;

  auto* right = new TPageBox(this);
  // Gives 666 - 322 - 24 = 320 pixels of width, the same value as ButtonsRight, so the button row
  // ends at the right edge of this box.
  right->setGeometry(PageWidth + ColumnPad, ColumnPad, ClientWidth - PageWidth - 2 * ColumnPad,
                     ClientHeight - 2 * ColumnPad);
  fControls.ButtonGo = new QPushButton(Tr(QStringLiteral("export.go")), right);
  fControls.ButtonGo->setDefault(true);
  connect(fControls.ButtonGo, &QPushButton::clicked, this, [this] { GoClick(); });
  fControls.ButtonCancel = new QPushButton(Tr(QStringLiteral("dialog.cancel")), right);
  connect(fControls.ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The returned height of the button row is taken off the scroll area below, which keeps the
  // column from running under the buttons.
  const float bar =
      LayoutDialogButtons(right, ButtonsRight, 0, {fControls.ButtonGo, fControls.ButtonCancel});
  fColumn = new QScrollArea(right);
  fColumn->setGeometry(0, 0, right->width(), right->height() - int(bar));
  fColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new TPageBox;
  // The column has no useful size yet; BuildColumn sets it at its end, and the scroll range
  // follows from that.
  fColumn->setWidget(column);
  BuildColumn(column);
}

// Creates the controls of all formats at once, whatever format is selected. The Box pointers are
// kept so that a caption and its control can be shown or hidden as one.
void TFormExport::BuildFormat() {
  // FormatNames is in the order of TExportFormat, so chip 0 is efJpeg and chip 4 is efGif.
  fControls.Format = MakeChips(FormatNames, [this](int index) { FormatPicked(index); });
  fControls.Quality = MakeSlider("export.quality", 1, 100, 90, 1, 0);
  fControls.Chroma = MakeCombo({"export.chroma.full", "export.chroma.half"});
  fControls.BoxChroma = Labeled("export.chroma", fControls.Chroma, ControlHeight);
  fControls.Lossless = MakeSwitch("export.webp.lossless");
  fControls.WebpNote = Note(QString());
  // Passing a parent keeps MakeChips from placing the bar on the page itself; Labeled does so
  // below, together with the caption.
  fControls.Bits = MakeChips(
      Translated({"export.bits8", "export.bits16"}),
      [this](int index) {
        // The setting holds the depth in bits, not the chip index: chip 0 stores 8 and chip 1
        // stores 16.
        fSettings.BitDepth = index == 1 ? 16 : 8;
        UpdateUi();
      },
      fPageBody);
  fControls.BoxBits = Labeled("export.bits", fControls.Bits, fControls.Bits->height());
  fControls.PngLevel = MakeSlider("export.pngLevel", 1, 9, 6, 1, 0);
  fControls.TiffCompression = MakeCombo({"export.tiff.none", "export.tiff.zip"});
  fControls.BoxTiff = Labeled("export.tiffCompression", fControls.TiffCompression, ControlHeight);
  fControls.GifColors = MakeSlider("export.gifColors", 2, 256, 256, 1, 0);
  fControls.GifDither = MakeCombo({"export.dither.none", "export.dither.fs"});
  fControls.BoxGifDither = Labeled("export.gifDither", fControls.GifDither, ControlHeight);
  fControls.GifNote = Note(Tr(QStringLiteral("export.gifNote")));
}

void TFormExport::BuildSize() {
  fControls.Resize = MakeSwitch("export.resize");
  fControls.LongSide = MakeSlider("export.longSide", 100, 12000, 2048, 1, 0);
  QStringList sides;
  for (int side : QuickLongSides)
    sides << QString::number(side);
  // The chips are made from QuickLongSides, so the index fits the table: chip 2 stores 2048.
  // ToControls then carries the new value back into the controls, including the slider above.
  fControls.LongSideChips = MakeChips(sides, [this](int index) {
    fSettings.LongSide = QuickLongSides[size_t(index)];
    ToControls();
  });
  Note(Tr(QStringLiteral("export.noEnlarge")));
  fControls.Sharpen = MakeCombo({"export.sharpen.none", "export.sharpen.screen",
                                 "export.sharpen.matte", "export.sharpen.gloss"});
  Labeled("export.sharpen", fControls.Sharpen, ControlHeight);
  fControls.SharpenAmount = MakeChips(
      Translated({"export.sharpen.low", "export.sharpen.standard", "export.sharpen.high"}),
      [this](int index) {
        // The cast relies on the chips standing in the order of TSharpenAmount: low, standard,
        // high.
        fSettings.SharpenAmount = TSharpenAmount(index);
        fControls.SharpenAmount->SelectOnly(index);
        UpdateUi();
      });
  Note(Tr(QStringLiteral("export.sharpenNote")));
  fControls.Dpi = MakeSlider("export.dpi", 1, 1200, 240, 1, 0);
  // These captions and QuickDpis are separate lists that must keep the same length and order:
  // "web" is 72, "screen" 96, "print" 240, "printPro" 300 and "fineArt" 360. A caption added
  // without a value would index past the table.
  fControls.DpiChips =
      MakeChips(Translated({"export.dpi.web", "export.dpi.screen", "export.dpi.print",
                            "export.dpi.printPro", "export.dpi.fineArt"}),
                [this](int index) {
                  fSettings.Dpi = QuickDpis[size_t(index)];
                  ToControls();
                });
  Note(Tr(QStringLiteral("export.dpiNote")));
}

void TFormExport::BuildWatermark() {
  fControls.MarkOn = MakeSwitch("export.mark.on");
  fControls.MarkText = MakeEdit();
  Labeled("export.mark.text", fControls.MarkText, ControlHeight);
  fControls.MarkFont = new QComboBox(fPageBody);
  // Editable, so a font outside FontNames can be typed in.
  fControls.MarkFont->setEditable(true);
  WheelOnlyWithFocus(fControls.MarkFont);
  for (const char* name : FontNames)
    fControls.MarkFont->addItem(QLatin1String(name));
  // Listens to the text and not to the index, because typing a name need not select an entry. It
  // is connected after the names are added, so filling the list does not count as an edit.
  connect(fControls.MarkFont, &QComboBox::editTextChanged, this,
          [this] { ControlChanged(fControls.MarkFont); });
  Labeled("export.mark.font", fControls.MarkFont, ControlHeight);
  fControls.MarkBold = MakeSwitch("export.mark.bold");
  fControls.MarkSize = MakeSlider("export.mark.size", 1, 20, 4, 0.5, 1);
  fControls.MarkOpacity = MakeSlider("export.mark.opacity", 5, 100, 55, 1, 0);
  // The entries stand in the order of MarkColors: white, black, grey, orange.
  fControls.MarkColor = MakeCombo(
      {"export.mark.white", "export.mark.black", "export.mark.grey", "export.mark.orange"});
  Labeled("export.mark.color", fControls.MarkColor, ControlHeight);
  fControls.Place = new TPlacePicker(fPageBody);
  fControls.Place->OnChange = [this] { ControlChanged(fControls.Place); };
  Labeled("export.mark.place", fControls.Place, PlacePickerHeight);
  // Must follow Labeled, which has just stretched the picker to the full 288 pixels. LayoutPage
  // later sizes the surrounding box and leaves the picker's own size alone.
  fControls.Place->resize(PlacePickerWidth, PlacePickerHeight);  // its cells keep their shape
  fControls.Direction = MakeChips(
      Translated({"export.mark.horizontal", "export.mark.vertical", "export.mark.diagUp",
                  "export.mark.diagDown"}),
      [this](int index) {
        // Chip order and TWatermarkDirection agree: horizontal, vertical, diagonal up, diagonal
        // down.
        fSettings.Watermark.Direction = TWatermarkDirection(index);
        fControls.Direction->SelectOnly(index);
        UpdateUi();
      },
      fPageBody);
  Labeled("export.mark.direction", fControls.Direction, fControls.Direction->height());
  fControls.MarkMargin = MakeSlider("export.mark.margin", 0, 20, 3, 0.5, 1);
  fControls.MarkShadow = MakeSwitch("export.mark.shadow");
  fControls.MarkTiled = MakeSwitch("export.mark.tiled");
}

void TFormExport::BuildFiles() {
  // Same order as TExportFolder: 0 is the photo's folder, 1 the subfolder, 2 the chosen folder.
  // The boxes of the last two are kept so each can be hidden with its caption.
  fControls.Destination = MakeCombo({"export.dest.same", "export.dest.sub", "export.dest.custom"});
  Labeled("export.dest", fControls.Destination, ControlHeight);
  fControls.Subfolder = MakeEdit();
  fControls.BoxSubfolder = Labeled("export.subfolder", fControls.Subfolder, ControlHeight);

  // The folder field and its button share this row, which Labeled then treats as a single control.
  auto* row = new TPageBox(fPageBody);
  row->resize(PageContentWidth, ControlHeight);
  fControls.Browse =
      CreateIconButton(row, Tr(QStringLiteral("export.browse")), DrawFolderIcon, ControlHeight);
  fControls.Browse->move(PageContentWidth - fControls.Browse->width(), 0);
  connect(fControls.Browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
  fControls.CustomFolder = MakeEdit();
  fControls.CustomFolder->setParent(row);
  // The button is positioned first because the field takes what is left of it: 288 less the
  // button's width and the gap of 4.
  fControls.CustomFolder->setGeometry(0, 0, fControls.Browse->x() - BrowseGap, ControlHeight);
  fControls.BoxCustom = Labeled("export.customFolder", row, ControlHeight);

  fControls.Template = MakeEdit();
  Labeled("export.template", fControls.Template, ControlHeight);
  Note(Tr(QStringLiteral("export.templateNote")));
  fControls.Example = Note(QString());
  fControls.Conflict =
      MakeCombo({"export.conflict.rename", "export.conflict.overwrite", "export.conflict.skip"});
  Labeled("export.conflict", fControls.Conflict, ControlHeight);
  fControls.OpenFolder = MakeSwitch("export.openFolder");
}

// Stacks the widgets with a running y and fixed positions. Nothing here enters fPageOrder or a
// section, so folding the left page does not move the column.
void TFormExport::BuildColumn(QWidget* column) {
  int y = 0;
  // Each call places a widget at y and moves y past it and its gap: the preview takes 0 to 210,
  // and the note below it starts at 218.
  auto add = [&](QWidget* widget, int height, int gap) {
    widget->setGeometry(0, y, ColumnWidth, height);
    y += height + gap;
  };
  fControls.Preview = new TExportPreview(column);
  add(fControls.Preview, PreviewHeight, 8);
  QLabel* note =
      MakeLabel(column, Tr(QStringLiteral("export.previewNote")), 11, true, false, ColumnWidth);
  add(note, note->height(), 16);
  QLabel* scope =
      MakeLabel(column, Tr(QStringLiteral("export.scope")), 12, false, false, ColumnWidth);
  add(scope, scope->height(), 2);
  // The count on the second chip is that of the whole folder, before the marks filter is applied.
  fControls.Scope = MakeChips(
      {Tr(QStringLiteral("export.scope.current")),
       TrFmt(QStringLiteral("export.scope.folder"), {qint64(fRequest.FolderPaths.size())})},
      [this](int index) {
        fScopeFolder = index == 1;
        fControls.Scope->SelectOnly(index);
        UpdateUi();
      },
      column);
  add(fControls.Scope, fControls.Scope->height(), 16);
  QLabel* title =
      MakeLabel(column, Tr(QStringLiteral("export.filter")), 12, false, true, ColumnWidth);
  add(title, FilterTitleHeight, 2);
  QLabel* filterNote =
      MakeLabel(column, Tr(QStringLiteral("export.filter.note")), 11, true, false, ColumnWidth);
  add(filterNote, filterNote->height(), 8);

  // Adds a caption with its chip bar directly below. The bar gets the column as parent, so
  // MakeChips does not put it on the left page, and its height is read once the chips are in it.
  auto filterRow = [&](const char* key, const QStringList& texts, std::function<void(int)> picked,
                       int extraGap) {
    QLabel* caption = MakeLabel(column, Tr(QLatin1String(key)), 11, false, false, ColumnWidth);
    add(caption, caption->height(), 0);
    TChipBar* chips = MakeChips(texts, std::move(picked), column);
    add(chips, chips->height(), 8 + extraGap);
    return chips;
  };
  QStringList statuses, stars, colors;
  for (const char* key : ReviewStatusKeys)
    statuses << Tr(QStringLiteral("marks.status.") + QLatin1String(key));
  // "Any" comes first, which makes the chip index equal to the minimum rating: 0 accepts
  // everything and 3 means three stars or more.
  stars << Tr(QStringLiteral("export.filter.anyStars"));
  for (int rating = 1; rating <= 5; ++rating)
    stars << QStringLiteral("★%1+").arg(rating);
  for (const char* key : MarkColorKeys)
    colors << Tr(QStringLiteral("marks.color.") + QLatin1String(key));
  fControls.FilterStatus = filterRow(
      "export.filter.status", statuses,
      [this](int index) {
        // One bit for each chip, in the order of ReviewStatusKeys, so several can be on together.
        // With bits 0 and 2 set (5), chip 1 gives 5 ^ 2 = 7, and a second click returns to 5.
        fSettings.FilterStatuses ^= 1 << index;
        UpdateUi();
      },
      0);
  fControls.FilterRating = filterRow(
      "export.filter.stars", stars,
      [this](int index) {
        fSettings.FilterMinRating = index;
        UpdateUi();
      },
      0);
  fControls.FilterColors = filterRow(
      "export.filter.colors", colors,
      [this](int index) {
        // Toggles a bit as the status row does, here numbered by the position in MarkColorKeys.
        fSettings.FilterColors ^= 1 << index;
        UpdateUi();
      },
      8);
  fControls.Summary = MakeLabel(column, QString(), 12, false, false, ColumnWidth);
  fControls.Summary->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  // A fixed height, so a longer or shorter summary does not change the column's size.
  add(fControls.Summary, SummaryHeight, 0);
  column->resize(ColumnWidth, y);
}

void TFormExport::GoClick() {
  // Normalised before accept(), because Execute copies fSettings and asks for the paths as soon as
  // the modal loop has returned.
  fSettings = NormalizeExportSettings(fSettings);
  accept();
}
