#include "photo/GpuRenderer.h"

bool TGpuRenderer::Init() {
  if (Ready()) return true;
  if (fFailed) return false;
  fFailed = true;
  fReason = grNoCard;
  fError = QStringLiteral("no OpenGL 4.3 device");
  return false;
}

void TGpuRenderer::Reset() {
  fFailed = false;
  fError.clear();
  fReason = grNone;
}

bool TGpuRenderer::Render(const ILinearImage&, double, double, double, quint8*, int, int, int,
                          quint32, const IDevelopLook&, const IGeometry&, const TDetailSettings*) {
  fReason = fFailed ? grError : grNoCard;
  return false;
}
