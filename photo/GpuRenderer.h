#pragma once

#include <QString>
#include <functional>

#include "engine/DetailFilters.h"
#include "engine/DevelopLook.h"
#include "engine/Geometry.h"
#include "engine/GpuLookDesc.h"
#include "engine/LinearImage.h"

// The optional GPU half of the display: draws a level of a photo's pyramid through the look, the
// geometry and the detail settings into an 8-bit BGRA buffer exactly where the processor view
// renderer would. Callers draw every frame it refuses on the processor. It never raises: a refused
// frame carries its reason in LastReason and a text in LastError.
//
// No device is made yet: Init always fails with grNoCard, so every frame goes to the processor.
// Ready and Render are virtual so that tests can stand in a renderer that draws or declines.

// The device went away and a retry is pending; it was made again; the renderer gave up.
enum TGpuNotice { gnLost, gnRecovered, gnFailed };

class TGpuRenderer {
 public:
  // Called on the thread that called Init or Render.
  using TNoticeEvent = std::function<void(TGpuRenderer& sender, TGpuNotice notice)>;

  virtual ~TGpuRenderer() = default;

  // True when ready; otherwise makes the device, and a failure leaves the renderer failed with
  // grNoCard.
  bool Init();
  // Back to the state of a new renderer: not ready, not failed, no error, grNone.
  void Reset();
  // Draws the whole destination (destH rows of pitch bytes, pitch at least destW * 4; alpha 255)
  // and answers true, or answers false with nothing usable written. detail may be null.
  virtual bool Render(const ILinearImage& source, double zoom, double originX, double originY,
                      quint8* dest, int pitch, int destW, int destH, quint32 back,
                      const IDevelopLook& look, const IGeometry& geometry,
                      const TDetailSettings* detail);
  // Forgets the cached source textures; the device stays.
  void ReleaseSource() {}

  virtual bool Ready() const { return false; }
  const QString& LastError() const { return fError; }
  const QString& AdapterName() const { return fAdapter; }
  TGpuReason LastReason() const { return fReason; }
  // 0 the most powerful adapter, 1 the one that saves power; used at the next device creation.
  int Preference() const { return fPreference; }
  void SetPreference(int preference) { fPreference = preference; }

  TNoticeEvent OnNotice;

 protected:
  void SetReason(TGpuReason reason) { fReason = reason; }

 private:
  bool fFailed = false;
  QString fError;
  QString fAdapter;
  TGpuReason fReason = grNone;
  int fPreference = 0;
};
