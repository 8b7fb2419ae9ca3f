#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "engine/EditGroups.h"
#include "photodata/PhotoFilter.h"
#include "photodata/PhotoMarks.h"

class QLabel;
class QPushButton;
class QScrollArea;
class TChipBar;
class TFormEditGroups;
class TKelvoSwitch;

// What the edit-groups dialog is asked for: the groups to copy, the groups and photos to sync
// edits to, or the groups a new or updated preset records.
enum TEditGroupsMode { egmCopy, egmSync, egmPreset };

// Where the dialog meets the outside. Each member starts as the real one; tests replace them to
// answer the modal window and to count the sidecar reads.
struct TFormEditGroupsSeams {
  // Runs the built dialog and gives its result code: exec().
  std::function<int(TFormEditGroups& form)> ShowModal;
  // The marks of the photos from their sidecars, in their order: LoadMarksOf.
  std::function<QList<TPhotoMarks>(const QStringList& paths)> LoadMarks;
};
TFormEditGroupsSeams& FormEditGroupsSeams();
TFormEditGroupsSeams RealFormEditGroupsSeams();

// A word-wrapped, top-aligned label at (x, y) as high as its text wrapped to the width, in the
// default font at the size, dim or plain text colour; the style changes neither size, weight nor
// colour.
QLabel* AddLabel(QWidget* parent, const QString& text, float fontSize, bool dim, bool bold, int x,
                 int y, int width);

// The small modal dialog that chooses which edit groups a command takes, one switch per group,
// and in sync mode also the target photos by a filter on their marks, with their count. Built in
// code for one call of Execute and freed after it. Main thread only.
class TFormEditGroups : public QDialog {
  Q_OBJECT

 public:
  static constexpr int DialogWidth = 360;
  static constexpr int ContentWidth = 312;
  static constexpr int RowHeight = 30;
  // Room left below the dialog on a screen too small for it.
  static constexpr int ScreenMargin = 140;

  // The dialog built and showing the groups and filter, not yet shown. The source name is the
  // current photo's file name, named in the sync note.
  TFormEditGroups(TEditGroupsMode mode, TEditGroups groups, const TPhotoFilter& filter,
                  const QStringList& folderPaths, const QString& sourceName, QWidget* owner);
  ~TFormEditGroups() override;

  // Shows the dialog modally. On OK the groups and filter become the chosen ones, targets the
  // folder paths the filter lets through in their order (sync mode; empty otherwise), and the
  // result is true. Otherwise groups and filter stay as they were, targets is empty and the
  // result false.
  static bool Execute(TEditGroupsMode mode, TEditGroups& groups, TPhotoFilter& filter,
                      const QStringList& folderPaths, const QString& sourceName,
                      QStringList& targets, QWidget* owner = nullptr);

  // The photos a sync would reach: none outside sync mode; every folder path for an open filter,
  // with no marks read; otherwise those whose marks pass, the marks read on the first need only.
  QStringList Targets();

  TEditGroupsMode Mode() const { return fMode; }
  TEditGroups Groups() const { return fGroups; }
  const TPhotoFilter& Filter() const { return fFilter; }
  TKelvoSwitch* Switch(TEditGroup group) const { return fSwitches[size_t(group)]; }
  QLabel* GroupLabel(TEditGroup group) const { return fGroupLabels[size_t(group)]; }
  TChipBar* AllNone() const { return fAllNone; }
  TChipBar* StatusChips() const { return fStatus; }
  TChipBar* RatingChips() const { return fRating; }
  TChipBar* ColorChips() const { return fColors; }
  QLabel* Note() const { return fNote; }
  QLabel* Count() const { return fCount; }
  QPushButton* GoButton() const { return fGo; }
  QPushButton* CancelButton() const { return fCancel; }
  QScrollArea* ScrollBox() const { return fScroll; }
  QWidget* Content() const { return fContent; }

 private:
  void Build(const QString& sourceName);
  TChipBar* AddChips(const QStringList& texts, int& y, std::function<void(int index)> picked);
  void UpdateUi();
  void GroupSwitched(TEditGroup group);
  void AllNonePicked(int index);
  void StatusPicked(int index);
  void RatingPicked(int index);
  void ColorPicked(int index);

  TEditGroupsMode fMode;
  TEditGroups fGroups;
  TPhotoFilter fFilter;
  QStringList fFolderPaths;
  QList<TPhotoMarks> fMarks;
  bool fMarksLoaded = false;
  std::array<TKelvoSwitch*, EditGroupCount> fSwitches{};
  std::array<QLabel*, EditGroupCount> fGroupLabels{};
  TChipBar* fStatus = nullptr;
  TChipBar* fRating = nullptr;
  TChipBar* fColors = nullptr;
  TChipBar* fAllNone = nullptr;
  QLabel* fCount = nullptr;
  QLabel* fNote = nullptr;
  QPushButton* fGo = nullptr;
  QPushButton* fCancel = nullptr;
  QScrollArea* fScroll = nullptr;
  QWidget* fContent = nullptr;
  bool fUpdating = false;
};
