#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "engine/DetailFilters.h"
#include "engine/DevelopLook.h"
#include "engine/Geometry.h"
#include "engine/LinearImage.h"
#include "photo/GpuRenderer.h"

// The frames on which the GPU renderer is held to the processor view renderer: each look stage
// alone and all together, every mask kind and operation, red eye, grain above and below one
// display pixel per cell, turns, mirrors, angle, perspective and crop, nearest and bilinear
// sampling, half-size levels, fractional origins and background edges. Shared by the tests and
// kelvo_gpucheck.

struct TGpuFrame {
  QString Name;
  ILinearImage Source;
  double Zoom = 1;
  double OriginX = 0;
  double OriginY = 0;
  int Width = 0;
  int Height = 0;
  IDevelopLook Look;
  IGeometry Geometry;
  // With detail settings the processor's frame is RenderLinearView followed by ApplyDetail.
  std::optional<TDetailSettings> Detail;
  // The largest difference allowed: the view's own level passes through the detail filters.
  int Tolerance() const { return Detail ? 3 : 1; }
};

std::vector<TGpuFrame> GpuFrameTable();
// Frames with every detail filter at half of its range, under a look and a geometry, at view zooms
// on both sides of where luminance noise reduction starts.
std::vector<TGpuFrame> GpuDetailFrameTable();
// 800 x 560 frames of two 6000 x 4000 pictures, one with sensor-like noise and one of pixel-random
// texture, at the zooms the viewer reaches from fitted to 800 % and at origins that are no whole
// texels, each without and with a look and a straightening angle. The pictures are made once and
// shared by every frame.
std::vector<TGpuFrame> GpuLargeFrameTable();
// Frames of the same pictures at the same zooms with every detail filter at half of its range.
std::vector<TGpuFrame> GpuLargeDetailFrameTable();

// The largest difference of any channel of any pixel between the GPU's frame and the processor's;
// -1 when the GPU refused the frame. The first pixel differing by more than the frame's tolerance
// goes to firstBad ("(x, y) gpu #RRGGBB cpu #RRGGBB"), empty when there is none.
int GpuFrameDifference(TGpuRenderer& gpu, const TGpuFrame& frame, QString& firstBad);
