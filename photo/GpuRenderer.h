#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

#include "engine/DetailFilters.h"
#include "engine/DevelopLook.h"
#include "engine/Geometry.h"
#include "engine/GpuLookDesc.h"
#include "engine/LinearImage.h"

// The optional GPU half of the display: draws a level of a photo's pyramid through the look, the
// geometry and the detail settings into an 8-bit BGRA buffer exactly where the processor view
// renderer would, on an OpenGL 4.3 core context of its own. Callers draw every frame it refuses on
// the processor. It never raises: a refused frame carries its reason in LastReason and a text in
// LastError. It is used from one thread (the main thread); each call that touches GL makes the
// renderer's own context current first, so several renderers live side by side.
//
// Ready, Render and LastReason are virtual so that tests can stand in a renderer that draws or
// declines, for any reason.

// The device went away and a retry is pending; it was made again; the renderer gave up.
enum TGpuNotice { gnLost, gnRecovered, gnFailed };

// Up to this many bytes of source textures (width x height x 8 each) stay on the card.
inline constexpr qint64 MaxSourceBytes = 671088640;

// What tests and the check tool change about a renderer.
struct TGpuOptions {
  // Mesa's software device alone, whatever else the machine offers, so that every machine draws
  // what CI draws.
  bool SoftwareDevice = false;
  // Asked after every step with the step's failure text ("context", "debug context", "source
  // texture", "target", "buffer", "map buffer", "map constants", "read back", "detail slot" before
  // each texture of the detail passes, and "detail" and "device removed" where the reset status is
  // read); a code other than 0 stands for what the step reported (GL_OUT_OF_MEMORY,
  // GL_CONTEXT_LOST, an EGL error, a reset status).
  std::function<quint32(QStringView step)> Fault;
  // Replaces the view shader's fragment source when not empty.
  QByteArray ShaderSource;
  // Replaces the detail shader's source when not empty.
  QByteArray DetailSource;
  // Bytes of source textures kept on the card.
  qint64 SourceBudget = MaxSourceBytes;
};

class TGpuImpl;

class TGpuRenderer {
 public:
  // Called on the thread that called Init or Render.
  using TNoticeEvent = std::function<void(TGpuRenderer& sender, TGpuNotice notice)>;

  // No device is made until Init.
  explicit TGpuRenderer(TGpuOptions options = {});
  virtual ~TGpuRenderer();
  TGpuRenderer(const TGpuRenderer&) = delete;
  TGpuRenderer& operator=(const TGpuRenderer&) = delete;

  // True when ready; false at once while lost or failed; otherwise makes the device, and a
  // failure leaves the renderer failed with grNoCard.
  bool Init();
  // Releases everything and returns to the state of a new renderer.
  void Reset();
  // Draws the whole destination (destH rows of pitch bytes, pitch at least destW * 4; alpha 255)
  // and answers true, or answers false with nothing usable written. detail may be null.
  virtual bool Render(const ILinearImage& source, double zoom, double originX, double originY,
                      quint8* dest, int pitch, int destW, int destH, quint32 back,
                      const IDevelopLook& look, const IGeometry& geometry,
                      const TDetailSettings* detail);
  // Forgets the cached source textures; the device stays.
  void ReleaseSource();

  virtual bool Ready() const;
  const QString& LastError() const;
  // GL_RENDERER of the device, kept until the next device is made.
  const QString& AdapterName() const;
  virtual TGpuReason LastReason() const;
  // 0 the most powerful device, 1 the one that saves power; used at the next device creation.
  int Preference() const;
  void SetPreference(int preference);

  // The implementation, for tests and the check tool.
  TGpuImpl& Impl() { return *fImpl; }

  TNoticeEvent OnNotice;

 private:
  std::unique_ptr<TGpuImpl> fImpl;
};
