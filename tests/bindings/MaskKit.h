#pragma once

#include <QPointF>
#include <QString>
#include <functional>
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

struct TPaintRgb {
  double R, G, B;  // linear, 1 for white
};
// A linear image of width x height standing for a photo of the native size, each pixel painted by
// the function of its own position.
ILinearImage Painted(int width, int height, int nativeWidth, int nativeHeight,
                     const std::function<TPaintRgb(int x, int y)>& paint);

class MaskBindingTest : public BindingTest {
 protected:
  // A new binding on the panel (the previous one goes first), given the session; events cleared.
  TMaskBinding& Bind(TEditSession* session);
  void TearDown() override;

  // The list in the session's current state.
  TMasks StoredMasks() const;
  // A left click on the row of a row list, on the tab of its section (shown from then on).
  void PickRow(TRowList* list, int row);

  // The overlay hook as the viewer calls it, at control points: a press (true when taken), moves,
  // a release, and a hover that answers whether it was taken and with which cursor.
  using TOverlayCall =
      std::function<void(TOverlayMouseKind, float, float, bool&, Qt::CursorShape&)>;
  bool Down(const TOverlayCall& hook, QPointF p);
  void MoveTo(const TOverlayCall& hook, QPointF p);
  void Up(const TOverlayCall& hook, QPointF p);
  bool Hover(const TOverlayCall& hook, QPointF p, Qt::CursorShape& cursor);

  std::unique_ptr<TMaskBinding> fBinding;
};
