#include "app/FormDialog.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "core/Localizer.h"
#include "tests/app/AppTestKit.h"

namespace {

class FormDialog : public TWidgetTest {
 protected:
  void TearDown() override { TFormDialog::ExecuteHook = nullptr; }
};

// Refuses blanks and "x", as a name check does, and records every text it was asked about.
struct TRecordingValidator {
  QStringList* Seen;
  QString operator()(const QString& text) const {
    Seen->append(text);
    if (text.trimmed().isEmpty()) return QStringLiteral("Enter a name.");
    if (text.contains(u'x')) return QStringLiteral("No x, please.");
    return {};
  }
};

int MessageHeight(const QLabel& label) {
  const QRectF bounds = QFontMetricsF(label.font())
                            .boundingRect(QRectF(0, 0, 428, 10000), Qt::TextWordWrap, label.text());
  return std::max(20, int(std::ceil(bounds.height())) + 4);
}

}  // namespace

// The prompt shows the default selected, so one key replaces it; the validator sees each text as
// typed, the error shows only while the field holds text, and the answer comes back trimmed.
TEST_F(FormDialog, APromptValidatesAsTypedAndReturnsTheTrimmedText) {
  QStringList seen;
  struct TStep {
    const char* Keys;  // typed at the end of the field; "\b" is a backspace
    const char* Field;
    const char* Error;
    bool OkEnabled;
  };
  const TStep steps[] = {
      {"", "Old", "", true},  // the default, selected
      {"a", "a", "", true},   // one key replaced it
      {"\b", "", "", false},  // empty: OK off, no error shown
      {"  ", "  ", "Enter a name.", false},
      {"x", "  x", "No x, please.", false},
      {"\b", "  ", "Enter a name.", false},
      {"Trip ", "  Trip ", "", true},
  };
  TFormDialog::ExecuteHook = [&](TFormDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Rename");
    EXPECT_EQ(dialog.MessageLabel()->text(), "Name:");
    EXPECT_EQ(dialog.OkButton()->text(), "Go");
    EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    EXPECT_TRUE(dialog.Input()->hasSelectedText());
    EXPECT_EQ(dialog.Input()->selectedText(), "Old");
    for (const TStep& step : steps) {
      for (const char* key = step.Keys; *key; ++key) {
        if (*key == '\b')
          QTest::keyClick(dialog.Input(), Qt::Key_Backspace);
        else
          QTest::keyClicks(dialog.Input(), QString(QChar(*key)));
      }
      EXPECT_EQ(dialog.Input()->text(), step.Field);
      EXPECT_EQ(dialog.ErrorLabel()->text(), QString::fromUtf8(step.Error)) << step.Field;
      EXPECT_EQ(dialog.OkButton()->isEnabled(), step.OkEnabled) << step.Field;
    }
    QTest::keyClick(dialog.Input(), Qt::Key_Return);
  };
  QString value = "stale";
  EXPECT_TRUE(
      TFormDialog::AskText("Rename", "Name:", "Go", "Old", TRecordingValidator{&seen}, value));
  EXPECT_EQ(value, "Trip");
  EXPECT_EQ(seen.last(), "  Trip ");
  EXPECT_TRUE(seen.contains("  x"));
}

// Cancel, Escape and the close box answer false with an empty text; Enter does nothing while the
// validator refuses.
TEST_F(FormDialog, CancelEscapeAndCloseAnswerNo) {
  const std::function<void(TFormDialog&)> answers[] = {
      [](TFormDialog& d) { d.CancelButton()->click(); },
      [](TFormDialog& d) { QTest::keyClick(d.Input(), Qt::Key_Escape); },
      [](TFormDialog& d) { d.close(); },
      [](TFormDialog& d) {
        d.Input()->clear();
        QTest::keyClick(d.Input(), Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
      },
  };
  QStringList seen;
  for (const auto& answer : answers) {
    TFormDialog::ExecuteHook = answer;
    QString value = "stale";
    EXPECT_FALSE(TFormDialog::AskText("T", "P", "OK", "Name", TRecordingValidator{&seen}, value));
    EXPECT_TRUE(value.isEmpty());
  }
  TFormDialog::ExecuteHook = [](TFormDialog& d) { QTest::keyClick(d.OkButton(), Qt::Key_Escape); };
  EXPECT_FALSE(TFormDialog::Confirm("T", "M", "Delete"));
  TFormDialog::ExecuteHook = [](TFormDialog& d) { d.OkButton()->click(); };
  EXPECT_TRUE(TFormDialog::Confirm("T", "M", "Delete"));
}

// A confirmation has no edit box and is as tall as its message (at least 20); a prompt adds the
// edit box and a two-line error area. The buttons sit at the right of the 52-high bottom row.
TEST_F(FormDialog, TheHeightFollowsTheMessage) {
  const struct {
    const char* Message;
    bool HasInput;
  } cases[] = {
      {"Short", false},
      {"Line one\nLine two\nLine three", false},
      {"A long message that wraps: Delete the catalogue with all its folders? Only its list of "
       "folders is removed, your photos and their sidecars are not touched at all.",
       false},
      {"Catalogue name:", true},
  };
  for (const auto& c : cases) {
    TFormDialog dialog;
    dialog.Setup("Title", c.Message, "OK", {}, c.HasInput);
    const int message = MessageHeight(*dialog.MessageLabel());
    EXPECT_EQ(dialog.MessageLabel()->geometry(), QRect(16, 16, 428, message)) << c.Message;
    EXPECT_EQ(dialog.width(), 460);
    EXPECT_EQ(dialog.height(), 16 + message + 8 + (c.HasInput ? 26 + 8 + 36 + 4 : 0) + 52)
        << c.Message;
    EXPECT_EQ(dialog.Input()->isHidden(), !c.HasInput);
    EXPECT_EQ(dialog.ErrorLabel()->isHidden(), !c.HasInput);
    EXPECT_EQ(dialog.OkButton()->geometry(), QRect(344, dialog.height() - 42, 100, 26));
    EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(236, dialog.height() - 42, 100, 26));
    if (c.HasInput) {
      EXPECT_EQ(dialog.Input()->geometry(), QRect(16, 16 + message + 8, 428, 26));
      EXPECT_EQ(dialog.ErrorLabel()->geometry(), QRect(16, 16 + message + 42, 428, 36));
    }
  }
  TFormDialog one;
  one.Setup("Title", "Short", "OK", {}, false);
  EXPECT_EQ(one.MessageLabel()->height(), 20);
  TFormDialog three;
  three.Setup("Title", "1\n2\n3", "OK", {}, false);
  EXPECT_GT(three.MessageLabel()->height(), 2 * QFontMetricsF(three.font()).lineSpacing());
}

TEST_F(FormDialog, TheCancelCaptionFollowsTheLanguage) {
  TScopedLanguage german(alGerman);
  TFormDialog dialog;
  dialog.Setup("T", "M", "OK", {}, false);
  EXPECT_EQ(dialog.CancelButton()->text(), Tr("dialog.cancel"));
  EXPECT_NE(dialog.CancelButton()->text(), "Cancel");
}
