/*
 * Builds the states and pictures that the mask tests start from and carries out their gestures.
 * Mask lists go into an edit state as JSON and are parsed back from the session's current state,
 * so a test compares what was really stored. Bind comes before the gestures, since its binding
 * fills the lists they click.
 */
#include "tests/bindings/MaskKit.h"

#include <QApplication>
#include <algorithm>
#include <cmath>

#include "engine/MasksJson.h"

IEditState MasksState(const TMasks& masks) {
  return EmptyEditState()->Apply({TEditChange::Json("masks", MasksToJson(masks))});
}

TMaskComponent Linear() {
  return NewLinearComponent(0.5, 0, 0.5, 0.5, moAdd);
}

TMasks ManyMasks(int count) {
  TMasks masks;
  for (int id = 1; id <= count; ++id)
    masks.push_back(NewMask(id, Linear()));
  return masks;
}

ILinearImage Painted(int width, int height, int nativeWidth, int nativeHeight,
                     const std::function<TPaintRgb(int x, int y)>& paint) {
  auto image = TLinearImage::Create(width, height, nativeWidth, nativeHeight);
  quint16* p = image->Pixels();
  const auto sample = [](double v) {
    // Clamped before scaling, so that a value outside 0 to 1 can't wrap in 16 bits; 0.5 gives
    // 32767.5 and is stored as 32768.
    return quint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += 3) {
      const TPaintRgb c = paint(x, y);
      p[0] = sample(c.R);
      p[1] = sample(c.G);
      p[2] = sample(c.B);
    }
  return image;
}

TMaskBinding& MaskBindingTest::Bind(TEditSession* session) {
  // Freed before the new one is built; otherwise both would share the panel for a moment and the
  // old one's destructor could clear the new handlers.
  fBinding.reset();
  fBinding = std::make_unique<TMaskBinding>(Panel());
  Record(fBinding->OnEdited, "edited");
  Record(fBinding->OnLookChanged, "look");
  fBinding->OnMessage = [this](const QString& key) { Events().append("message " + key); };
  fBinding->SetSession(session);
  Events().clear();
  return *fBinding;
}

void MaskBindingTest::TearDown() {
  fBinding.reset();
  BindingTest::TearDown();
}

TMasks MaskBindingTest::StoredMasks() const {
  return MasksFromJson(State()->Text("masks", ""));
}

void MaskBindingTest::PickRow(TRowList* list, int row) {
  if (auto* section = qobject_cast<TPanelSection*>(list->parentWidget()->parentWidget()))
    Panel()->SetTab(DevelopSectionDefs[size_t(section->Tag())].Tab);
  QApplication::processEvents();
  // Looks for the row's first pixel instead of assuming a row height, then clicks a little below
  // it.
  for (int y = 0; y < list->height(); ++y)
    if (list->ItemAt(QPointF(20, y + 0.5)) == row) {
      Click(list, QPointF(20, y + 4));
      return;
    }
  ADD_FAILURE() << "no row " << row;
}

bool MaskBindingTest::Down(const TOverlayCall& hook, QPointF p) {
  bool taken = false;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  hook(omDown, float(p.x()), float(p.y()), taken, cursor);
  return taken;
}

void MaskBindingTest::MoveTo(const TOverlayCall& hook, QPointF p) {
  // A move within a press starts with taken true, while Hover sends the same omMove with false.
  bool taken = true;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  hook(omMove, float(p.x()), float(p.y()), taken, cursor);
}

void MaskBindingTest::Up(const TOverlayCall& hook, QPointF p) {
  bool taken = true;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  hook(omUp, float(p.x()), float(p.y()), taken, cursor);
}

bool MaskBindingTest::Hover(const TOverlayCall& hook, QPointF p, Qt::CursorShape& cursor) {
  bool taken = false;
  cursor = Qt::ArrowCursor;
  hook(omMove, float(p.x()), float(p.y()), taken, cursor);
  return taken;
}
