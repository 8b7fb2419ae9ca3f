/*
 * Walks down a chain of halved images from the base, making a missing level from the one before it
 * and keeping it for later calls.
 */
#include "engine/LinearPyramid.h"

#include <algorithm>

namespace {
// A level this small is never halved again.
constexpr int MinLevelSide = 16;
}  // namespace

TLinearPyramid::TLinearPyramid(ILinearImage base) {
  // A null base is stored too, so front() always has an element to test.
  fLevels.push_back(std::move(base));
}

qint64 TLinearPyramid::LevelBytes() const {
  qint64 bytes = 0;
  for (size_t i = 1; i < fLevels.size(); ++i)
    bytes += fLevels[i]->Bytes();
  return bytes;
}

ILinearImage TLinearPyramid::PickLevel(double zoom) {
  if (!fLevels.front()) return nullptr;
  size_t i = 0;
  double scale = fLevels.front()->Scale();
  // For a large base of scale 1, zoom 0.3 passes 0.5 but not 0.25, so level 1 is picked.
  while (zoom <= scale / 2 && std::min(fLevels[i]->Width(), fLevels[i]->Height()) > MinLevelSide) {
    ++i;
    scale /= 2;
    if (i == fLevels.size()) fLevels.push_back(ShrinkByTwo(fLevels[i - 1]));
  }
  return fLevels[i];
}

ILinearImage TLinearPyramid::Fitting(int maxSide) {
  if (!fLevels.front()) return nullptr;
  size_t i = 0;
  while (std::max(fLevels[i]->Width(), fLevels[i]->Height()) > maxSide) {
    ++i;
    if (i == fLevels.size()) fLevels.push_back(ShrinkByTwo(fLevels[i - 1]));
  }
  return fLevels[i];
}
