/*
 * Drives the preferences window through its static execute hook, with no person needed: a test
 * fills a TPreferences, Edit hands the window to the hook, and the hook's return value stands for
 * OK or Cancel. Inside the hook, tests read controls by preference key and labels by object name,
 * or change them and look at the working copy. What reached the caller's TPreferences is checked
 * after Edit has returned. The hook must therefore be in place before Edit is called.
 */
#include "app/FormPreferences.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>

#include "controls/KelvoSlider.h"
#include "controls/KelvoSwitch.h"
#include "core/Localizer.h"
#include "core/TextMeasure.h"
#include "core/ThemeTokens.h"
#include "tests/support/WidgetKit.h"

namespace {

class FormPreferences : public TWidgetTest {
 protected:
  template <typename T>
  static T* ControlOf(TFormPreferences& window, const char* key) {
    // Gives null both when the key has no control and when the control is of another kind, so a
    // null check on the result also tests the kind.
    return qobject_cast<T*>(window.Control(QLatin1String(key)));
  }
  static QLabel* Label(TFormPreferences& window, const QString& name) {
    // Object names are the preference key plus ".hint" or ".info"; the result is null when the
    // window has no such label.
    return window.findChild<QLabel*>(name);
  }
};

// Runs Edit with the hook standing in for the person at the window.
bool EditWith(TPreferences& prefs, std::function<bool(TFormPreferences&)> person,
              const QList<TPrefInfo>& infos = {}) {
  TFormPreferences::ExecuteHook = std::move(person);
  const bool ok = TFormPreferences::Edit(prefs, infos);
  // Hooks capture locals of the calling test by reference, so the static hook is emptied before
  // those locals go out of scope.
  TFormPreferences::ExecuteHook = nullptr;
  return ok;
}

// Looks at the window and cancels it.
void Inspect(TPreferences& prefs, const std::function<void(TFormPreferences&)>& look,
             const QList<TPrefInfo>& infos = {}) {
  EditWith(
      prefs,
      [&look](TFormPreferences& window) {
        // Because look returns nothing, it may use the ASSERT macros, which need a void function.
        // A failed one leaves look only, and the window is still cancelled. Hooks passed straight
        // to EditWith return bool and so keep to EXPECT.
        look(window);
        return false;
      },
      infos);
}

}  // namespace

TEST_F(FormPreferences, OpensOnTheFirstSectionWithTheRowsOfEveryPreference) {
  TPreferences prefs;
  prefs.SetBool(PrefLibraryWriteXmp, false);
  prefs.SetInt(PrefThumbMemory, 512);
  prefs.SetInt(PrefImageBackground, 1);
  Inspect(prefs, [](TFormPreferences& window) {
    EXPECT_EQ(window.size(), QSize(780, 520));
    EXPECT_EQ(window.windowTitle(), "Preferences");
    EXPECT_EQ(window.ContentWidth(), 522.0f);
    QListWidget* list = window.SectionList();
    // A lower bound, since the restart test registers a further section that stays for the rest of
    // the process. The first three keep their places.
    ASSERT_GE(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "Library");
    EXPECT_EQ(list->item(1)->text(), "Image");
    EXPECT_EQ(list->item(2)->text(), "Performance");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_FALSE(window.Page(0)->isHidden());
    for (int i = 1; i < list->count(); ++i)
      EXPECT_TRUE(window.Page(i)->isHidden()) << i;

    // The current values, one control of the right kind per preference.
    auto* xmp = ControlOf<TKelvoSwitch>(window, PrefLibraryWriteXmp);
    ASSERT_NE(xmp, nullptr);
    EXPECT_FALSE(xmp->Checked());
    // The switch sits flush right in the content width: 522 - 44 = 478.
    EXPECT_EQ(xmp->geometry(), QRect(478, 0, 44, 22));
    auto* background = ControlOf<QComboBox>(window, PrefImageBackground);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->currentIndex(), 1);
    EXPECT_EQ(background->itemText(2), "Black");
    EXPECT_EQ(background->width(), 260);
    EXPECT_EQ(background->height(), 26);
    auto* memory = ControlOf<TKelvoSlider>(window, PrefThumbMemory);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->Value(), 512);
    EXPECT_EQ(memory->Caption(), "Memory for thumbnails (MB)");
    EXPECT_EQ(memory->Step(), 64);
    EXPECT_EQ(memory->width(), 522);
    // These two preferences were not set above, so their controls show the defaults.
    EXPECT_EQ(ControlOf<TKelvoSwitch>(window, PrefUseGpu)->Checked(), false);
    EXPECT_EQ(ControlOf<QComboBox>(window, PrefGpuPreference)->currentIndex(), 0);

    // The switch's label keeps clear of the switch; hints are small and dim.
    const QLabel* label = nullptr;
    // Keeps the last label found under the switch's parent, so this check depends on the order of
    // the row's children. The width expected below leaves a gap of 16 before the switch: 478 - 16
    // = 462.
    for (QLabel* candidate : xmp->parentWidget()->findChildren<QLabel*>())
      label = candidate;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->width(), 462);
    const QLabel* hint = Label(window, QStringLiteral("library.writeXmp.hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->font().pixelSize(), 11);
    EXPECT_TRUE(hint->styleSheet().contains(QColor::fromRgba(ColorTextDim).name()));
    // The hint starts 2 below the switch, 22 + 2 = 24, and takes the full width. Its height is
    // measured rather than fixed, because the wrapped text decides it.
    EXPECT_EQ(hint->geometry(),
              QRectF(0, 24, 522, MeasureTextHeight(hint->text(), 522, 11)).toRect());
    EXPECT_EQ(window.RestoreButton()->width(), int(MeasureTextWidth("Restore defaults", 12) + 32));
  });
}

TEST_F(FormPreferences, ShowsTheTextsOfTheLanguage) {
  TScopedLanguage german(alGerman);
  TPreferences prefs;
  Inspect(prefs, [](TFormPreferences& window) {
    EXPECT_EQ(window.windowTitle(), Tr("prefs.title"));
    // Comparing with Tr alone would also pass if the language had stayed English; this line proves
    // that it changed.
    EXPECT_NE(window.windowTitle(), "Preferences");
    EXPECT_EQ(window.SectionList()->item(2)->text(), Tr("prefs.section.performance"));
    EXPECT_EQ(ControlOf<QComboBox>(window, PrefGpuPreference)->itemText(1),
              Tr("prefs.item.performance.gpuPreference.saving"));
    EXPECT_EQ(window.RestoreButton()->width(), int(MeasureTextWidth(Tr("prefs.restore"), 12) + 32));
  });
}

// Each control writes the working copy; Cancel hands nothing back, OK everything.
TEST_F(FormPreferences, EditsReachTheCallerOnlyOnOk) {
  // Both answers run the same edits on fresh preferences, so the only difference in the outcome
  // comes from the hook's return value.
  for (const bool ok : {false, true}) {
    TPreferences prefs;
    const bool answer = EditWith(prefs, [ok](TFormPreferences& window) {
      ControlOf<TKelvoSlider>(window, PrefThumbMemory)->SetValue(1000);
      // The point is the centre of the 44 by 22 switch.
      Click(ControlOf<TKelvoSwitch>(window, PrefUseGpu), {22, 11});
      ControlOf<QComboBox>(window, PrefImageBackground)->setCurrentIndex(2);
      // 1000 lies between the steps 960 and 1024: (1000 - 64) / 64 is 14.6, rounded to 15, and 64
      // + 15 * 64 = 1024. The working copy holds the new values before the window is answered.
      EXPECT_EQ(window.Work().Int(PrefThumbMemory), 1024);  // the slider's step from 64
      EXPECT_TRUE(window.Work().Bool(PrefUseGpu));
      EXPECT_EQ(window.Work().Int(PrefImageBackground), 2);
      return ok;
    });
    EXPECT_EQ(answer, ok);
    // After Cancel the caller still reads the defaults, 256 here and 0 for the background.
    EXPECT_EQ(prefs.Int(PrefThumbMemory), ok ? 1024 : 256) << ok;
    EXPECT_EQ(prefs.Bool(PrefUseGpu), ok) << ok;
    EXPECT_EQ(prefs.Int(PrefImageBackground), ok ? 2 : 0) << ok;
  }
}

// Showing values writes nothing: a stored value off the slider's step stays as it is, and a combo
// box without a selection writes nothing.
TEST_F(FormPreferences, ShowingValuesWritesNothing) {
  TPreferences prefs;
  prefs.SetInt(PrefThumbMemory, 100);
  prefs.SetInt(PrefGpuPreference, 1);
  EditWith(prefs, [](TFormPreferences& window) {
    // The slider can only show a step, so 100 appears as 128: (100 - 64) / 64 is 0.56, rounded to
    // 1. The stored 100 must survive even though the window is answered with OK.
    EXPECT_EQ(ControlOf<TKelvoSlider>(window, PrefThumbMemory)->Value(), 128);
    ControlOf<QComboBox>(window, PrefGpuPreference)->setCurrentIndex(-1);
    // Going to another section and back must not write the displayed 128 either.
    window.SectionList()->setCurrentRow(2);
    window.SectionList()->setCurrentRow(0);
    return true;
  });
  EXPECT_EQ(prefs.Int(PrefThumbMemory), 100);
  EXPECT_EQ(prefs.Int(PrefGpuPreference), 1);
}

TEST_F(FormPreferences, RestoreResetsTheShownSectionOnly) {
  TPreferences prefs;
  // Values differ from the defaults in all three sections, so a reset that reaches too far or not
  // far enough shows up in the checks at the end.
  prefs.SetBool(PrefLibraryWriteXmp, false);
  prefs.SetInt(PrefImageBackground, 2);
  prefs.SetInt(PrefThumbWorkers, 8);
  prefs.SetInt(PrefThumbMemory, 1024);
  prefs.SetInt(PrefPhotoCache, 4000);
  prefs.SetBool(PrefUseGpu, true);
  prefs.SetInt(PrefGpuPreference, 1);
  EditWith(prefs, [](TFormPreferences& window) {
    // The button works on the section shown, so Performance has to be selected before the click.
    window.SectionList()->setCurrentRow(2);
    EXPECT_FALSE(window.Page(2)->isHidden());
    EXPECT_TRUE(window.Page(0)->isHidden());
    window.RestoreButton()->click();
    EXPECT_EQ(ControlOf<TKelvoSlider>(window, PrefThumbWorkers)->Value(), 3);
    EXPECT_FALSE(ControlOf<TKelvoSwitch>(window, PrefUseGpu)->Checked());
    EXPECT_EQ(ControlOf<QComboBox>(window, PrefGpuPreference)->currentIndex(), 0);
    // Restoring changes the working copy like any other edit; OK is needed to carry it to the
    // caller.
    return true;
  });
  EXPECT_EQ(prefs.Int(PrefThumbWorkers), 3);
  EXPECT_EQ(prefs.Int(PrefThumbMemory), 256);
  EXPECT_EQ(prefs.Int(PrefPhotoCache), 600);
  EXPECT_FALSE(prefs.Bool(PrefUseGpu));
  EXPECT_EQ(prefs.Int(PrefGpuPreference), 0);
  // Library and Image were not shown during the reset and keep their values.
  EXPECT_FALSE(prefs.Bool(PrefLibraryWriteXmp));
  EXPECT_EQ(prefs.Int(PrefImageBackground), 2);
}

// An information line stands under its own preference's hint, in the hint's size but not dim.
TEST_F(FormPreferences, AnInformationLineStandsUnderItsPreference) {
  TPreferences prefs;
  const QString line = QStringLiteral("Graphics card: not in use.");
  Inspect(prefs,
          [&line](TFormPreferences& window) {
            QList<QLabel*> infos;
            // Searches the whole window by name ending, which also proves that preferences without
            // an information line get no empty label.
            for (QLabel* label : window.findChildren<QLabel*>())
              if (label->objectName().endsWith(".info")) infos << label;
            EXPECT_EQ(infos.size(), 1);
            const QLabel* info = Label(window, QStringLiteral("performance.useGpu.info"));
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->text(), line);
            EXPECT_EQ(info->font().pixelSize(), 11);
            // The dim colour of a hint comes from its style sheet, so an empty one means the
            // normal text colour.
            EXPECT_TRUE(info->styleSheet().isEmpty());
            const QLabel* hint = Label(window, QStringLiteral("performance.useGpu.hint"));
            // QRect's bottom is top + height - 1, so adding 1 gives the first free row, and 4 is
            // the gap. The row then ends exactly where the information line does.
            EXPECT_EQ(info->y(), hint->geometry().bottom() + 1 + 4);
            EXPECT_EQ(info->parentWidget()->height(), info->geometry().bottom() + 1);
          },
          {{PrefUseGpu, line}});
}

// A preference of a new section appears with its page; one that needs a restart says so on a
// second line of its hint.
TEST_F(FormPreferences, APreferenceThatNeedsARestartSaysSo) {
  // Registration must come before the window is built, as the pages follow from the registered
  // preferences. Nothing here takes it back.
  AddNumber("restart.probe", "restart", 2, 1, 4, 1, true);
  TPreferences prefs;
  Inspect(prefs, [](TFormPreferences& window) {
    // Looked up by name, since the page number depends on what is registered; it comes after the
    // three sections checked in the first test.
    const int page = int(window.Sections().indexOf("restart"));
    ASSERT_GE(page, 3);
    EXPECT_EQ(window.SectionList()->item(page)->text(), Tr("prefs.section.restart"));
    const QLabel* hint = Label(window, QStringLiteral("restart.probe.hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(),
              Tr("prefs.item.restart.probe.hint") + "\nTakes effect at the next start.");
    EXPECT_EQ(hint->height(), int(MeasureTextHeight(hint->text(), 522, 11)));
    // Guards against a measurement that ignores the line break: the hint must be taller than a
    // single line.
    EXPECT_GT(hint->height(), int(MeasureTextHeight("x", 522, 11)));
    EXPECT_FALSE(Label(window, QStringLiteral("performance.thumbWorkers.hint"))
                     ->text()
                     .contains("Takes effect"));
  });
}
