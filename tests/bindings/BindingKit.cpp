/*
 * Drives a real develop panel with pointer, wheel and key input and reads back the steps its edits
 * leave in the undo history. SetUp builds the clock, the test form and the panel before a test
 * runs. The slider and chip helpers first bring the control's tab to the front and let Qt process
 * events, then take the point to hit from the control's own geometry. The history readers work on
 * the newest session, so a call of NewSession redirects them.
 */
#include "tests/bindings/BindingKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>

#include "bindings/BindingProtocol.h"
#include "core/Localizer.h"

namespace {

// The centre line of a slider's track, from its bottom.
constexpr double TrackFromBottom = 11;

// Looks exactly two parents up, from the control over the content to the section. When the widget
// there is no section, or a parent is missing, the result is null and ShowTabOf leaves the tab as
// it is.
TPanelSection* SectionHolding(QWidget* control) {
  QWidget* content = control->parentWidget();
  return content ? qobject_cast<TPanelSection*>(content->parentWidget()) : nullptr;
}

}  // namespace

IEditState StateOf(std::initializer_list<std::pair<const char*, double>> numbers) {
  TEditChanges changes;
  for (const auto& [key, value] : numbers)
    changes.push_back(TEditChange::Number(QString::fromLatin1(key), value));
  return EmptyEditState()->Apply(changes);
}

ILinearImage FlatPicture(int width, int height, int nativeWidth, int nativeHeight) {
  auto image = TLinearImage::Create(width, height, nativeWidth, nativeHeight);
  std::fill_n(image->Pixels(), qsizetype(width) * height * 3, quint16(20000));
  return image;
}

// Walks the union of both key lists, so a key that was added or deleted counts as changed too: {a:
// 1, b: 2} against {b: 2, c: 3} gives a and c. The result is sorted, and a test has to list its
// expected keys in that order.
QStringList ChangedKeys(const IEditState& before, const IEditState& after) {
  QStringList keys = before ? before->Keys() : QStringList();
  if (after)
    for (const QString& key : after->Keys())
      if (!keys.contains(key)) keys.append(key);
  QStringList changed;
  for (const QString& key : keys) {
    TEditValue a, b;
    const bool hasA = before && before->ValueOf(key, a);
    const bool hasB = after && after->ValueOf(key, b);
    if (hasA != hasB || (hasA && !ValuesEqual(a, b))) changed.append(key);
  }
  changed.sort();
  return changed;
}

void BindingTest::SetUp() {
  TWidgetTest::SetUp();
  fClock = std::make_unique<TManualClock>();
  fClock->Advance(10000);
  fForm = std::make_unique<TTestForm>();
  fPanel = new TDevelopPanel(fForm.get());
  fPanel->setGeometry(0, 0, PanelWidth, PanelHeight);
  fPanel->show();
  QApplication::processEvents();
}

// The sessions go first, then the form, which as Qt parent deletes the panel and the viewer; the
// clock goes last so that nothing using it outlives it.
void BindingTest::TearDown() {
  fSessions.clear();
  fForm.reset();
  fClock.reset();
}

TImageViewer* BindingTest::ShowViewer(const ILinearImage& picture, int width, int height) {
  // Does nothing on the first call; a later call destroys the former viewer, and pointers to it
  // end there.
  delete fViewer;
  fViewer = new TImageViewer(fForm.get());
  fViewer->setGeometry(PanelWidth, 0, width, height);
  fViewer->show();
  fViewer->SetLinear(picture);
  QApplication::processEvents();
  return fViewer;
}

TEditSession* BindingTest::NewSession(IEditState initial, bool readOnly) {
  fSessions.push_back(std::make_unique<TEditSession>(std::move(initial)));
  fSessions.back()->SetReadOnly(readOnly);
  return fSessions.back().get();
}

// Needs a session, as State() dereferences it. NaN equals nothing, so comparing an absent key with
// a number fails the test.
double BindingTest::Stored(const QString& key) const {
  return State()->Num(key, std::numeric_limits<double>::quiet_NaN());
}

TKelvoSlider* BindingTest::Slider(const QString& name) const {
  auto* slider = fPanel->findChild<TKelvoSlider*>(name);
  EXPECT_NE(slider, nullptr) << "no slider " << name.toStdString();
  return slider;
}

TPanelSection* BindingTest::SectionOf(TDevelopTab tab, const char* id) const {
  return fPanel->Section(tab, QLatin1String(id));
}

TChipBar* BindingTest::ChipBarIn(TPanelSection* section, int index) const {
  const auto bars = section->Content()->findChildren<TChipBar*>(Qt::FindDirectChildrenOnly);
  EXPECT_LT(index, bars.size());
  return index < bars.size() ? bars[index] : nullptr;
}

namespace {

// Shows the tab of the control's section, so that it has its width and the input its place.
void ShowTabOf(TDevelopPanel* panel, QWidget* control) {
  if (TPanelSection* section = SectionHolding(control))
    panel->SetTab(DevelopSectionDefs[size_t(section->Tag())].Tab);
  QApplication::processEvents();
}

// The point is in the slider's own coordinates: a slider 49 high is hit at y = 49 - 11 = 38.
QPointF TrackPoint(const TKelvoSlider* slider, double value) {
  return QPointF(slider->ValueToX(value), slider->height() - TrackFromBottom);
}

}  // namespace

// With {12, 20, 30} this presses at 12, moves to 20 and 30 and releases at 30; a single value is a
// press and a release without a move.
void BindingTest::DragSlider(TKelvoSlider* slider, std::vector<double> values) {
  ASSERT_FALSE(values.empty());
  ShowTabOf(fPanel, slider);
  Press(slider, TrackPoint(slider, values.front()));
  for (size_t i = 1; i < values.size(); ++i)
    Move(slider, TrackPoint(slider, values[i]), Qt::LeftButton);
  Release(slider, TrackPoint(slider, values.back()));
}

void BindingTest::TypeInto(TKelvoSlider* slider, const QString& text) {
  ShowTabOf(fPanel, slider);
  slider->Edit()->setText(text);
  QTest::keyClick(slider->Edit(), Qt::Key_Return);
}

void BindingTest::TypeValue(TKelvoSlider* slider, double value) {
  TypeInto(slider, slider->ValueText(value));
}

void BindingTest::WheelSlider(TKelvoSlider* slider, int notches) {
  ShowTabOf(fPanel, slider);
  Wheel(slider, TrackPoint(slider, slider->Value()), notches);
}

void BindingTest::DoubleClickSlider(TKelvoSlider* slider) {
  ShowTabOf(fPanel, slider);
  DoubleClick(slider, TrackPoint(slider, slider->Value()));
}

void BindingTest::PickChip(TChipBar* bar, int index) {
  ASSERT_NE(bar, nullptr);
  ShowTabOf(fPanel, bar);
  ASSERT_LT(size_t(index), bar->Rects().size());
  Click(bar, bar->Rects()[size_t(index)].center());
}

// Calls the handlers directly, so both must be set: an empty std::function throws.
void BindingTest::FireSliderEvents(TKelvoSlider* slider) {
  slider->OnBeginDrag();
  slider->SetValue(slider->Value() + slider->Step());
  slider->OnEndDrag();
}

void BindingTest::ClickReset(TPanelSection* section) {
  fPanel->SetTab(DevelopSectionDefs[size_t(section->Tag())].Tab);
  QApplication::processEvents();
  Click(section, section->ResetBox().center());
}

void BindingTest::ClickEye(TPanelSection* section) {
  fPanel->SetTab(DevelopSectionDefs[size_t(section->Tag())].Tab);
  QApplication::processEvents();
  Click(section, section->EyeBox().center());
}

int BindingTest::StepCount() const {
  return Session() ? Session()->History().UndoCount() : 0;
}

// The newest step has the highest index. With an empty history the check fails but the test runs
// on, so the reference then goes to a static empty step.
const TEditStep& BindingTest::LastStep() const {
  static const TEditStep none;
  const int count = StepCount();
  EXPECT_GT(count, 0) << "no step";
  return count > 0 ? Session()->History().UndoStepAt(count - 1) : none;
}

QString BindingTest::LastLabel() const {
  const TEditStep& step = LastStep();
  return StepLabelText(step.LabelKey, step.LabelArgs);
}

QStringList BindingTest::LastChangedKeys() const {
  const TEditStep& step = LastStep();
  return ChangedKeys(step.Before, step.After);
}

void BindingTest::ExpectSliderStep(const QString& label, const QString& focus, const QString& key,
                                   double stored) const {
  ASSERT_EQ(StepCount(), 1);
  EXPECT_EQ(LastLabel(), label);
  EXPECT_EQ(LastFocus(), focus);
  EXPECT_EQ(LastMergeKey(), key);
  EXPECT_EQ(LastChangedKeys(), QStringList({key}));
  // NaN equals nothing, itself included, so it is recognised with isnan and turned into a check
  // that the key is absent.
  if (std::isnan(stored))
    EXPECT_FALSE(State()->Has(key));
  else
    EXPECT_EQ(Stored(key), stored);
}

QString BindingTest::UndoText() const {
  QString key;
  QStringList args;
  if (!Session() || !Session()->UndoLabel(key, args)) return {};
  return TrFmt("menu.undoNamed", {StepLabelText(key, args)});
}

void BindingTest::Record(std::function<void()>& event, const QString& name) {
  event = [this, name] { fEvents.append(name); };
}
