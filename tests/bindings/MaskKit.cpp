#include "tests/bindings/MaskKit.h"

#include <QApplication>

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

TMaskBinding& MaskBindingTest::Bind(TEditSession* session) {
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
  Panel()->SetTab(dtMasks);
  QApplication::processEvents();
  for (int y = 0; y < list->height(); ++y)
    if (list->ItemAt(QPointF(20, y + 0.5)) == row) {
      Click(list, QPointF(20, y + 4));
      return;
    }
  ADD_FAILURE() << "no row " << row;
}
