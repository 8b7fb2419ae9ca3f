#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/Preferences.h"

class QComboBox;
class QListWidget;
class QLabel;
class QPushButton;
class QScrollArea;

// A text shown under one preference's hint.
struct TPrefInfo {
  QString Key;
  QString Text;
};

// One preference's row: its definition and the switch, slider or combo box made for it.
struct TPrefItem {
  TPrefDef Def;
  QWidget* Control = nullptr;
};

// The modal preferences window. It lists the registry's sections on the left and builds one page
// per section with a row per registered preference, so that a preference added to the registry
// shows up here without a change to the window. Every edit goes to a working copy, handed back
// only on OK.
class TFormPreferences : public QDialog {
  Q_OBJECT

 public:
  static constexpr int ClientWidth = 780;
  static constexpr int ClientHeight = 520;
  // The content of a page is the client width less the list, the margins and the scroll bar.
  static constexpr int ContentInset = 258;

  explicit TFormPreferences(QWidget* owner = nullptr);
  ~TFormPreferences() override;

  // Shows the window on a copy of prefs; on OK prefs takes every value of the copy and the answer
  // is true, otherwise prefs stays as it was.
  static bool Edit(TPreferences& prefs, const QList<TPrefInfo>& infos, QWidget* owner = nullptr);
  // Replaces the modal run for tests and tools: called with the built window instead of exec(),
  // answering whether it closed with OK.
  static std::function<bool(TFormPreferences& window)> ExecuteHook;

  // Texts, the section list and the pages.
  void Build();
  // Every control takes its value from the working copy.
  void RefreshControls();
  // Shows the page of that section only.
  void ShowSection(int index);
  void ListSectionsChange();
  // Resets the shown section's preferences in the working copy to their defaults.
  void ButtonRestoreClick();

  // --- Read by tests ---
  TPreferences& Work() { return fWork; }
  const QStringList& Sections() const { return fSections; }
  const std::vector<TPrefItem>& Items() const { return fItems; }
  // The control made for a preference; null when it has none.
  QWidget* Control(const QString& key) const;
  QScrollArea* Page(int index) const { return fPages[size_t(index)]; }
  QListWidget* SectionList() const { return fListSections; }
  QPushButton* RestoreButton() const { return fButtonRestore; }
  float ContentWidth() const { return fContentWidth; }

 private:
  QScrollArea* BuildPage(const QString& section);
  // One preference's block at height y inside the page's content; y moves below it.
  void AddItem(QWidget* box, const TPrefDef& def, float& y);
  // A word-wrapped label at (0, y) of its parent, as high as its text wrapped at the width.
  QLabel* AddText(QWidget* parent, const QString& text, float size, bool dim, float width, float y);
  void SwitchChange(QWidget* sender);
  void SliderChange(QWidget* sender);
  void ComboChange(QWidget* sender);
  const TPrefItem* ItemOf(QWidget* sender) const;

  TPreferences fWork;
  QStringList fSections;
  std::vector<QScrollArea*> fPages;
  std::vector<TPrefItem> fItems;
  bool fUpdating = false;
  float fContentWidth = 0;
  QList<TPrefInfo> fInfos;

  QWidget* fPagesHost = nullptr;
  QListWidget* fListSections = nullptr;
  QPushButton* fButtonOk = nullptr;
  QPushButton* fButtonCancel = nullptr;
  QPushButton* fButtonRestore = nullptr;
};
