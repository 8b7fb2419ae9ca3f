/*
 * Drives the dialog that picks edit groups, and in sync mode also filters target photos, through
 * its real child widgets. The fixture writes rated photos into a temporary folder and hooks the
 * dialog's seams, so the tests can count how often marks are read and answer the modal call
 * without a user. Most tests build the form directly, click chips or switches, then compare the
 * groups, targets and button state it reports. One goes through Execute to check what reaches the
 * caller's variables. TearDown puts the real seams back, because they outlive a single test.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "controls/ChipBar.h"
#include "controls/KelvoSwitch.h"
#include "core/ThemeTokens.h"
#include "photodata/DopFile.h"
#include "presets/FormEditGroups.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WidgetKit.h"

namespace {

constexpr TEditGroups NoGroups{};

class TFormEditGroupsTest : public TWidgetTest {
 protected:
  // The hook still calls LoadMarksOf, so the marks come from the sidecars on disk and only the
  // number of reads is added. It captures this, so it must not stay installed after the fixture is
  // gone.
  void SetUp() override {
    TWidgetTest::SetUp();
    FormEditGroupsSeams().LoadMarks = [this](const QStringList& paths) {
      ++fMarkReads;
      return LoadMarksOf(paths);
    };
  }
  // Replaces the whole seam set, so a ShowModal that a test has installed goes away along with the
  // counting LoadMarks.
  void TearDown() override { FormEditGroupsSeams() = RealFormEditGroupsSeams(); }

  // Photos a.nef .. e.nef of the folder with these ratings in their .dop; a rating below 0 leaves
  // the photo without any sidecar.
  QStringList Photos(const std::vector<int>& ratings) {
    QStringList paths;
    for (size_t i = 0; i < ratings.size(); ++i) {
      const QString path = fFolder.File(QString(QChar(u'a' + int(i))) + QStringLiteral(".nef"));
      // Red goes to odd indexes, but only where a sidecar is written. For the ratings 0, 3, 5, -1,
      // 1 that leaves b as the only red photo, since d at index 3 gets no file.
      if (ratings[i] >= 0) {
        TPhotoMarks marks;
        marks.Rating = ratings[i];
        marks.Color = i % 2 ? mcRed : mcNone;
        SaveDopMarks(path, marks, 0);
      }
      paths << path;
    }
    return paths;
  }

  static void ClickChip(TChipBar* chips, int index) {
    // The assertion leaves only this helper when the click fails; the calling test runs on and
    // reports its own mismatches too.
    ASSERT_TRUE(Click(chips, chips->Rects()[size_t(index)].center()));
  }
  static bool AnyChipLit(const TChipBar* chips) {
    for (int i = 0; i < int(chips->Items().size()); ++i)
      if (chips->IsSelected(i)) return true;
    return false;
  }

  TTempFolder fFolder;
  int fMarkReads = 0;
};

TEST_F(TFormEditGroupsTest, EachModeHasItsTextsAndControls) {
  // Filter tells whether the mode has the photo filter. Without it the form returns null for the
  // status chips and the count label, so other tests may use those only in sync mode.
  struct TCase {
    TEditGroupsMode Mode;
    const char* Title;
    const char* Go;
    QString Note;
    bool Filter;
  };
  const std::vector<TCase> cases = {
      {egmCopy, "Copy edits", "Copy",
       "Choose which edits to copy. Then paste them onto other photos with Ctrl+Shift+V.", false},
      {egmSync, "Sync edits", "Sync",
       "The edits of “DSC_1.NEF” are applied to the other photos of the folder: choose what and to "
       "which. Each photo can be undone (Ctrl+Z) while the program stays open and the photo is "
       "among the last twenty.",
       true},
      {egmPreset, "What to record in the preset", "Save",
       "The preset keeps the chosen groups of this photo's edits. When applied, it replaces those "
       "groups and leaves the others alone.",
       false},
  };
  for (const TCase& c : cases) {
    TFormEditGroups form(c.Mode, DefaultCopyGroups, OpenPhotoFilter(), {}, "DSC_1.NEF", nullptr);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.Title));
    EXPECT_EQ(form.GoButton()->text(), QLatin1String(c.Go));
    EXPECT_TRUE(form.GoButton()->isDefault());
    EXPECT_EQ(form.CancelButton()->text(), u"Cancel");
    EXPECT_EQ(form.Note()->text(), c.Note);
    EXPECT_EQ(form.width(), TFormEditGroups::DialogWidth);
    EXPECT_EQ(form.GroupLabel(egTone)->text(), u"Tone (exposure, contrast, highlights, shadows …)");
    EXPECT_EQ(form.StatusChips() != nullptr, c.Filter);
    EXPECT_EQ(form.Count() != nullptr, c.Filter);
    // The switches must start out as the set passed to the constructor, both for groups in it and
    // for groups left out.
    for (int i = 0; i < EditGroupCount; ++i)
      EXPECT_EQ(form.Switch(TEditGroup(i))->Checked(), DefaultCopyGroups.Contains(TEditGroup(i)))
          << i;
  }
}

TEST_F(TFormEditGroupsTest, RowsStandUnderEachOtherAndTheWindowFitsTheScreen) {
  // The tallest window allowed. On a screen 768 high the limit is 628: content of 600 would need
  // 600 + 78 = 678, so the window stops at 628 and the scroll box gets 550.
  const int limit = QGuiApplication::primaryScreen()->geometry().height() - 140;
  for (TEditGroupsMode mode : {egmCopy, egmSync, egmPreset}) {
    TFormEditGroups form(mode, DefaultCopyGroups, OpenPhotoFilter(), {}, "x.nef", nullptr);
    // Label and switch of a row share its top; every row is at least 30 high.
    for (int i = 0; i < EditGroupCount; ++i) {
      const QLabel* label = form.GroupLabel(TEditGroup(i));
      const TKelvoSwitch* control = form.Switch(TEditGroup(i));
      // 268 is the label's width of 260 plus a gap of 8. The switch starts one pixel above its
      // label and measures 44 by 22, so its middle is the point (22, 11) that other tests click.
      EXPECT_EQ(control->geometry(), QRect(268, label->y() - 1, 44, 22)) << i;
      EXPECT_EQ(label->width(), 260);
      if (i > 0) {
        const QLabel* above = form.GroupLabel(TEditGroup(i - 1));
        // The step to the next row depends on the label above, which may wrap: a label 16 high
        // gives the minimum of 30, one 32 high gives 40.
        EXPECT_EQ(label->y() - above->y(), std::max(30, above->height() + 8)) << i;
      }
    }
    EXPECT_EQ(form.AllNone()->y(), form.Note()->height() + 8);
    const int content = form.Content()->height();
    // 16 is the margin above the scroll box, 8 the gap below it and 54 the strip left for the
    // buttons, together the 78 used further down.
    EXPECT_EQ(form.height(), std::min(content + 16 + 8 + 54, limit)) << mode;
    const QScrollArea* box = form.ScrollBox();
    EXPECT_EQ(box->geometry(), QRect(16, 16, 328, form.height() - 16 - 8 - 54));
    // A longer content scrolls.
    EXPECT_EQ(box->verticalScrollBar()->maximum() > 0, content > box->viewport()->height());
  }
  // The checks in the loop would also hold if no form ever overflowed. This one makes sure that at
  // least the sync form really reaches the limit on the screen in use.
  TFormEditGroups sync(egmSync, DefaultCopyGroups, OpenPhotoFilter(), {}, "x.nef", nullptr);
  EXPECT_GT(sync.Content()->height() + 78, limit) << "the sync case must show the scrolling";
  EXPECT_EQ(sync.height(), limit);
}

TEST_F(TFormEditGroupsTest, AllAndNoneSetTheGroupsAndAreNeverLit) {
  TFormEditGroups form(egmCopy, DefaultCopyGroups, OpenPhotoFilter(), {}, "x.nef", nullptr);
  ClickChip(form.AllNone(), 0);
  // All thirteen low bits are set, so a new group changes this number.
  EXPECT_EQ(form.Groups().Bits, 0x1FFF);
  for (TEditGroup group : {egGeometry, egMasks, egRedEye})
    EXPECT_TRUE(form.Switch(group)->Checked()) << group;
  // The two chips act as plain buttons: they change the switches and keep no selected state of
  // their own.
  EXPECT_FALSE(AnyChipLit(form.AllNone()));
  EXPECT_TRUE(form.GoButton()->isEnabled());

  ClickChip(form.AllNone(), 1);
  EXPECT_EQ(form.Groups(), NoGroups);
  EXPECT_FALSE(form.Switch(egTone)->Checked());
  EXPECT_FALSE(AnyChipLit(form.AllNone()));
  // An empty set leaves nothing to do, so the button is off until a switch is turned on again.
  EXPECT_FALSE(form.GoButton()->isEnabled());

  ASSERT_TRUE(Click(form.Switch(egGrain), QPointF(22, 11)));
  EXPECT_EQ(form.Groups(), NoGroups.With(egGrain));
  EXPECT_TRUE(form.GoButton()->isEnabled());
  ASSERT_TRUE(Click(form.Switch(egGrain), QPointF(22, 11)));
  EXPECT_EQ(form.Groups(), NoGroups);
  EXPECT_FALSE(form.GoButton()->isEnabled());
}

TEST_F(TFormEditGroupsTest, TheSyncFilterChoosesTheTargets) {
  // Ratings: a 0, b 3, c 5, d none at all, e 1; b and d.. odd ones are red.
  const QStringList paths = Photos({0, 3, 5, -1, 1});
  TPhotoFilter filter = OpenPhotoFilter();
  TFormEditGroups form(egmSync, DefaultCopyGroups, filter, paths, "z.nef", nullptr);
  // Even d, which has no sidecar, is a target here, because an open filter lets each photo through
  // unseen.
  EXPECT_EQ(fMarkReads, 0) << "an open filter reads no marks";
  EXPECT_EQ(form.Targets(), paths);
  EXPECT_EQ(form.Count()->text(), u"5 photos");
  EXPECT_EQ(form.RatingChips()->Items()[3].Text, u"★3+");
  EXPECT_FALSE(AnyChipLit(form.AllNone()));

  // The steps share one form and build on each other, so their order matters. Chips is a pointer
  // to the accessor of the bar to click, and Index is the chip within it.
  struct TStep {
    const char* What;
    TChipBar* (TFormEditGroups::*Chips)() const;
    int Index;
    QStringList Targets;
    const char* Count;
  };
  // Turns photo indexes into paths in folder order, which is also the order Targets must keep.
  const auto at = [&](std::initializer_list<int> indexes) {
    QStringList list;
    for (int i : indexes)
      list << paths[i];
    return list;
  };
  // Three stars leave b and c, one star adds e. Red off then removes b. No photo here has a
  // status, so turning the unset chip off empties the list. The last step opens the filter again
  // and brings back a and even d.
  const std::vector<TStep> steps = {
      {"three stars and up", &TFormEditGroups::RatingChips, 3, at({1, 2}), "2 photos"},
      {"one star: a photo without marks never passes", &TFormEditGroups::RatingChips, 1,
       at({1, 2, 4}), "3 photos"},
      {"red off", &TFormEditGroups::ColorChips, 2, at({2, 4}), "2 photos"},
      {"unset off: nothing passes", &TFormEditGroups::StatusChips, 0, {}, "0 photos"},
      {"unset on again", &TFormEditGroups::StatusChips, 0, at({2, 4}), "2 photos"},
      {"red on again", &TFormEditGroups::ColorChips, 2, at({1, 2, 4}), "3 photos"},
      {"any: the filter is open again", &TFormEditGroups::RatingChips, 0, paths, "5 photos"},
  };
  for (const TStep& step : steps) {
    // The parentheses are needed, since the call would otherwise bind before the member pointer is
    // applied.
    TChipBar* chips = (form.*step.Chips)();
    ClickChip(chips, step.Index);
    EXPECT_EQ(form.Targets(), step.Targets) << step.What;
    EXPECT_EQ(form.Count()->text(), QLatin1String(step.Count)) << step.What;
    EXPECT_EQ(form.GoButton()->isEnabled(), !step.Targets.isEmpty()) << step.What;
  }
  EXPECT_EQ(fMarkReads, 1) << "the marks are read once, when the filter first narrows";

  // Only the chip at the least rating is lit, clamped to the chips there are.
  TPhotoFilter high = OpenPhotoFilter();
  high.MinRating = 9;
  TFormEditGroups clamped(egmSync, DefaultCopyGroups, high, paths, "z.nef", nullptr);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(clamped.RatingChips()->IsSelected(i), i == 5) << i;
  // Photo c has five stars and still does not pass: the clamping concerns only the lit chip, while
  // the filter goes on comparing with 9.
  EXPECT_EQ(clamped.Count()->text(), u"0 photos");
}

TEST_F(TFormEditGroupsTest, ExecuteWritesBackOnlyOnOk) {
  const QStringList paths = Photos({0, 4, 2});
  // Both answers follow the same clicks, so any difference in the results comes from the answer
  // alone.
  for (int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
    // Stands in for running the dialog: it gets the finished form, works it as a user would and
    // returns the dialog code.
    FormEditGroupsSeams().ShowModal = [answer](TFormEditGroups& form) {
      ClickChip(form.AllNone(), 1);
      Click(form.Switch(egMasks), QPointF(22, 11));
      ClickChip(form.RatingChips(), 2);
      return answer;
    };
    TEditGroups groups = DefaultCopyGroups;
    TPhotoFilter filter = OpenPhotoFilter();
    // The old entry shows that the list is emptied on Cancel as well, unlike groups and filter,
    // which keep their values.
    QStringList targets = {"stale"};
    const bool ok =
        TFormEditGroups::Execute(egmSync, groups, filter, paths, "z.nef", targets, nullptr);
    EXPECT_EQ(ok, answer == QDialog::Accepted);
    if (ok) {
      EXPECT_EQ(groups, NoGroups.With(egMasks));
      EXPECT_EQ(filter.MinRating, 2);
      EXPECT_EQ(filter.Statuses, AllStatusBits);
      // A least rating of 2 drops the first photo, rated 0, and keeps those rated 4 and 2.
      EXPECT_EQ(targets, (QStringList{paths[1], paths[2]}));
    } else {
      EXPECT_EQ(groups, DefaultCopyGroups);
      EXPECT_EQ(filter.MinRating, 0);
      EXPECT_TRUE(PhotoFilterIsOpen(filter));
      EXPECT_TRUE(targets.isEmpty());
    }
  }
  // Outside sync mode there are no targets, whatever the folder.
  FormEditGroupsSeams().ShowModal = [](TFormEditGroups&) { return int(QDialog::Accepted); };
  // The form is now accepted untouched, so the groups must come back exactly as they went in.
  TEditGroups groups = DefaultPresetGroups;
  TPhotoFilter filter = OpenPhotoFilter();
  QStringList targets;
  EXPECT_TRUE(TFormEditGroups::Execute(egmPreset, groups, filter, paths, {}, targets, nullptr));
  EXPECT_EQ(groups, DefaultPresetGroups);
  EXPECT_TRUE(targets.isEmpty());
}

TEST_F(TFormEditGroupsTest, TextsFollowTheLanguageAndTheLabelsTheirColours) {
  {
    // The language holds until the end of this block, so the form has to be built and read inside
    // it.
    TScopedLanguage german(alGerman);
    TFormEditGroups form(egmSync, DefaultCopyGroups, OpenPhotoFilter(), Photos({1, 2}), "z.nef",
                         nullptr);
    EXPECT_EQ(form.windowTitle(), u"Bearbeitungen synchronisieren");
    EXPECT_EQ(form.Count()->text(), u"2 Fotos");
    EXPECT_EQ(form.CancelButton()->text(), u"Abbrechen");
  }
  TFormEditGroups form(egmCopy, DefaultCopyGroups, OpenPhotoFilter(), {}, "x.nef", nullptr);
  form.resize(form.width(), 900);
  const QImage image = RenderWidget(form.Content());
  // The image is cut to the label first, so the bounds found are relative to the label's corner.
  // That corner is added back below, before the colour is looked up in the whole image.
  const QRect note = InkBounds(image.copy(form.Note()->geometry()), Sentinel);
  const QRect row = InkBounds(image.copy(form.GroupLabel(egTone)->geometry()), Sentinel);
  // Without ink the rectangle has no useful centre, so the colour checks would say nothing.
  ASSERT_FALSE(note.isEmpty());
  ASSERT_FALSE(row.isEmpty());
  EXPECT_TRUE(
      ColorNear(image, form.Note()->geometry().topLeft() + note.center(), 8, ColorTextDim, 24));
  EXPECT_TRUE(ColorNear(image, form.GroupLabel(egTone)->geometry().topLeft() + row.center(), 8,
                        ColorText, 24));
}

}  // namespace
