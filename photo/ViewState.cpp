/*
 * Computes where and how large a picture appears in a view from both sizes, a zoom and a centre in
 * picture pixels. Changes made at a chosen zoom pass through Clamp, while fit mode ignores the
 * stored zoom and centre and derives the placement from the sizes on each query. ZoomTo reads the
 * old placement through NativeX and NativeY before it stores a new one.
 */
#include "photo/ViewState.h"

#include <algorithm>
#include <cmath>

namespace {

// Where picture coordinate 0 lands along one axis.
double AxisOrigin(bool fit, double view, double native, double center, double zoom) {
  if (fit || view >= native * zoom) return (view - native * zoom) / 2;
  return view / 2 - center * zoom;
}

double AxisClamp(double center, double view, double native, double zoom) {
  // This case also keeps the clamp bounds in order. With view 800, zoom 2 and native 1000, h is
  // 200 and the centre stays within 200..800.
  if (native <= view / zoom) return native / 2;
  const double h = view / 2 / zoom;
  return std::clamp(center, h, native - h);
}

}  // namespace

void TViewState::SetNative(double width, double height) {
  if (width <= 0 || height <= 0) {
    fNativeW = fNativeH = 0;
    fFit = true;
    return;
  }
  if (fNativeW > 0 && !fFit) {
    const double r = width / fNativeW;
    // Going from width 1000 to 2000 gives r = 2, so zoom 1 becomes 0.5 and centre 300 becomes 600.
    fZoom /= r;
    fCenterX *= r;
    fCenterY *= height / fNativeH;
  } else if (fNativeW <= 0) {
    fFit = true;
  }
  fNativeW = width;
  fNativeH = height;
  fZoom = ClampZoom(fZoom);
  Clamp();
}

void TViewState::SetView(double width, double height) {
  fViewW = width;
  fViewH = height;
  if (fFit) return;
  fZoom = ClampZoom(fZoom);
  Clamp();
}

void TViewState::ZoomTo(double zoom, double viewX, double viewY) {
  if (fNativeW <= 0 || fNativeH <= 0) return;
  // Must come before fFit and fZoom change, since both calls use the current origin and zoom.
  const double px = NativeX(viewX), py = NativeY(viewY);
  const double z = ClampZoom(zoom);
  if (std::abs(z / FitZoom() - 1) < 0.01) {
    fFit = true;
    return;
  }
  fFit = false;
  fZoom = z;
  // Solves the origin formula for the centre that puts px back under viewX; Clamp may still shift
  // it at an edge.
  fCenterX = px - (viewX - fViewW / 2) / z;
  fCenterY = py - (viewY - fViewH / 2) / z;
  Clamp();
}

void TViewState::ZoomBy(double factor, double viewX, double viewY) {
  const double z0 = Zoom();
  double z1 = z0 * factor;
  // From 0.8 a factor of 1.5 would give 1.2 and stops at 1; from exactly 1 neither test holds, so
  // the next step is free.
  if ((z0 < 1 && z1 > 1) || (z0 > 1 && z1 < 1)) z1 = 1;
  ZoomTo(z1, viewX, viewY);
}

void TViewState::Toggle100(double viewX, double viewY) {
  if (fFit || fZoom < 0.999) {
    if (fFit && std::abs(FitZoom() - 1) < 0.001) return;
    ZoomTo(1, viewX, viewY);
  } else {
    ZoomFit();
  }
}

void TViewState::PanBy(double dx, double dy) {
  if (fFit || fZoom <= 0) return;
  fCenterX -= dx / fZoom;
  fCenterY -= dy / fZoom;
  Clamp();
}

double TViewState::Zoom() const {
  return fFit ? FitZoom() : fZoom;
}

double TViewState::FitZoom() const {
  if (fNativeW <= 0 || fNativeH <= 0 || fViewW <= 0 || fViewH <= 0) return 1;
  return std::min(fViewW / fNativeW, fViewH / fNativeH);
}

double TViewState::OriginX() const {
  return AxisOrigin(fFit, fViewW, fNativeW, fCenterX, Zoom());
}

double TViewState::OriginY() const {
  return AxisOrigin(fFit, fViewH, fNativeH, fCenterY, Zoom());
}

bool TViewState::CanPan() const {
  return !fFit && (fNativeW * fZoom > fViewW + 0.5 || fNativeH * fZoom > fViewH + 0.5);
}

double TViewState::MinZoom() const {
  return std::min(FitZoom(), 1.0);
}

double TViewState::ClampZoom(double zoom) const {
  // MinZoom is at most 1, below MaxZoom, so the bounds are in order even when the fit zoom exceeds
  // 8.
  return std::clamp(zoom, MinZoom(), MaxZoom);
}

void TViewState::Clamp() {
  if (fFit || fNativeW <= 0 || fNativeH <= 0 || fZoom <= 0) return;
  fCenterX = AxisClamp(fCenterX, fViewW, fNativeW, fZoom);
  fCenterY = AxisClamp(fCenterY, fViewH, fNativeH, fZoom);
}
