#pragma once

#include <vector>

#include "engine/LinearImage.h"

// Halved levels of one image, from which zoomed-out views are drawn. Level 0 is the base; level k
// is ShrinkByTwo of level k - 1, made on first need and kept. Used by one thread at a time.
class TLinearPyramid {
 public:
  explicit TLinearPyramid(ILinearImage base);

  const ILinearImage& Base() const { return fLevels.front(); }
  // The samples of the halved levels made so far, the base not counted.
  qint64 LevelBytes() const;
  // The smallest level whose nominal scale (the base's scale halved once per level, not the level's
  // own rounded Scale) is still at least the zoom (output pixels per native pixel), never going
  // below a level whose shorter side is 16 pixels or less. A zoom that is not a number gives the
  // base.
  ILinearImage PickLevel(double zoom);
  // The first level whose longer side is at most maxSide: the base halved while it is longer.
  ILinearImage Fitting(int maxSide);

 private:
  std::vector<ILinearImage> fLevels;
};
