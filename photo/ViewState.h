#pragma once

// The arithmetic behind the image viewer's zoom and pan: the picture's size, the view's size,
// whether the picture is fitted into the view or shown at a chosen zoom, and which picture point
// lies at the view's centre. It draws nothing and knows no control; the viewer owns one.
//
// Picture coordinates are pixels of the picture shown (0..NativeW, 0..NativeH); view coordinates
// are device pixels of the view (0..ViewW, 0..ViewH). The zoom is device pixels per picture pixel.
class TViewState {
 public:
  static constexpr double MaxZoom = 8;

  double NativeW() const { return fNativeW; }
  double NativeH() const { return fNativeH; }
  double ViewW() const { return fViewW; }
  double ViewH() const { return fViewH; }

  // A size of 0 or less in either direction means no picture (fit mode). A new picture replacing
  // one shown at a chosen zoom keeps the same part on screen at the same size, as if it were the
  // old picture at another resolution; the first picture is fitted.
  void SetNative(double width, double height);
  void SetView(double width, double height);
  void ZoomFit() { fFit = true; }
  // Zooms about a view point, which keeps showing the same picture point. A zoom within 1 % of the
  // fit zoom enters fit mode, keeping the stored zoom and centre.
  void ZoomTo(double zoom, double viewX, double viewY);
  // Multiplies the zoom; a step across 100 % stops at exactly 100 %.
  void ZoomBy(double factor, double viewX, double viewY);
  // Fit and 100 %, back and forth (the double-click action).
  void Toggle100(double viewX, double viewY);
  // Drags the picture by device pixels; positive dx moves it right.
  void PanBy(double dx, double dy);

  // The fit zoom in fit mode, else the chosen zoom.
  double Zoom() const;
  bool IsFit() const { return fFit; }
  double FitZoom() const;
  // View coordinates of picture point (0, 0).
  double OriginX() const;
  double OriginY() const;
  double NativeX(double viewX) const { return (viewX - OriginX()) / Zoom(); }
  double NativeY(double viewY) const { return (viewY - OriginY()) / Zoom(); }
  bool CanPan() const;

 private:
  // A picture smaller than the view may be shown at 100 %, one larger no smaller than fitted.
  double MinZoom() const;
  double ClampZoom(double zoom) const;
  // Keeps the background out of view along every axis the picture overfills.
  void Clamp();

  double fNativeW = 0, fNativeH = 0;
  double fViewW = 0, fViewH = 0;
  bool fFit = true;
  double fZoom = 1;
  double fCenterX = 0, fCenterY = 0;
};
