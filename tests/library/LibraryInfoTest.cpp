/*
 * Tests the panel that shows a photo's name, histogram, shot summary and metadata and lets the
 * user edit its marks. The first test covers the free functions that build the summary; the others
 * use a panel on a test form. Show calls fill the panel, edits come back through OnMarksChanged,
 * and the fixture stores CurrentMarks in fLog at each report. Stars, colour, status and tags
 * report at once, while notes wait 800 ms on a manual clock, so time passes only when a test
 * advances it.
 */
#include "library/LibraryInfo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "core/Clock.h"
#include "library/LineLabel.h"
#include "library/MarkDots.h"
#include "library/MetadataView.h"
#include "library/StarRating.h"
#include "library/TagBox.h"
#include "photo/HistogramView.h"
#include "photodata/MetadataReader.h"
#include "tests/photodata/MetaFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetKit.h"

namespace {

using TRows = std::vector<std::pair<QString, QString>>;

// Builds metadata with up to two sections. Empty rows leave their section out altogether, so
// Metadata({}) has no sections at all. Repeated names are kept in the given order, which the
// RowValue check relies on.
std::unique_ptr<TPhotoMetadata> Metadata(const TRows& exif, const TRows& maker = {}) {
  auto metadata = std::make_unique<TPhotoMetadata>();
  const std::pair<TMetaKind, const TRows*> sections[] = {{mkExif, &exif}, {mkMaker, &maker}};
  for (const auto& [kind, rows] : sections) {
    if (rows->empty()) continue;
    auto section = std::make_unique<TMetaSection>(kind, MetaKindTitles[kind]);
    for (const auto& [name, value] : *rows)
      section->Add(name, value);
    metadata->Add(std::move(section));
  }
  return metadata;
}

const TRows ShotRows = {
    {"Focal Length", "50 mm"}, {"F Number", "f/2.8"}, {"ISO", "200"}, {"Exposure Time", "1/250 s"}};

// The rows are taken by value, so the shared ShotRows stay as they are and the caller gets an
// extended copy.
TRows With(TRows rows, const QString& name, const QString& value) {
  rows.push_back({name, value});
  return rows;
}

// The panel in the test window beside an edit box that takes the focus when the notes are left,
// on the manual clock.
class LibraryInfo : public TWidgetTest {
 protected:
  void SetUp() override {
    TWidgetTest::SetUp();
    fForm = std::make_unique<TTestForm>();
    fInfo = new TLibraryInfo(fForm.get());
    fInfo->setGeometry(0, 0, 300, 560);
    fInfo->show();
    fOther = new QLineEdit(fForm.get());
    fOther->setGeometry(400, 10, 100, 26);
    fOther->show();
    // Comes before the callback is set, so the log starts out empty. It also enables the editors.
    fInfo->ShowMarks(TPhotoMarks::None(), true);
    fInfo->OnMarksChanged = [this] { fLog.push_back(fInfo->CurrentMarks()); };
  }

  // Keys are added at the cursor, so a second call continues the text: "ab" and then "c" give
  // "abc". The memo gets the focus first, because leaving it later is one of the ways to report
  // the notes.
  void TypeNotes(const QString& text) {
    fInfo->Notes()->setFocus();
    QTest::keyClicks(fInfo->Notes(), text);
  }

  // Declared before the form, so the clock outlives the panel, whose notes delay runs on it.
  TManualClock fClock;
  std::unique_ptr<TTestForm> fForm;
  TLibraryInfo* fInfo = nullptr;
  QLineEdit* fOther = nullptr;
  std::vector<TPhotoMarks> fLog;  // the marks at each OnMarksChanged
};

}  // namespace

// The parts come in a fixed order and missing ones are skipped along with their separator. White
// balance is taken from the maker note before the EXIF section, whereas ISO is taken from EXIF
// only.
TEST(LibraryInfoTexts, ShotSummaryJoinsThePartsPresent) {
  const QString sep = "   ·   ";
  struct TCase {
    const char* name;
    TRows exif, maker;
    QString summary;
  };
  // A value without small letters keeps its first character and has the rest lowered: AUTO gives
  // Auto, 5000K gives 5000k and a lone A stays A. Daylight already has small letters and is left
  // alone.
  const TCase cases[] = {
      {"maker white balance recased",
       With(ShotRows, "White Balance", "Manual"),
       {{"White Balance", "AUTO"}},
       "50 mm" + sep + "f/2.8" + sep + "200 ISO" + sep + "1/250 s" + sep + "Auto"},
      {"one character stays",
       ShotRows,
       {{"White Balance", "A"}},
       "50 mm" + sep + "f/2.8" + sep + "200 ISO" + sep + "1/250 s" + sep + "A"},
      {"digits and capitals",
       ShotRows,
       {{"White Balance", "5000K"}},
       "50 mm" + sep + "f/2.8" + sep + "200 ISO" + sep + "1/250 s" + sep + "5000k"},
      {"mixed case kept",
       With(ShotRows, "White Balance", "Daylight"),
       {},
       "50 mm" + sep + "f/2.8" + sep + "200 ISO" + sep + "1/250 s" + sep + "Daylight"},
      {"without white balance",
       ShotRows,
       {},
       "50 mm" + sep + "f/2.8" + sep + "200 ISO" + sep + "1/250 s"},
      {"names match exactly", {{"iso", "100"}, {"F Number", "f/4"}}, {}, "f/4"},
      {"only the maker note's ISO is not used", {}, {{"ISO", "800"}}, ""},
      {"nothing", {}, {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShotSummary(*Metadata(c.exif, c.maker)), c.summary);
  }
  // Of two rows with the same name the first one counts. A section that is absent gives an empty
  // string.
  const auto metadata = Metadata({{"ISO", "100"}, {"ISO", "200"}});
  EXPECT_EQ(RowValue(*metadata, mkExif, "ISO"), "100");
  EXPECT_EQ(RowValue(*metadata, mkMaker, "ISO"), "");
}

TEST_F(LibraryInfo, SummaryAndMetadataOfAGeneratedNef) {
  TTempFolder folder;
  folder.Write("photo.nef", NefLikeFile(false));
  const auto metadata = ReadPhotoMetadata(folder.File("photo.nef"));
  fInfo->ShowMetadata(metadata.get());
  const QString sep = "   ·   ";
  const QString summary =
      "50 mm" + sep + "f/2.8" + sep + "200 ISO" + sep + "1/250 s" + sep + "Auto";
  EXPECT_EQ(fInfo->ShotLabel()->Text(), summary);
  EXPECT_EQ(fInfo->ShotLabel()->toolTip(), summary);
  EXPECT_EQ(fInfo->Metadata()->Sections().size(), metadata->Sections().size());
  // Metadata without sections means that the photo was read and has none, so the view says so. The
  // null pointer further down means that there is nothing to show, and the view stays blank
  // without that message.
  fInfo->ShowMetadata(Metadata({}).get());
  EXPECT_TRUE(fInfo->Metadata()->NoMetadata());
  EXPECT_EQ(fInfo->ShotLabel()->Text(), "");
  fInfo->ShowMetadata(nullptr);
  EXPECT_FALSE(fInfo->Metadata()->NoMetadata());
  EXPECT_TRUE(fInfo->Metadata()->Sections().empty());
}

TEST_F(LibraryInfo, ShowPhotoRecomputesOnlyForAnotherNameOrPicture) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  fInfo->ShowPhoto("a.nef", picture);
  EXPECT_TRUE(fInfo->Histogram()->HasData());
  EXPECT_EQ(fInfo->NameLabel()->Text(), "a.nef");
  EXPECT_EQ(fInfo->NameLabel()->toolTip(), "a.nef");
  // Clearing the histogram by hand makes a skipped computation visible: if it is still empty after
  // the next call, nothing was computed.
  fInfo->Histogram()->Clear();  // shows whether the next call computes again
  fInfo->ShowPhoto("a.nef", picture);
  EXPECT_FALSE(fInfo->Histogram()->HasData());
  QImage same = picture;  // a copy shares the picture
  fInfo->ShowPhoto("a.nef", same);
  EXPECT_FALSE(fInfo->Histogram()->HasData());
  // The same size and the same grey, but a separate image. It is computed again, so the comparison
  // goes by the identity of the picture and not by its pixels.
  QImage redrawn(40, 30, QImage::Format_RGB32);
  redrawn.fill(Qt::gray);
  fInfo->ShowPhoto("a.nef", redrawn);
  EXPECT_TRUE(fInfo->Histogram()->HasData());
  fInfo->ShowPhoto("b.nef", QImage());
  EXPECT_FALSE(fInfo->Histogram()->HasData());
  EXPECT_EQ(fInfo->NameLabel()->Text(), "b.nef");
  fInfo->ShowPhoto("c.nef", QImage(8, 8, QImage::Format_Mono));  // counts nothing
  EXPECT_FALSE(fInfo->Histogram()->HasData());
}

TEST_F(LibraryInfo, ShowMarksFillsTheEditorsSilently) {
  TPhotoMarks marks;
  marks.Rating = 4;
  marks.Color = mcGreen;
  marks.Status = rsApproval;
  marks.Tags = {"sea", "sky"};
  marks.Notes = "first\nsecond";
  // With the focus in the memo, disabling it takes the focus away. This must not count as the user
  // leaving the notes and cause a report.
  fInfo->Notes()->setFocus();
  fInfo->ShowMarks(marks, false);
  EXPECT_TRUE(fLog.empty());
  EXPECT_FALSE(fInfo->NotesPending());
  EXPECT_TRUE(fInfo->CurrentMarks().Equals(marks));
  for (QWidget* editor :
       {static_cast<QWidget*>(fInfo->Stars()), static_cast<QWidget*>(fInfo->Dots()),
        static_cast<QWidget*>(fInfo->StatusBox()), static_cast<QWidget*>(fInfo->Notes())})
    EXPECT_FALSE(editor->isEnabled());
  EXPECT_FALSE(fInfo->TagBox()->Active());
  fInfo->ShowMarks(marks, true);
  EXPECT_TRUE(fInfo->Stars()->isEnabled());
  EXPECT_TRUE(fInfo->TagBox()->Active());
  // Goes well past the 800 ms delay, to show that filling the memo did not start it.
  fClock.Advance(5000);
  EXPECT_TRUE(fLog.empty());
}

TEST_F(LibraryInfo, CurrentMarksAreNormalised) {
  // Tags are trimmed and compared without regard to case, and the first spelling wins: "Sea" stays
  // and " sea " goes. In the notes, line ends become single newlines and the last one is kept. A
  // status box with no current item reads as rsUnset.
  fInfo->TagBox()->SetTags({"Sea", " sea ", "sky"});
  fInfo->Notes()->setPlainText("one\r\ntwo\r\n");
  fInfo->StatusBox()->setCurrentIndex(-1);
  fInfo->Stars()->SetValue(3);
  const TPhotoMarks marks = fInfo->CurrentMarks();
  EXPECT_EQ(marks.Tags, QStringList({"Sea", "sky"}));
  EXPECT_EQ(marks.Notes, "one\ntwo\n");
  EXPECT_EQ(marks.Status, rsUnset);
  EXPECT_EQ(marks.Rating, 3);
}

TEST_F(LibraryInfo, EditorsReportAtOnce) {
  Click(fInfo->Stars(), TStarRating::StarCentre(2, 22));
  Click(fInfo->Dots(), TMarkDots::DotCentre(1, 26));
  fInfo->StatusBox()->setCurrentIndex(rsRejected);  // as the box's list sets it
  fInfo->TagBox()->Edit()->setFocus();
  // The comma ends the tag and thereby reports it; Enter is not needed.
  QTest::keyClicks(fInfo->TagBox()->Edit(), "sea,");
  // Four edits give four reports although the clock has not moved, so none of them waits for the
  // notes delay.
  ASSERT_EQ(fLog.size(), 4u);
  EXPECT_EQ(fLog[0].Rating, 2);
  EXPECT_EQ(fLog[1].Color, mcRed);
  EXPECT_EQ(fLog[2].Status, rsRejected);
  EXPECT_EQ(fLog[3].Tags, QStringList({"sea"}));
}

TEST_F(LibraryInfo, NotesAreReportedOnce800MsAfterTheLastKey) {
  TypeNotes("ab");
  // 500 is less than the delay, and the next key starts it afresh. The report is then due at 500 +
  // 800 = 1300, not at 800: at 1299 the log is still empty, one more millisecond fills it.
  fClock.Advance(500);
  TypeNotes("c");
  fClock.Advance(799);
  EXPECT_TRUE(fLog.empty());
  fClock.Advance(1);
  ASSERT_EQ(fLog.size(), 1u);
  EXPECT_EQ(fLog[0].Notes, "abc");
  fClock.Advance(5000);
  EXPECT_EQ(fLog.size(), 1u);
  EXPECT_FALSE(fInfo->NotesPending());
}

TEST_F(LibraryInfo, StarsThenNotesReportTwice) {
  TypeNotes("x");
  Click(fInfo->Stars(), TStarRating::StarCentre(5, 22));
  // One report and not two: the click on the stars neither sends the waiting notes separately nor
  // cancels their delay, which then ends with a report of its own.
  ASSERT_EQ(fLog.size(), 1u);
  EXPECT_EQ(fLog[0].Rating, 5);
  fClock.Advance(800);
  ASSERT_EQ(fLog.size(), 2u);
  EXPECT_EQ(fLog[1].Notes, "x");
}

// Waiting notes are reported early when the memo loses the focus or FlushPending is called, and
// discarded when other marks are shown, as they would otherwise be reported for the wrong photo.
// Without typing, none of these reports anything.
TEST_F(LibraryInfo, PendingNotesAreFlushedOrDropped) {
  enum TAction { LeaveMemo, Flush, ShowOther };
  struct TCase {
    const char* name;
    bool typed;
    TAction action;
    std::size_t atOnce;  // reports right after the action
  };
  const TCase cases[] = {
      {"leaving the memo", true, LeaveMemo, 1},
      {"leaving without a change", false, LeaveMemo, 0},
      {"flush", true, Flush, 1},
      {"flush without a change", false, Flush, 0},
      {"showing other marks drops it", true, ShowOther, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the memo and drops notes still waiting from the case before, so each case starts
    // from the same state.
    fInfo->ShowMarks(TPhotoMarks::None(), true);
    fLog.clear();
    fInfo->Notes()->setFocus();
    if (c.typed) TypeNotes("n");
    if (c.action == LeaveMemo) fOther->setFocus();
    if (c.action == Flush) fInfo->FlushPending();
    if (c.action == ShowOther) fInfo->ShowMarks(TPhotoMarks::None(), true);
    EXPECT_EQ(fLog.size(), c.atOnce);
    if (!fLog.empty()) {
      EXPECT_EQ(fLog[0].Notes, "n");
    }
    fClock.Advance(1000);
    EXPECT_EQ(fLog.size(), c.atOnce);  // nothing more when the delay would have ended
    // Moves the focus out of the memo, so that setFocus at the start of the next case really
    // enters it.
    fOther->setFocus();
  }
}

TEST_F(LibraryInfo, LanguageChangeKeepsTheStatusAndFiresNothing) {
  fInfo->StatusBox()->setCurrentIndex(rsInProgress);
  // Choosing the status above was itself reported; only what the language change does should be
  // left in the log.
  fLog.clear();
  TScopedLanguage german(alGerman);
  fInfo->ApplyLanguage();
  EXPECT_TRUE(fLog.empty());
  // New texts in the box must not disturb the chosen index, and the number of entries has to stay
  // the same as well.
  EXPECT_EQ(fInfo->StatusBox()->currentIndex(), int(rsInProgress));
  EXPECT_EQ(fInfo->StatusBox()->itemText(rsUnset), "Nicht festgelegt");
  EXPECT_EQ(fInfo->TagBox()->Placeholder(), "Stichwort hinzufügen…");
  EXPECT_EQ(fInfo->StatusBox()->count(), ReviewStatusCount);
}

TEST_F(LibraryInfo, ItemsStayStackedWhenTheTableOrTheTagsGrow) {
  const auto y = [](QWidget* w) { return w->geometry().y(); };
  // Layout changes are carried out through posted events, so positions are up to date only after
  // these have been processed.
  QApplication::processEvents();
  EXPECT_EQ(y(fInfo->NameLabel()), 0);
  EXPECT_EQ(y(fInfo->Histogram()), 22 + 8);
  EXPECT_EQ(y(fInfo->ShotLabel()), 30 + 110 + 8);
  EXPECT_EQ(y(fInfo->Metadata()), 148 + 20 + 16);
  EXPECT_EQ(fInfo->NameLabel()->geometry().x(), 12);
  const int starsAt = y(fInfo->Stars());
  // The metadata view ends at 184 + 0 because it has no height while it is empty; the stars then
  // start at 218.
  EXPECT_EQ(starsAt, 184 + 0 + 16 + 16 + 2);
  fInfo->ShowMetadata(Metadata(ShotRows).get());
  Click(fInfo->Metadata(), QPointF(10, 10));
  QApplication::processEvents();
  // After the click the table takes 28 for its header, 4 * 18 for the rows of ShotRows and 4 more,
  // together 104. The items below move down by exactly that much.
  EXPECT_EQ(y(fInfo->Stars()), starsAt + 28 + 4 * 18 + 4);
  const int notesAt = y(fInfo->Notes());
  fInfo->TagBox()->SetTags({"one", "two"});
  QApplication::processEvents();
  // The first tags add the height of the chips and a gap of 6 to the tag box, and the notes move
  // down by the same amount.
  EXPECT_EQ(y(fInfo->Notes()), notesAt + fInfo->TagBox()->Chips()->height() + 6);
  EXPECT_EQ(y(fInfo->Notes()), y(fInfo->TagBox()) + fInfo->TagBox()->height() + 12 + 16 + 2);
}

TEST_F(LibraryInfo, TagBoxInsideThePanelKeepsItsFocusAndKeys) {
  fInfo->SetTagSuggestions({"sea", "sky"});
  TTagBox* box = fInfo->TagBox();
  box->Edit()->setFocus();
  QApplication::processEvents();  // the panel makes room for the list
  ASSERT_TRUE(box->Suggestions()->isVisible());
  // A press on the list would otherwise give the focus to the scrolling panel.
  RoutedClick(box->Suggestions(), QPoint(20, 1 + 22 + 11));
  // The press was at y = 1 + 22 + 11 = 34: past the border and the first row, in the middle of the
  // second. That is sky.
  EXPECT_EQ(box->Tags(), QStringList({"sky"}));
  EXPECT_TRUE(box->Edit()->hasFocus());
  ASSERT_EQ(fLog.size(), 1u);
  // A window's shortcut on Escape leaves the key to the box.
  QAction escape(fForm.get());
  escape.setShortcut(Qt::Key_Escape);
  fForm->addAction(&escape);
  int shortcuts = 0;
  QObject::connect(&escape, &QAction::triggered, [&] { ++shortcuts; });
  // The unfinished text gives Escape something to do in the box: it clears the text without making
  // a tag, so the log does not grow.
  QTest::keyClicks(box->Edit(), "sun");
  // Qt asks the focused widget before it runs a shortcut. The box has to claim Escape at that
  // point, or the action would fire and the text would stay.
  RoutedKey(box->Edit(), Qt::Key_Escape);
  EXPECT_EQ(box->Edit()->text(), "");
  EXPECT_EQ(shortcuts, 0);
  EXPECT_EQ(fLog.size(), 1u);
}
