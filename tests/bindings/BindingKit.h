#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "controls/ChipBar.h"
#include "controls/DevelopPanel.h"
#include "controls/KelvoSlider.h"
#include "core/Clock.h"
#include "engine/EditSession.h"
#include "engine/EditState.h"
#include "engine/LinearImage.h"
#include "photo/ImageViewer.h"
#include "tests/support/WidgetKit.h"

// What the develop binding tests share: the real develop panel on a shown test window, real edit
// sessions on the manual clock, input for sliders and chips as a person gives it, and readers of
// the steps the bindings record. A test makes its bindings in its body (so they go before the
// panel and the sessions) and hands them Session().

// A state holding the numbers.
IEditState StateOf(std::initializer_list<std::pair<const char*, double>> numbers);
// A linear image of one grey standing for a photo of the native size.
ILinearImage FlatPicture(int width, int height, int nativeWidth, int nativeHeight);
// The keys whose values differ between two states (either may be null: no keys).
QStringList ChangedKeys(const IEditState& before, const IEditState& after);

class BindingTest : public TWidgetTest {
 protected:
  static constexpr int PanelWidth = 300;
  static constexpr int PanelHeight = 760;

  void SetUp() override;
  void TearDown() override;

  TManualClock& Clock() { return *fClock; }
  TTestForm& Form() { return *fForm; }
  TDevelopPanel* Panel() const { return fPanel; }
  // An image viewer of that size on the test window right of the panel, showing the picture fitted;
  // it lives until the test's end.
  TImageViewer* ShowViewer(const ILinearImage& picture, int width, int height);

  // A new session on the manual clock, owned by the test (kept until its end), read-only when
  // asked; the one Session() answers from then on.
  TEditSession* NewSession(IEditState initial = nullptr, bool readOnly = false);
  TEditSession* Session() const { return fSessions.empty() ? nullptr : fSessions.back().get(); }
  IEditState State() const { return Session()->State(); }
  // The number stored under the key in the current state, NaN when absent.
  double Stored(const QString& key) const;

  // Controls by the object name their binding gives them (a parameter slider: the row's name).
  TKelvoSlider* Slider(const QString& name) const;
  // The section of a tab and id.
  TPanelSection* SectionOf(TDevelopTab tab, const char* id) const;
  // The n-th chip bar (from 0) of a section.
  TChipBar* ChipBarIn(TPanelSection* section, int index = 0) const;

  // Input through the slider's own event handlers: a left press on the track at the value's place,
  // moves to each further value, the release at the last one (the slider may snap the values).
  void DragSlider(TKelvoSlider* slider, std::vector<double> values);
  // Types the text into the edit box and presses Return.
  void TypeInto(TKelvoSlider* slider, const QString& text);
  void TypeValue(TKelvoSlider* slider, double value);
  // Wheel notches over the track (positive up).
  void WheelSlider(TKelvoSlider* slider, int notches);
  // A double click on the track: the slider's reset to its default.
  void DoubleClickSlider(TKelvoSlider* slider);
  // A left press and release on the chip at the index.
  void PickChip(TChipBar* bar, int index);
  // The slider's begin-drag, a change of its value by one step and the end of the drag, fired as
  // the program would, which input cannot do while the slider is disabled.
  void FireSliderEvents(TKelvoSlider* slider);
  // A click on a section header's reset or eye icon.
  void ClickReset(TPanelSection* section);
  void ClickEye(TPanelSection* section);

  // Readers of the session's history.
  int StepCount() const;
  // The newest undo step; fails the test when there is none.
  const TEditStep& LastStep() const;
  // The newest step's label as the menus show it, its focus and merge key.
  QString LastLabel() const;
  QString LastFocus() const { return LastStep().Focus; }
  QString LastMergeKey() const { return LastStep().MergeKey; }
  // The keys the newest step changed.
  QStringList LastChangedKeys() const;
  // The session holds exactly one step, with this label and focus, that changed the one key (its
  // merge key) to the number, or deleted it for NaN.
  void ExpectSliderStep(const QString& label, const QString& focus, const QString& key,
                        double stored) const;
  // "Undo <label>" as the menu shows it; empty without a step.
  QString UndoText() const;

  // Makes the event append its name to Events(), in the order they fire.
  void Record(std::function<void()>& event, const QString& name);
  QStringList& Events() { return fEvents; }

 private:
  std::unique_ptr<TManualClock> fClock;
  std::unique_ptr<TTestForm> fForm;
  TDevelopPanel* fPanel = nullptr;
  TImageViewer* fViewer = nullptr;
  std::vector<std::unique_ptr<TEditSession>> fSessions;
  QStringList fEvents;
};
