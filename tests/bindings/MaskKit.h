#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "bindings/MaskBinding.h"
#include "controls/RowList.h"
#include "engine/EditState.h"
#include "engine/Masks.h"
#include "tests/bindings/BindingKit.h"

// What the mask binding tests share: a binding on the panel with its events recorded ("edited",
// "look" and "message <key>"), states made of mask lists, and the list stored in the session.

inline constexpr int ToolLinear = TMaskBinding::ToolLinear;
inline constexpr int ToolRadial = TMaskBinding::ToolRadial;
inline constexpr int ToolBrush = TMaskBinding::ToolBrush;
inline constexpr int ToolLuminosity = TMaskBinding::ToolLuminosity;
inline constexpr int ToolColor = TMaskBinding::ToolColor;
inline constexpr int ToolSubject = TMaskBinding::ToolSubject;

// A state holding the list under "masks".
IEditState MasksState(const TMasks& masks);
// A linear gradient down the top half.
TMaskComponent Linear();
// A list of count masks with the ids 1 to count, each one linear gradient.
TMasks ManyMasks(int count);

class MaskBindingTest : public BindingTest {
 protected:
  // A new binding on the panel (the previous one goes first), given the session; events cleared.
  TMaskBinding& Bind(TEditSession* session);
  void TearDown() override;

  // The list in the session's current state.
  TMasks StoredMasks() const;
  // A left click on the row of a row list, on the tab of its section.
  void PickRow(TRowList* list, int row);

  std::unique_ptr<TMaskBinding> fBinding;
};
