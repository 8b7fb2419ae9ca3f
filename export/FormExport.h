#pragma once

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "export/ExportRequest.h"
#include "export/ExportSettings.h"
#include "export/Watermark.h"
#include "photodata/PhotoMarks.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TChipBar;
class TExportPreview;
class TFormExport;
class TKelvoSlider;
class TKelvoSwitch;
class TPlacePicker;

// Where the export dialog meets the outside. Each member starts as the real one; tests replace
// them to drive the modal window, answer the folder chooser and count the sidecar reads.
struct TFormExportSeams {
  // Runs the built dialog and gives its result code: exec().
  std::function<int(TFormExport& form)> ShowModal;
  // The chosen folder, or empty for a cancel: the platform's folder chooser.
  std::function<QString(QWidget* owner, const QString& title, const QString& start)> ChooseFolder;
  // A photo's marks from its sidecars, the empty marks when they cannot be read.
  std::function<TPhotoMarks(const QString& path)> ReadMarks;
  // The export run under its progress window: TFormExportRun::Run.
  std::function<void(const QStringList& paths, const TExportSettings& settings, QWidget* owner)>
      RunExport;
};
// The seams every dialog uses, and the real ones to put back.
TFormExportSeams& FormExportSeams();
TFormExportSeams RealFormExportSeams();

// The dialog's controls, for the shell's tests and tools; the dialog owns them.
struct TFormExportControls {
  // Left page.
  TChipBar* Presets = nullptr;
  TChipBar* Format = nullptr;
  TKelvoSlider* Quality = nullptr;
  QComboBox* Chroma = nullptr;
  QWidget* BoxChroma = nullptr;
  TKelvoSwitch* Lossless = nullptr;
  QLabel* WebpNote = nullptr;
  TChipBar* Bits = nullptr;
  QWidget* BoxBits = nullptr;
  TKelvoSlider* PngLevel = nullptr;
  QComboBox* TiffCompression = nullptr;
  QWidget* BoxTiff = nullptr;
  TKelvoSlider* GifColors = nullptr;
  QComboBox* GifDither = nullptr;
  QWidget* BoxGifDither = nullptr;
  QLabel* GifNote = nullptr;
  TKelvoSwitch* Resize = nullptr;
  TKelvoSlider* LongSide = nullptr;
  TChipBar* LongSideChips = nullptr;
  QComboBox* Sharpen = nullptr;
  TChipBar* SharpenAmount = nullptr;
  TKelvoSlider* Dpi = nullptr;
  TChipBar* DpiChips = nullptr;
  QComboBox* Space = nullptr;
  TKelvoSwitch* Embed = nullptr;
  TKelvoSwitch* MarkOn = nullptr;
  QLineEdit* MarkText = nullptr;
  QComboBox* MarkFont = nullptr;
  TKelvoSwitch* MarkBold = nullptr;
  TKelvoSlider* MarkSize = nullptr;
  TKelvoSlider* MarkOpacity = nullptr;
  QComboBox* MarkColor = nullptr;
  TPlacePicker* Place = nullptr;
  TChipBar* Direction = nullptr;
  TKelvoSlider* MarkMargin = nullptr;
  TKelvoSwitch* MarkShadow = nullptr;
  TKelvoSwitch* MarkTiled = nullptr;
  QComboBox* Metadata = nullptr;
  QLineEdit* Author = nullptr;
  QLineEdit* Copyright = nullptr;
  QComboBox* Destination = nullptr;
  QLineEdit* Subfolder = nullptr;
  QWidget* BoxSubfolder = nullptr;
  QLineEdit* CustomFolder = nullptr;
  QPushButton* Browse = nullptr;
  QWidget* BoxCustom = nullptr;
  QLineEdit* Template = nullptr;
  QLabel* Example = nullptr;
  QComboBox* Conflict = nullptr;
  TKelvoSwitch* OpenFolder = nullptr;
  // Preview column.
  TExportPreview* Preview = nullptr;
  TChipBar* Scope = nullptr;
  TChipBar* FilterStatus = nullptr;
  TChipBar* FilterRating = nullptr;
  TChipBar* FilterColors = nullptr;
  QLabel* Summary = nullptr;
  QPushButton* ButtonGo = nullptr;
  QPushButton* ButtonCancel = nullptr;
};

// The modal window in which the user prepares an export (666 x 680): a page of seven collapsible
// sections on the left that edits a working copy of the settings, and on the right the current
// photo's thumbnail with the watermark as it will be drawn, the scope (current photo or whole
// folder) with its marks filter, and a summary. It writes nothing and starts nothing: Export hands
// the normalised settings and the chosen paths back to the caller. Main thread only.
class TFormExport : public QDialog {
  Q_OBJECT

 public:
  // The dialog built and filled from the normalised settings, not yet shown. The scope is the
  // whole folder when the request has no current photo.
  TFormExport(const TExportRequest& request, const TExportSettings& settings, QWidget* owner);
  ~TFormExport() override;

  // Shows the dialog modally. On Export the settings become the edited ones and paths the chosen
  // photos in the filmstrip's order, and the result is true; otherwise the settings stay as they
  // were, paths is empty and the result false.
  static bool Execute(const TExportRequest& request, TExportSettings& settings, QStringList& paths,
                      QWidget* owner = nullptr);
  // The export command once its request is made: the settings of "export.json" into the dialog,
  // and on Export the edited settings saved and the chosen photos exported under the progress
  // window, which returns when closed. False when the dialog was cancelled; nothing is saved then.
  static bool ExportWithDialog(const TExportRequest& request, QWidget* owner = nullptr);

  const TFormExportControls& Controls() const { return fControls; }
  const TExportSettings& Settings() const { return fSettings; }
  bool ScopeFolder() const { return fScopeFolder; }
  bool SectionOpen(int section) const { return fSectionOpen[size_t(section)]; }
  QLabel* SectionHeader(int section) const { return fSectionHeaders[size_t(section)]; }
  QScrollArea* Page() const { return fPage; }
  QScrollArea* Column() const { return fColumn; }
  // The summary lines joined by CR LF.
  const QString& SummaryText() const { return fSummaryText; }

  // The photos Export would hand back: the current photo alone, the whole folder, or the folder's
  // photos whose marks pass the filter (the marks read once, on the first need).
  QStringList Paths();
  // The example file name of the template for the current photo (DSC_0042 without one).
  QString ExampleName();
  // Brings every control's state, the summary and the preview in line with the settings.
  void UpdateUi();

  static constexpr int SectionCount = 7;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TPageItem {
    QWidget* Widget;
    int TopMargin;
    int BottomMargin;
  };

  // FormExport.cpp: the page, the column and Export.
  void Build();
  void BuildFormat();
  void BuildSize();
  void BuildWatermark();
  void BuildFiles();
  void BuildColumn(QWidget* parent);
  void GoClick();
  // FormExportPage.cpp: building blocks of the left page and section visibility.
  void Place(QWidget* widget, int bottomMargin, int height = -1, int topMargin = 0);
  QLabel* MakeLabel(QWidget* parent, const QString& text, float fontSize, bool dim, bool bold,
                    float width);
  void Section(const char* key, bool open);
  QLabel* Note(const QString& text);
  QWidget* Labeled(const char* key, QWidget* control, int controlHeight);
  TKelvoSlider* MakeSlider(const char* key, double min, double max, double defaultValue,
                           double step, int decimals);
  QComboBox* MakeCombo(const std::vector<const char*>& keys);
  TKelvoSwitch* MakeSwitch(const char* key);
  QLineEdit* MakeEdit();
  TChipBar* MakeChips(const QStringList& texts, std::function<void(int index)> picked,
                      QWidget* parent = nullptr);
  QWidget* RowOf(TKelvoSwitch* control) const;
  void SetVis(QWidget* widget, bool visible);
  bool SectionIsOpen(QWidget* widget) const;
  void ApplySections();
  void LayoutPage();
  void SectionClick(int section);
  // FormExportState.cpp: settings to controls and back.
  void ToControls();
  void ControlChanged(QWidget* sender);
  void ReadControl(QWidget* sender);
  void FormatPicked(int index);
  void PresetPicked(int index);
  void UpdateFormatControls();
  void UpdateEnabledControls();
  void UpdateFilterControls();
  void UpdatePreview();
  void BrowseClick();
  // FormExportPaths.cpp: the photos, the summary and the example.
  void LoadMarks();
  qsizetype PathCount();
  bool Passes(const TPhotoMarks& marks) const;
  bool FolderCheck() const;
  QString MakeSummary(qint64 count);
  QString ExampleNameFor(qsizetype count) const;

  TExportSettings fSettings;
  TExportRequest fRequest;
  bool fScopeFolder = false;
  bool fUpdating = false;
  std::vector<const char*> fSectionKeys;
  std::vector<QLabel*> fSectionHeaders;
  std::array<bool, SectionCount> fSectionOpen{};
  int fCurrentSection = -1;
  QHash<QWidget*, int> fSectionOf;
  QHash<QWidget*, bool> fManaged;
  std::vector<TPageItem> fPageOrder;
  TFormExportControls fControls;
  QScrollArea* fPage = nullptr;
  QWidget* fPageBody = nullptr;
  QScrollArea* fColumn = nullptr;
  QString fSummaryText;
  std::vector<TPhotoMarks> fMarks;
  bool fMarksLoaded = false;
  QImage fPreviewBitmap;
  TTextRasterizer fRasterizer;
};
