/*
 * Works out new crop frames and new geometry settings for interactive edits, returning results and
 * leaving its inputs unchanged. DragCrop moves the edges that belong to the handle, enforces the
 * smallest size, restores the ratio through KeepRatio and finally pulls the frame back until it is
 * valid in the picture's quad. CropForRatio builds a frame from scratch and hands it to FitInside
 * with the same kind of quad. The turn and mirror functions remap the stored crop, which is in
 * fractions of the canvas, along with the other settings.
 */
#include "engine/CropTools.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinSide = 16;
constexpr int BlendHalvings = 40;

// A corner answers true to two of these four tests, one per axis; chNone and chMove answer true to
// none.
bool MovesLeft(TCropHandle h) {
  return h == chLeft || h == chTopLeft || h == chBottomLeft;
}
bool MovesRight(TCropHandle h) {
  return h == chRight || h == chTopRight || h == chBottomRight;
}
bool MovesTop(TCropHandle h) {
  return h == chTop || h == chTopLeft || h == chTopRight;
}
bool MovesBottom(TCropHandle h) {
  return h == chBottom || h == chBottomLeft || h == chBottomRight;
}
bool IsCorner(TCropHandle h) {
  return h == chTopLeft || h == chTopRight || h == chBottomLeft || h == chBottomRight;
}

// Keeps the ratio while the dragged side or corner moves; the anchor side or corner stays.
TRectD KeepRatio(const TRectD& old, TRectD r, TCropHandle handle, double ratio) {
  if (IsCorner(handle)) {
    const double anchorX = MovesLeft(handle) ? old.R : old.L;
    const double anchorY = MovesTop(handle) ? old.B : old.T;
    const double movingX = MovesLeft(handle) ? r.L : r.R;
    const double movingY = MovesTop(handle) ? r.T : r.B;
    // The axis dragged further decides, with height converted to width: 300 x 240 at ratio 1.5
    // gives max(300, 360) = 360 x 240. The last term keeps both sides at 16 or more: at ratio 0.5
    // the least frame is 16 x 32, at 1.5 it is 24 x 16.
    const double width = std::max({std::abs(movingX - anchorX), std::abs(movingY - anchorY) * ratio,
                                   MinSide * std::max(1.0, ratio)});
    const double height = width / ratio;
    r.L = MovesLeft(handle) ? anchorX - width : anchorX;
    r.R = r.L + width;
    r.T = MovesTop(handle) ? anchorY - height : anchorY;
    r.B = r.T + height;
  } else if (handle == chLeft || handle == chRight) {
    // MinSide * ratio is the width at which the height is 16, so the derived height cannot fall
    // below the minimum either.
    const double width = std::max({r.Width(), MinSide, MinSide * ratio});
    if (handle == chLeft)
      r.L = r.R - width;
    else
      r.R = r.L + width;
    // A side handle says nothing about the other axis, so that axis grows or shrinks evenly about
    // the old centre.
    const double centre = (old.T + old.B) / 2, height = width / ratio;
    r.T = centre - height / 2;
    r.B = centre + height / 2;
  } else if (handle == chTop || handle == chBottom) {
    const double height = std::max({r.Height(), MinSide, MinSide / ratio});
    if (handle == chTop)
      r.T = r.B - height;
    else
      r.B = r.T + height;
    const double centre = (old.L + old.R) / 2, width = height * ratio;
    r.L = centre - width / 2;
    r.R = centre + width / 2;
  }
  return r;
}

}  // namespace

double AspectRatioFor(int aspect, int canvasW, int canvasH) {
  double ratio = 0;
  switch (aspect) {
    case 0:
      ratio = double(canvasW) / std::max(canvasH, 1);
      break;
    case 1:
      ratio = 1;
      break;
    case 2:
      ratio = 1.25;
      break;
    case 3:
      ratio = 1.5;
      break;
    case 4:
      ratio = 16.0 / 9;
      break;
    default:
      return 0;
  }
  // A 3:2 choice on a 3000 x 4000 canvas becomes 2:3. The canvas's own ratio is already below 1
  // there and stays as it is.
  return canvasH > canvasW && ratio > 1 ? 1 / ratio : ratio;
}

TRectD CropForRatio(int sw, int sh, const TGeometrySettings& s, double ratio) {
  const TRectD current = EffectiveCrop(sw, sh, s);
  if (!(ratio > 0)) return current;
  int ow, oh;
  CanvasSize(sw, sh, s.Rot90, ow, oh);
  // Tries the full width first and falls back to the full height: ratio 1 on 4000 x 3000 gives
  // 4000 x 4000, which is too tall, so 3000 x 3000.
  double w = ow, h = ow / ratio;
  if (h > oh) h = oh, w = oh * ratio;
  // Shifts the centre only as far as the canvas demands: with a width of 3000 on 4000, a centre at
  // 500 moves to 1500.
  const double cx = std::clamp((current.L + current.R) / 2, w / 2, ow - w / 2);
  const double cy = std::clamp((current.T + current.B) / 2, h / 2, oh - h / 2);
  return FitInside(ValidQuad(sw, sh, s), ow, oh,
                   Rect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2));
}

TRectD DragCrop(int sw, int sh, const TGeometrySettings& s, const TRectD& old, TCropHandle handle,
                double dx, double dy, double ratio) {
  if (handle == chNone) return old;
  TRectD r = old;
  if (handle == chMove) {
    r.L += dx, r.R += dx, r.T += dy, r.B += dy;
  } else {
    if (MovesLeft(handle)) r.L += dx;
    if (MovesRight(handle)) r.R += dx;
    if (MovesTop(handle)) r.T += dy;
    if (MovesBottom(handle)) r.B += dy;
    // Also catches an edge dragged past its opposite, where the width is negative. It must come
    // before KeepRatio, which measures the moved edges against the anchor.
    if (r.Width() < MinSide) (MovesLeft(handle) ? r.L = r.R - MinSide : r.R = r.L + MinSide);
    if (r.Height() < MinSide) (MovesTop(handle) ? r.T = r.B - MinSide : r.B = r.T + MinSide);
    if (ratio > 0) r = KeepRatio(old, r, handle, ratio);
  }
  int ow, oh;
  CanvasSize(sw, sh, s.Rot90, ow, oh);
  const TQuad quad = ValidQuad(sw, sh, s);
  if (RectValidIn(quad, ow, oh, r)) return r;
  // The furthest point on the straight way from the old frame to the new one that is still valid.
  const auto blend = [&](double t) {
    return Rect(old.L + (r.L - old.L) * t, old.T + (r.T - old.T) * t, old.R + (r.R - old.R) * t,
                old.B + (r.B - old.B) * t);
  };
  // low is 0 or a fraction that passed the test, and high has failed it, so returning low gives a
  // valid frame, or the old one if no midpoint passed.
  double low = 0, high = 1;
  for (int i = 0; i < BlendHalvings; ++i) {
    const double mid = (low + high) / 2;
    (RectValidIn(quad, ow, oh, blend(mid)) ? low : high) = mid;
  }
  return blend(low);
}

TGeometrySettings TurnedBy(const TGeometrySettings& s, bool clockwise) {
  TGeometrySettings result = s;
  int step = clockwise ? 1 : -1;
  // One mirror reverses the turn the canvas needs for the picture to turn the asked way on screen.
  if (s.FlipH != s.FlipV) step = -step;
  // The remainder of a negative number is negative in C++: 0 - 1 gives -1, and adding 4 makes it
  // 3.
  result.Rot90 = ((s.Rot90 + step) % 4 + 4) % 4;
  if (s.HasCrop) {
    const TRectD& c = s.Crop;
    // Follows clockwise and not step, because the crop turns as seen on screen, whatever the
    // mirrors. Clockwise, (0, 0, 0.5, 0.25) at the top left becomes (0.75, 0, 1, 0.5) at the top
    // right.
    result.Crop = clockwise ? Rect(1 - c.B, c.L, 1 - c.T, c.R) : Rect(c.T, 1 - c.R, c.B, 1 - c.L);
  }
  return result;
}

TGeometrySettings MirroredHorizontally(const TGeometrySettings& s) {
  TGeometrySettings result = s;
  result.FlipH = !s.FlipH;
  // A mirror reverses the sense of rotation, so the angle changes sign in both mirror functions,
  // while only the perspective along the mirrored axis does.
  result.Angle = -s.Angle;
  result.PerspH = -s.PerspH;
  // The edges swap roles to keep L below R: 0.1 to 0.4 becomes 0.6 to 0.9.
  if (s.HasCrop) result.Crop = Rect(1 - s.Crop.R, s.Crop.T, 1 - s.Crop.L, s.Crop.B);
  return result;
}

TGeometrySettings MirroredVertically(const TGeometrySettings& s) {
  TGeometrySettings result = s;
  result.FlipV = !s.FlipV;
  result.Angle = -s.Angle;
  result.PerspV = -s.PerspV;
  if (s.HasCrop) result.Crop = Rect(s.Crop.L, 1 - s.Crop.B, s.Crop.R, 1 - s.Crop.T);
  return result;
}
