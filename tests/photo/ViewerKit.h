#pragma once

#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "engine/LinearImage.h"
#include "photo/GpuRenderer.h"
#include "photo/ImageViewer.h"
#include "tests/support/WidgetKit.h"

// What the image viewer tests share: a viewer on a test window under a manual clock, pictures made
// in code and a stand-in GPU renderer that counts the frames asked of it.

// A linear image of one value in every sample, standing for a photo of the native size.
inline ILinearImage FlatLinear(int width, int height, int nativeWidth, int nativeHeight,
                               quint16 value = 20000) {
  auto image = TLinearImage::Create(width, height, nativeWidth, nativeHeight);
  std::fill_n(image->Pixels(), qsizetype(width) * height * 3, value);
  return image;
}

inline ILinearImage FlatLinear(int width, int height) {
  return FlatLinear(width, height, width, height);
}

// Records every frame asked of it; each "takes" TakesMs on the manual clock, then it draws Fill
// over the whole frame when Draws, else declines so that the processor draws it.
class TCountingGpu : public TGpuRenderer {
 public:
  struct TFrame {
    int Width, Height;
    double Zoom, OriginX, OriginY;
    bool Detail;
    const TGeometry* Geometry;
  };

  explicit TCountingGpu(TManualClock& clock) : fClock(clock) {}

  bool Render(const ILinearImage&, double zoom, double originX, double originY, quint8* dest,
              int pitch, int destW, int destH, quint32, const IDevelopLook&,
              const IGeometry& geometry, const TDetailSettings* detail) override {
    Frames.push_back({destW, destH, zoom, originX, originY, detail != nullptr, geometry.get()});
    if (TakesMs > 0) fClock.Advance(TakesMs);
    if (!Draws) return false;
    for (int y = 0; y < destH; ++y)
      std::fill_n(reinterpret_cast<quint32*>(dest + qsizetype(y) * pitch), destW, Fill);
    return true;
  }
  bool Ready() const override { return true; }

  std::vector<TFrame> Frames;
  int TakesMs = 0;
  bool Draws = false;
  quint32 Fill = 0xFF2080C0;

 private:
  TManualClock& fClock;
};

// A viewer whose device scale is chosen by the test, as on a high-density screen.
class TScaledViewer : public TImageViewer {
 public:
  TScaledViewer(QWidget* parent, double scale) : TImageViewer(parent), fScale(scale) {}

 protected:
  double DeviceScale() const override { return fScale; }

 private:
  double fScale;
};

class ViewerTest : public TWidgetTest {
 protected:
  // A w x h viewer at device scale s on the test window, drawing through the counting renderer.
  TImageViewer* MakeViewer(int w, int h, double s = 1) {
    fViewer = std::make_unique<TScaledViewer>(fForm.get(), s);
    fViewer->setGeometry(0, 0, w, h);
    fViewer->show();
    fViewer->SetGpu(&Gpu);
    return fViewer.get();
  }
  // Paints the viewer at its device scale, as the screen would.
  QImage Paint(double s = 1) { return RenderWidget(fViewer.get(), s); }

  // The clock comes first: timers started while it exists fire only when it moves.
  TManualClock Clock;
  TCountingGpu Gpu{Clock};

 private:
  std::unique_ptr<TTestForm> fForm = std::make_unique<TTestForm>();
  std::unique_ptr<TImageViewer> fViewer;
};
