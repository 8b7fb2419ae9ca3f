#pragma once

#include "engine/GpuLookDesc.h"

// A plain interpreter of a GPU look description: what the view shader must compute for one pixel,
// written from the records and blocks alone. It is the reference the shader is held to; on the
// processor it must give the same pixels as ProcessAt of the look that made the description.

// Runs look record lookIndex on one pixel at native position (x, y) with the render's view zoom.
void InterpretGpuLook(const TGpuLookDesc& desc, int lookIndex, float x, float y, float zoom,
                      float& r, float& g, float& b);
// The whole description: the global look, the masks (selecting by the incoming pixel) with their
// local looks and red tint, then the red-eye spots.
void InterpretGpuDesc(const TGpuLookDesc& desc, float x, float y, float zoom, float& r, float& g,
                      float& b);
