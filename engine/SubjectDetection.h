#pragma once

#include <QByteArray>

#include "engine/LinearImage.h"

// The main subject of a photo, found without help from the user, as a soft coverage grid over the
// whole picture: 0 outside, 255 inside, soft values along the border.
struct TSubjectResult {
  int W = 0;
  int H = 0;
  QByteArray Coverage;  // W x H bytes, row by row from the top
  double Area = 0;      // share of grid cells inside the subject, before the border is softened
};

// True with a filled result when a subject stands out clearly; false with a cleared result for no
// image, a side below 16 pixels, a picture without a distinct subject, or a subject covering less
// than 1.5 % or more than 85 % of the grid. Runs on the calling thread without any parallel loop,
// so calls may overlap; the grid (at most 320 cells on its long side) bounds the work.
bool FindSubject(const ILinearImage& image, TSubjectResult& result);
