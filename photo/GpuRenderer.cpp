/*
 * Forwards the public renderer's calls to the TGpuImpl it owns and passes that object's notices on
 * with the renderer as sender.
 */
#include "photo/GpuRenderer.h"

#include "photo/GpuImpl.h"

TGpuRenderer::TGpuRenderer(TGpuOptions options)
    : fImpl(std::make_unique<TGpuImpl>(std::move(options))) {
  // OnNotice is looked up at each notice, so a handler set after construction still gets called.
  // The captured pointer stays valid because the renderer can't be copied or moved.
  fImpl->OnNotice = [this](TGpuNotice notice) {
    if (OnNotice) OnNotice(*this, notice);
  };
}

TGpuRenderer::~TGpuRenderer() {
  fImpl->OnNotice = nullptr;  // no notice while going
}

bool TGpuRenderer::Init() {
  // Ready is virtual, so a subclass that reports true gets true here without a device being made.
  if (Ready()) return true;
  return fImpl->Init();
}

void TGpuRenderer::Reset() {
  fImpl->Reset();
}

bool TGpuRenderer::Render(const ILinearImage& source, double zoom, double originX, double originY,
                          quint8* dest, int pitch, int destW, int destH, quint32 back,
                          const IDevelopLook& look, const IGeometry& geometry,
                          const TDetailSettings* detail) {
  return fImpl->Render(source, zoom, originX, originY, dest, pitch, destW, destH, back, look,
                       geometry, detail);
}

void TGpuRenderer::ReleaseSource() {
  fImpl->ReleaseSource();
}

bool TGpuRenderer::Ready() const {
  return fImpl->Ready();
}

// Refers to a string inside fImpl; copy it to keep the text past later calls.
const QString& TGpuRenderer::LastError() const {
  return fImpl->LastError();
}

const QString& TGpuRenderer::AdapterName() const {
  return fImpl->AdapterName();
}

TGpuReason TGpuRenderer::LastReason() const {
  return fImpl->LastReason();
}

int TGpuRenderer::Preference() const {
  return fImpl->Preference();
}

void TGpuRenderer::SetPreference(int preference) {
  fImpl->SetPreference(preference);
}
