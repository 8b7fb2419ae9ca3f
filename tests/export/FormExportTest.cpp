/*
 * Drives the export dialog through its controls and checks the settings, photo paths and summary
 * it gives. Each form gets a request with the current photo and its folder, plus settings that it
 * works on as a copy. FormExportSeams holds replaceable functions for reading marks, choosing a
 * folder, showing the dialog and running the export; tests that call Execute act inside ShowModal.
 * The seams and the WebP state outlive a single test, so the fixture sets them before and restores
 * the seams after.
 */
#include "export/FormExport.h"

#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include "controls/ChipBar.h"
#include "controls/KelvoSlider.h"
#include "controls/KelvoSwitch.h"
#include "core/ControlOpacity.h"
#include "export/ExportPreview.h"
#include "export/ExportSettingsFile.h"
#include "export/PlacePicker.h"
#include "export/WebpWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetKit.h"

namespace {

// The order is the filmstrip order that Paths must keep. Tests refer to the photos by index, and
// none of the files exists.
const QStringList Folder = {"/photos/a.nef", "/photos/b.nef", "/photos/c.nef", "/photos/d.nef",
                            "/photos/e.nef"};

TPhotoMarks Marks(int rating, TMarkColor color, TReviewStatus status) {
  TPhotoMarks marks;
  marks.Rating = rating;
  marks.Color = color;
  marks.Status = status;
  return marks;
}

// The default current photo is b. An empty string means that no photo is current.
TExportRequest Request(const QString& current = Folder[1]) {
  TExportRequest request;
  request.CurrentPath = current;
  request.FolderPaths = Folder;
  return request;
}

// Makes WebP writable through the system's libwebp, or not at all, for the rest of the process.
void InstallWebp(bool available) {
  TTempFolder program;
  SearchWebpFor(program.Path(), available, CwebpTimeoutMs, true);
}

// Clicks the middle of a chip as a user would. A failed ASSERT leaves only this helper, so the
// test goes on with the old selection.
void Pick(TChipBar* chips, int index) {
  ASSERT_TRUE(chips->isEnabled());
  Click(chips, chips->Rects()[size_t(index)].center());
}

// SummaryText separates its lines with CR and LF, whereas the label in the window uses LF alone.
QStringList Lines(const QString& summary) {
  return summary.split(QStringLiteral("\r\n"));
}

// The marks of the folder's photos (d has none) and a count of every sidecar read.
class FormExport : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    // Repeated for each test, because one of them takes WebP away for the process.
    InstallWebp(true);
    fMarks = {{Folder[0], Marks(4, mcRed, rsApproved)},
              {Folder[1], Marks(2, mcNone, rsRejected)},
              {Folder[2], Marks(5, mcGreen, rsRejected)},
              {Folder[4], Marks(3, mcRed, rsInProgress)}};
    // Photos without marks are counted too, so a full pass over the folder makes five reads.
    FormExportSeams().ReadMarks = [this](const QString& path) {
      ++fReads;
      return fMarks.value(path, TPhotoMarks::None());
    };
    FormExportSeams().ChooseFolder = [this](QWidget*, const QString& title, const QString& start) {
      // Records the title and the start folder. An empty fChosen plays a chooser that was
      // cancelled.
      fChooser << title + " @" + start;
      return fChosen;
    };
  }
  // The replaced functions hold a pointer to this fixture and must not stay behind once it is
  // gone.
  void TearDown() override { FormExportSeams() = RealFormExportSeams(); }

  QHash<QString, TPhotoMarks> fMarks;
  int fReads = 0;
  QStringList fChooser;
  QString fChosen;
};

}  // namespace

TEST_F(FormExport, WindowPlacesPageColumnAndButtons) {
  TFormExport form(Request(), DefaultExportSettings(), nullptr);
  form.show();
  const TFormExportControls& c = form.Controls();
  EXPECT_EQ(form.size(), QSize(666, 680));
  EXPECT_EQ(form.windowTitle(), "Export");
  EXPECT_EQ(form.Page()->geometry(), QRect(0, 0, 322, 680));
  // Geometry is relative to the parent widget, so nested controls are mapped to the window before
  // their edges are compared.
  const auto inWindow = [&](QWidget* widget) {
    return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
  };
  // The right side has 12 all round; the buttons end at its right edge, Cancel rightmost.
  EXPECT_EQ(inWindow(c.ButtonCancel).right() + 1, 322 + 12 + 320);
  EXPECT_EQ(inWindow(c.ButtonCancel).bottom() + 1, 680 - 12);
  EXPECT_EQ(inWindow(c.ButtonGo).right() + 1 + 8, inWindow(c.ButtonCancel).left());
  EXPECT_TRUE(c.ButtonGo->isDefault());
  EXPECT_EQ(inWindow(c.Preview), QRect(334, 12, 300, 210));
  // The column ends above the bottom margin of 12 and the button row of 38, at 630.
  EXPECT_EQ(inWindow(form.Column()).bottom() + 1, 680 - 12 - 38);
  EXPECT_EQ(c.Place->size(), QSize(132, 84));
  EXPECT_EQ(c.Lossless->size(), QSize(44, 22));
  // A header, then what its section holds, each control's margin below it.
  EXPECT_EQ(form.SectionHeader(0)->geometry(), QRect(12, 8 + 4, 322 - 24 - 10, 22));
  // Margin 8, header offset 4, header height 22 and the gap of 8 add up to 42.
  EXPECT_EQ(c.Presets->y(), 8 + 4 + 22 + 8);
}

TEST_F(FormExport, ScopeStartsOnTheCurrentPhotoAndReadsNoSidecarForIt) {
  TExportSettings settings;
  settings.FilterColors = 0x04;  // a closed filter: red only
  TFormExport form(Request(), settings, nullptr);
  const TFormExportControls& c = form.Controls();
  EXPECT_FALSE(form.ScopeFolder());
  EXPECT_TRUE(c.Scope->IsSelected(0));
  EXPECT_EQ(c.Scope->Items()[1].Text, "Whole folder (5)");
  EXPECT_EQ(form.Paths(), QStringList{Folder[1]});
  // The filter applies to the folder only, so its chips are disabled while the current photo is
  // the scope.
  EXPECT_FALSE(c.FilterStatus->isEnabled());
  EXPECT_EQ(Lines(form.SummaryText()).last(), "1 photo");
  EXPECT_EQ(fReads, 0);

  Pick(c.Scope, 1);
  // Only a and e are red.
  EXPECT_EQ(form.Paths(), QStringList({Folder[0], Folder[4]}));
  EXPECT_EQ(fReads, 5);  // once per photo, in the first UpdateUi that needed them
  // Three clicks leave the bit for no colour switched on, and the filter goes from 0x04 to 0x05.
  for (int i = 0; i < 3; ++i)
    Pick(c.FilterColors, 0);  // toggles "None" and reads nothing more
  // Neither a change elsewhere nor a direct UpdateUi may read the marks again, as reading a
  // sidecar per photo on each update would be slow in a big folder.
  c.Quality->SetValue(40);
  form.UpdateUi();
  EXPECT_EQ(fReads, 5);
  // Red or no colour lets through a, b, e and the unmarked d. Only the green c stays out.
  EXPECT_EQ(form.Paths(), QStringList({Folder[0], Folder[1], Folder[3], Folder[4]}));
}

TEST_F(FormExport, WithoutACurrentPhotoTheWholeFolderGoesAndAnOpenFilterReadsNothing) {
  TFormExport form(Request(QString()), DefaultExportSettings(), nullptr);
  const TFormExportControls& c = form.Controls();
  EXPECT_TRUE(form.ScopeFolder());
  EXPECT_TRUE(c.Scope->IsSelected(1));
  EXPECT_EQ(form.Paths(), Folder);
  EXPECT_TRUE(c.ButtonGo->isEnabled());
  // An open filter lets each photo pass whatever its marks are, so none are read.
  EXPECT_EQ(fReads, 0);

  // The current photo can be chosen even when there is none. The list is then empty and exporting
  // is disabled.
  Pick(c.Scope, 0);
  EXPECT_TRUE(form.Paths().isEmpty());
  EXPECT_FALSE(c.ButtonGo->isEnabled());
  EXPECT_EQ(Lines(form.SummaryText()).last(), "0 photos");
  EXPECT_EQ(fReads, 0);
}

TEST_F(FormExport, FilterChipsSelectTheFolderPhotos) {
  struct TCase {
    const char* name;
    std::function<void(const TFormExportControls&)> act;
    QStringList paths;
  } cases[] = {
      {"rejected off",
       [](auto& c) { Pick(c.FilterStatus, rsRejected); },
       {Folder[0], Folder[3], Folder[4]}},
      {"three stars and more",
       [](auto& c) { Pick(c.FilterRating, 3); },
       {Folder[0], Folder[2], Folder[4]}},
      {"back to any",
       [](auto& c) {
         // The rating chips are a single choice, so "any" replaces the five stars and the whole
         // folder returns.
         Pick(c.FilterRating, 5);
         Pick(c.FilterRating, 0);
       },
       Folder},
      {"unmarked only: no colour, status unset, any stars",
       [](auto& c) {
         // Turns off the colours from yellow to white, which leaves "none". The statuses below are
         // reduced to unset in the same way. b has no colour but is rejected, so just d remains.
         for (int color = mcYellow; color <= mcWhite; ++color)
           Pick(c.FilterColors, color);
         for (int status = rsApproved; status <= rsRejected; ++status)
           Pick(c.FilterStatus, status);
       },
       {Folder[3]}},
      {"nothing passes",
       [](auto& c) {
         // Five stars leave only c. It is green, so turning red off does not remove it.
         Pick(c.FilterRating, 5);
         Pick(c.FilterColors, mcRed);
       },
       {Folder[2]}},
  };
  for (const TCase& test : cases) {
    // A new form for each case, as the filter clicks would add up otherwise.
    TFormExport form(Request(QString()), DefaultExportSettings(), nullptr);
    test.act(form.Controls());
    EXPECT_EQ(form.Paths(), test.paths) << test.name;
    EXPECT_EQ(form.Controls().ButtonGo->isEnabled(), !test.paths.isEmpty()) << test.name;
  }
  TFormExport form(Request(QString()), DefaultExportSettings(), nullptr);
  // c is the only photo with five stars and it is rejected, so the two filters together leave
  // nothing.
  Pick(form.Controls().FilterRating, 5);
  Pick(form.Controls().FilterStatus, rsRejected);
  EXPECT_TRUE(form.Paths().isEmpty());
  EXPECT_FALSE(form.Controls().ButtonGo->isEnabled());
  EXPECT_EQ(Lines(form.SummaryText()).last(), "0 photos");
  // The lit chips follow the bits.
  EXPECT_FALSE(form.Controls().FilterStatus->IsSelected(rsRejected));
  EXPECT_TRUE(form.Controls().FilterStatus->IsSelected(rsApproved));
  EXPECT_TRUE(form.Controls().FilterRating->IsSelected(5));
  // All five status bits make 31. Without the rejected bit, 16, there remain 15.
  EXPECT_EQ(form.Settings().FilterStatuses, 15);
}

TEST_F(FormExport, CancelLeavesSettingsAndPathsAlone) {
  TExportSettings settings;
  settings.Quality = 250;  // normalised inside only
  settings.Author = "A";
  const TExportSettings before = settings;
  for (const bool byClose : {false, true}) {
    // Takes the place of the modal loop: it changes the form, leaves it by button or by closing
    // the window, and returns the result that Execute then acts on.
    FormExportSeams().ShowModal = [byClose](TFormExport& form) {
      const TFormExportControls& c = form.Controls();
      Pick(c.Format, efPng);
      c.Author->setText("B");
      if (byClose)
        form.close();
      else
        Click(c.ButtonCancel, QPointF(5, 5));
      return form.result();
    };
    // Filled beforehand to show that Execute empties the list on cancel as well.
    QStringList paths = {"stale"};
    EXPECT_FALSE(TFormExport::Execute(Request(), settings, paths));
    // The caller's quality is still 250, although the form worked with a corrected value.
    EXPECT_EQ(settings, before);
    EXPECT_TRUE(paths.isEmpty());
  }
}

TEST_F(FormExport, ExportGivesTheNormalisedSettingsAndThePathsInFilmstripOrder) {
  TExportSettings settings;
  settings.Quality = 250;
  settings.LongSide = 20000;
  settings.Watermark.Italic = true;
  settings.Watermark.ColorRgb = 0x123456;
  FormExportSeams().ShowModal = [](TFormExport& form) {
    const TFormExportControls& c = form.Controls();
    EXPECT_EQ(c.Quality->Value(), 100);
    Pick(c.Scope, 1);
    Pick(c.FilterStatus, rsRejected);
    c.Author->setText(" Ann ");
    c.Template->setText("  {name}_{seq} ");
    Click(c.ButtonGo, QPointF(5, 5));
    return form.result();
  };
  QStringList paths;
  ASSERT_TRUE(TFormExport::Execute(Request(), settings, paths));
  // b and c are rejected and drop out, and the rest keeps the order of the folder.
  EXPECT_EQ(paths, QStringList({Folder[0], Folder[3], Folder[4]}));
  TExportSettings expected;
  expected.Quality = 100;
  expected.LongSide = 20000;  // in the settings' range, beyond the slider's
  expected.Watermark.Italic = true;
  expected.Watermark.ColorRgb = 0x123456;
  expected.FilterStatuses = 15;
  expected.Author = " Ann ";               // as typed
  expected.NameTemplate = "{name}_{seq}";  // trimmed
  EXPECT_EQ(settings, expected);
}

TEST_F(FormExport, ExportCommandSavesTheSettingsAndRunsOnlyOnExport) {
  TExportSettings stored;
  stored.Quality = 70;
  SaveExportSettings(stored);
  QStringList runs;
  FormExportSeams().RunExport = [&](const QStringList& paths, const TExportSettings& settings,
                                    QWidget*) {
    runs << paths.join(',') + QStringLiteral(" q%1").arg(settings.Quality);
  };
  // Cancel comes first on purpose. The second pass expects to load 70 again, which fails if the
  // cancelled dialog had saved its 55.
  for (const bool go : {false, true}) {
    FormExportSeams().ShowModal = [go](TFormExport& form) {
      EXPECT_EQ(form.Settings().Quality, 70);
      form.Controls().Quality->SetValue(55);
      Click(go ? form.Controls().ButtonGo : form.Controls().ButtonCancel, QPointF(5, 5));
      return form.result();
    };
    EXPECT_EQ(TFormExport::ExportWithDialog(Request()), go);
    EXPECT_EQ(LoadExportSettings().Quality, go ? 55 : 70);
  }
  // Two passes but one run, with the quality set in the dialog.
  EXPECT_EQ(runs, QStringList{Folder[1] + " q55"});
  // This fixture does not remove the settings file, so the test does it itself.
  QFile::remove(ExportSettingsFileName());
}

TEST_F(FormExport, SlidersShowOutOfRangeSettingsClampedUntilMoved) {
  TExportSettings settings;
  settings.Resize = true;
  settings.LongSide = 20000;
  settings.Watermark.Opacity = 2;
  TFormExport form(Request(), settings, nullptr);
  const TFormExportControls& c = form.Controls();
  // The sliders cover less than the settings allow: 20000 shows as 12000 and opacity 2 as 5, while
  // the stored values and the summary keep the originals.
  EXPECT_EQ(c.LongSide->Value(), 12000);
  EXPECT_EQ(c.MarkOpacity->Value(), 5);
  EXPECT_EQ(Lines(form.SummaryText())[1], "long side 20000 px");
  Pick(c.Presets, 3);  // refilling the controls writes nothing back
  // If filling the controls counted as a change, the slider's 5 would have replaced the 2.
  EXPECT_EQ(form.Settings().Watermark.Opacity, 2);

  c.LongSide->SetValue(3000.4);
  // The long side is a whole number of pixels, so 3000.4 becomes 3000. The watermark size below
  // keeps its fraction.
  EXPECT_EQ(form.Settings().LongSide, 3000);
  c.MarkSize->SetValue(2.5);
  EXPECT_EQ(form.Settings().Watermark.SizePct, 2.5);
}

TEST_F(FormExport, FormatsShowTheirControlsAndKeepOrDropSixteenBits) {
  TFormExport form(Request(), DefaultExportSettings(), nullptr);
  const TFormExportControls& c = form.Controls();
  EXPECT_FALSE(c.Quality->isHidden());
  EXPECT_FALSE(c.BoxChroma->isHidden());
  EXPECT_TRUE(c.BoxBits->isHidden());

  // GIF has no resolution and no profile here, so these controls are disabled and the summary
  // loses its dpi line.
  Pick(c.Format, efGif);
  EXPECT_TRUE(c.Quality->isHidden());
  EXPECT_FALSE(c.GifColors->isHidden());
  EXPECT_FALSE(c.Space->isEnabled());
  EXPECT_FALSE(c.Dpi->isEnabled());
  EXPECT_FALSE(c.DpiChips->isEnabled());
  // The switch is tested through its parent, because the row is disabled and dimmed as a whole.
  EXPECT_FALSE(c.Embed->parentWidget()->isEnabled());
  EXPECT_FLOAT_EQ(Opacity(c.Embed->parentWidget()), 0.4f);
  EXPECT_EQ(Lines(form.SummaryText())[2], "sRGB");
  EXPECT_EQ(Lines(form.SummaryText()).size(), 4);  // no dpi line

  Pick(c.Format, efPng);
  Pick(c.Bits, 1);
  Pick(c.Format, efTiff);
  // PNG and TIFF both have 16 bits, so the choice survives the change between them.
  EXPECT_EQ(form.Settings().BitDepth, 16);
  EXPECT_TRUE(c.Bits->IsSelected(1));
  // JPEG has only 8 bits. Passing through it lowers the depth, and going back to TIFF does not
  // bring 16 back.
  Pick(c.Format, efJpeg);
  Pick(c.Format, efTiff);
  EXPECT_EQ(form.Settings().BitDepth, 8);
  EXPECT_TRUE(c.Bits->IsSelected(0));
  EXPECT_TRUE(c.Format->IsSelected(efTiff));
  EXPECT_FALSE(c.BoxTiff->isHidden());
  EXPECT_TRUE(c.Space->isEnabled());
  EXPECT_FLOAT_EQ(Opacity(c.Embed->parentWidget()), 1.0f);

  Pick(c.Format, efWebp);
  EXPECT_FALSE(c.Quality->isHidden());
  Click(c.Lossless, QPointF(5, 5));
  EXPECT_TRUE(form.Settings().WebpLossless);
  // Quality means nothing for lossless WebP, so its slider goes away.
  EXPECT_TRUE(c.Quality->isHidden());
  EXPECT_TRUE(c.WebpNote->isHidden());
}

TEST_F(FormExport, SummaryOfEachFormat) {
  struct TCase {
    // Changes the default settings before the form is made. The expected summary shows which lines
    // a format has: WebP and GIF come without dpi.
    std::function<void(TExportSettings&)> set;
    QString summary;
  } cases[] = {
      {[](auto&) {}, "JPEG, quality 90\r\nfull size\r\nsRGB\r\n240 dpi\r\n1 photo"},
      {[](auto& s) {
         s.Format = efPng;
         s.BitDepth = 16;
         s.EmbedProfile = false;
       },
       "PNG, 16-bit\r\nfull size\r\nsRGB (no profile)\r\n240 dpi\r\n1 photo"},
      {[](auto& s) {
         s.Format = efTiff;
         s.Resize = true;
         s.LongSide = 3000;
         s.Space = osAdobeRgb;
         s.Dpi = 300;
       },
       "TIFF, 8-bit\r\nlong side 3000 px\r\nAdobe RGB (1998)\r\n300 dpi\r\n1 photo"},
      {[](auto& s) {
         s.Format = efWebp;
         s.Quality = 75;
         s.Space = osDisplayP3;
       },
       "WebP, quality 75\r\nfull size\r\nDisplay P3\r\n1 photo"},
      {[](auto& s) {
         s.Format = efWebp;
         s.WebpLossless = true;
         s.Space = osProPhoto;
       },
       "WebP, lossless\r\nfull size\r\nProPhoto RGB\r\n1 photo"},
      {[](auto& s) {
         s.Format = efGif;
         s.GifColors = 64;
         // The stored space is ProPhoto, but GIF is summed up as sRGB.
         s.Space = osProPhoto;
         s.Folder = xfCustom;
         // A relative path does not count as a chosen folder, so the request to choose one is
         // added as the last line.
         s.CustomFolder = "relative/out";
       },
       "GIF, 64 colors\r\nfull size\r\nsRGB\r\n1 photo\r\nChoose the destination folder."},
  };
  for (const TCase& test : cases) {
    TExportSettings settings;
    test.set(settings);
    TFormExport form(Request(), settings, nullptr);
    EXPECT_EQ(form.SummaryText(), test.summary);
    EXPECT_EQ(form.Controls().Summary->text(), QString(test.summary).replace("\r\n", "\n"));
  }
  // Declared before the form, which takes its texts from the current language. With no current
  // photo the whole folder of five is counted.
  TScopedLanguage italian(alItalian);
  TFormExport form(Request(QString()), DefaultExportSettings(), nullptr);
  EXPECT_EQ(Lines(form.SummaryText()).last(), "5 foto");
}

TEST_F(FormExport, StartingPointsKeepTheUsersOwnFields) {
  TExportSettings settings;
  settings.Format = efPng;
  settings.BitDepth = 16;
  settings.Watermark.Enabled = true;
  settings.Watermark.Text = "(c) me";
  settings.Author = "Ann";
  settings.Folder = xfCustom;
  settings.CustomFolder = "/out";
  settings.Quality = 50;
  TFormExport form(Request(), settings, nullptr);
  const TFormExportControls& c = form.Controls();
  // A starting point replaces format, size, sharpening and metadata, but not what belongs to the
  // user: watermark, author and destination stay. The stored 16 bits fall to 8 with JPEG.
  Pick(c.Presets, 0);
  const TExportSettings& web = form.Settings();
  EXPECT_EQ(web.Format, efJpeg);
  EXPECT_EQ(web.BitDepth, 8);
  EXPECT_EQ(web.Quality, 85);
  EXPECT_EQ(web.Chroma, jcHalf);
  EXPECT_TRUE(web.Resize);
  EXPECT_EQ(web.Sharpen, shScreen);
  EXPECT_EQ(web.Dpi, 72);
  EXPECT_EQ(web.Metadata, xmCopyright);
  EXPECT_EQ(web.Watermark, settings.Watermark);
  EXPECT_EQ(web.Author, "Ann");
  EXPECT_EQ(web.Folder, xfCustom);
  EXPECT_EQ(web.CustomFolder, "/out");
  EXPECT_TRUE(c.Presets->IsSelected(0));
  // The controls have to be refilled too, otherwise they would still show the old settings.
  EXPECT_TRUE(c.Format->IsSelected(efJpeg));
  EXPECT_EQ(c.Chroma->currentIndex(), jcHalf);
  EXPECT_TRUE(c.Resize->Checked());
  EXPECT_TRUE(c.LongSideChips->IsSelected(2));
  EXPECT_TRUE(c.DpiChips->IsSelected(0));

  Pick(c.Presets, 2);
  EXPECT_EQ(form.Settings().Format, efTiff);
  EXPECT_EQ(form.Settings().BitDepth, 16);
  EXPECT_EQ(form.Settings().Space, osProPhoto);
  // Each starting point builds on the defaults. Neither the 85 of the first one nor the user's own
  // 50 is left over.
  EXPECT_EQ(form.Settings().Quality, 90);  // from the defaults, not from Web
  EXPECT_FALSE(form.Settings().Resize);
  EXPECT_FALSE(c.Presets->IsSelected(0));
  Pick(c.Presets, 3);
  EXPECT_EQ(form.Settings().Format, efWebp);
  EXPECT_TRUE(form.Settings().WebpLossless);
}

TEST_F(FormExport, ColourOutsideTheFourAndItalicAreKept) {
  TExportSettings settings;
  settings.Watermark.ColorRgb = 0x123456;
  settings.Watermark.Italic = true;
  TFormExport form(Request(), settings, nullptr);
  const TFormExportControls& c = form.Controls();
  // The box offers four colours and shows the first for any other. That display must not be
  // written back when another control changes.
  EXPECT_EQ(c.MarkColor->currentText(), "White");
  c.MarkOpacity->SetValue(80);
  EXPECT_EQ(form.Settings().Watermark.ColorRgb, 0x123456u);
  // Another entry is picked first because the box already stands on White: setting the same index
  // again sends no signal, and the old colour would stay.
  c.MarkColor->setCurrentIndex(3);
  EXPECT_EQ(form.Settings().Watermark.ColorRgb, 0xF28C28u);
  c.MarkColor->setCurrentIndex(0);
  EXPECT_EQ(form.Settings().Watermark.ColorRgb, 0xFFFFFFu);
  EXPECT_TRUE(form.Settings().Watermark.Italic);
}

TEST_F(FormExport, ExampleNameFollowsTemplateAndCurrentPhoto) {
  TExportSettings settings;
  // A blank template counts as "{name}", and without a current photo a fixed sample name is used.
  settings.NameTemplate = "   ";
  TFormExport none(Request(QString()), settings, nullptr);
  EXPECT_EQ(none.ExampleName(), "DSC_0042.jpg");
  EXPECT_EQ(none.Controls().Example->text(), "Example: DSC_0042.jpg");

  TFormExport form(Request("/photos/IMG.7.nef"), DefaultExportSettings(), nullptr);
  // Only the last suffix is cut off, so the dot inside the name stays.
  EXPECT_EQ(form.ExampleName(), "IMG.7.jpg");
  Pick(form.Controls().Format, efTiff);
  form.Controls().Template->setText("{name}-{seq}");
  // The number is padded to two digits.
  EXPECT_EQ(form.Controls().Example->text(), "Example: IMG.7-01.tif");
}

TEST_F(FormExport, CustomFolderNeedsARootedChoice) {
  TFormExport form(Request(), DefaultExportSettings(), nullptr);
  const TFormExportControls& c = form.Controls();
  EXPECT_TRUE(c.BoxCustom->isHidden());
  c.Destination->setCurrentIndex(xfCustom);  // blank: the chooser opens at once, and is cancelled
  // With no folder set, the chooser starts where the current photo lies.
  EXPECT_EQ(fChooser, QStringList{"Choose the destination folder @/photos"});
  EXPECT_FALSE(c.BoxCustom->isHidden());
  EXPECT_TRUE(c.BoxSubfolder->isHidden());
  EXPECT_FALSE(c.ButtonGo->isEnabled());
  EXPECT_EQ(Lines(form.SummaryText()).last(), "Choose the destination folder.");

  // A relative path is refused. An absolute one below is accepted before it exists, and its outer
  // blanks are trimmed in the settings.
  c.CustomFolder->setText("out/here");
  EXPECT_FALSE(c.ButtonGo->isEnabled());
  c.CustomFolder->setText("  /not/yet/made ");
  EXPECT_TRUE(c.ButtonGo->isEnabled());
  EXPECT_EQ(form.Settings().CustomFolder, "/not/yet/made");

  TTempFolder existing;
  c.CustomFolder->setText(existing.Path());
  fChosen = "/picked";
  Click(c.Browse, QPointF(5, 5));
  // An existing custom folder is where the chooser starts. What is picked goes into both the edit
  // box and the settings.
  EXPECT_EQ(fChooser.last(), "Choose the destination folder @" + existing.Path());
  EXPECT_EQ(c.CustomFolder->text(), "/picked");
  EXPECT_EQ(form.Settings().CustomFolder, "/picked");

  c.Destination->setCurrentIndex(xfSubfolder);
  c.Destination->setCurrentIndex(xfCustom);  // not blank: no chooser
  // Two calls so far, the first automatic one and the one from Browse. Coming back with a folder
  // already set adds none.
  EXPECT_EQ(fChooser.size(), 2);
}

TEST_F(FormExport, WatermarkSwitchesEnableItsControls) {
  TFormExport form(Request(), DefaultExportSettings(), nullptr);
  const TFormExportControls& c = form.Controls();
  EXPECT_FALSE(c.MarkText->isEnabled());
  EXPECT_FALSE(c.Place->isEnabled());
  // Bold stays usable while the watermark is off, unlike the controls checked around it.
  EXPECT_TRUE(c.MarkBold->isEnabled());
  Click(c.MarkOn, QPointF(5, 5));
  // The casts give the list a single element type, since the controls are of different classes.
  for (QWidget* control :
       {(QWidget*)c.MarkText, (QWidget*)c.MarkFont, (QWidget*)c.MarkSize, (QWidget*)c.MarkOpacity,
        (QWidget*)c.MarkColor, (QWidget*)c.Place, (QWidget*)c.MarkMargin})
    EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
  Press(c.Place, c.Place->CellRect(wpTop).center());
  EXPECT_EQ(form.Settings().Watermark.Place, wpTop);

  // A tiled text covers the picture, so place and margin no longer apply, while the text and the
  // rest stay enabled.
  Click(c.MarkTiled, QPointF(5, 5));
  EXPECT_FALSE(c.Place->isEnabled());
  EXPECT_FALSE(c.MarkMargin->isEnabled());
  EXPECT_FLOAT_EQ(Opacity(c.Place), 0.4f);
  EXPECT_TRUE(c.MarkText->isEnabled());
  c.MarkFont->setEditText(" Georgia ");
  // The font box takes typed names, not just listed ones, and trims them.
  EXPECT_EQ(form.Settings().Watermark.FontName, "Georgia");
}

TEST_F(FormExport, WebpMissingShowsTheNoteAndDisablesExport) {
  InstallWebp(false);
  TFormExport form(Request(), DefaultExportSettings(), nullptr);
  const TFormExportControls& c = form.Controls();
  // A missing WebP writer blocks exporting only while WebP is the chosen format. Picking PNG below
  // enables it again.
  EXPECT_TRUE(c.ButtonGo->isEnabled());
  Pick(c.Format, efWebp);
  EXPECT_FALSE(c.WebpNote->isHidden());
  EXPECT_EQ(c.WebpNote->text(),
            "WebP cannot be written: neither the WebP library nor the cwebp "
            "program was found.");
  EXPECT_FALSE(c.ButtonGo->isEnabled());
  Pick(c.Format, efPng);
  EXPECT_TRUE(c.WebpNote->isHidden());
  EXPECT_TRUE(c.ButtonGo->isEnabled());
}

TEST_F(FormExport, SectionHeadersFoldTheirControls) {
  TFormExport form(Request(), DefaultExportSettings(), nullptr);
  form.show();
  const TFormExportControls& c = form.Controls();
  EXPECT_TRUE(form.SectionOpen(1));
  EXPECT_FALSE(form.SectionOpen(2));
  // Folding hides the row around the switch, so the parent is asked and not the switch itself.
  EXPECT_TRUE(c.Resize->parentWidget()->isHidden());
  EXPECT_EQ(form.SectionHeader(2)->text(), "▸  Size");
  EXPECT_EQ(form.SectionHeader(1)->text(), "▾  Format");

  RoutedClick(form.SectionHeader(2), QPoint(5, 5));
  EXPECT_FALSE(c.Resize->parentWidget()->isHidden());
  EXPECT_EQ(form.SectionHeader(2)->text(), "▾  Size");
  RoutedClick(form.SectionHeader(1), QPoint(5, 5));
  EXPECT_TRUE(c.Quality->isHidden());
  // Unfolding must not simply show everything in the section: controls that the format hides have
  // to stay hidden, as the check after the next click shows.
  EXPECT_TRUE(c.BoxBits->isHidden());
  RoutedClick(form.SectionHeader(1), QPoint(5, 5));
  EXPECT_FALSE(c.Quality->isHidden());
  EXPECT_TRUE(c.BoxBits->isHidden());  // managed: JPEG has no 16 bits
  // Shown controls stand in placing order, one under the other.
  EXPECT_LT(c.Quality->geometry().bottom(), c.BoxChroma->geometry().top());
  EXPECT_LT(c.BoxChroma->geometry().bottom(), form.SectionHeader(2)->geometry().top());
}

TEST_F(FormExport, PreviewShowsTheThumbnailWithOnlyTheWatermark) {
  TExportRequest request = Request();
  request.PreviewWidth = 60;
  request.PreviewHeight = 40;
  // The length is given because a plain string would end at the zero byte. That fourth byte is not
  // used as opacity: the pixels are expected opaque, 0xFF906030.
  for (int i = 0; i < 60 * 40; ++i)
    request.PreviewBgra.append(QByteArray("\x30\x60\x90\x00", 4));  // blue 0x30, red 0x90
  TExportSettings settings;
  // Size and colour space are set to values that would change the picture if the preview applied
  // them. It must stay 60 x 40 with its own colours.
  settings.Resize = true;
  settings.LongSide = 100;
  settings.Space = osProPhoto;
  TFormExport form(request, settings, nullptr);
  const QImage& plain = form.Controls().Preview->Picture();
  ASSERT_EQ(plain.size(), QSize(60, 40));
  for (const QPoint at : {QPoint(0, 0), QPoint(59, 39), QPoint(30, 20)})
    EXPECT_EQ(plain.pixel(at), 0xFF906030u);

  const TFormExportControls& c = form.Controls();
  Click(c.MarkOn, QPointF(5, 5));
  c.MarkText->setText("WWWW");
  c.MarkSize->SetValue(20);
  // A copy, taken once the watermark is set, so that its pixels can be compared with the plain
  // colour.
  const QImage marked = c.Preview->Picture();
  int changed = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      changed += marked.pixel(x, y) != 0xFF906030u;
  // A lower bound rather than an exact count, as the shape of the letters depends on the installed
  // font.
  EXPECT_GT(changed, 20);
  EXPECT_EQ(marked.pixel(0, 0), 0xFF906030u);  // bottom right: the top left stays

  TFormExport bare(Request(), settings, nullptr);
  // Without thumbnail bytes in the request the preview has no picture, and the form still opens.
  EXPECT_TRUE(bare.Controls().Preview->Picture().isNull());
}
