#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "photo/GpuRenderer.h"
#include "photo/GpuViewShader.h"

class TGpuContext;
class TGpuDetail;

// Losses within LossWindowMs beyond MaxLosses make the renderer give up; a lost device is made
// again RetryDelayMs after the loss, at most MaxRetries times.
inline constexpr int MaxLosses = 3;
inline constexpr qint64 LossWindowMs = 60000;
inline constexpr int RetryDelayMs = 1000;
inline constexpr int MaxRetries = 3;
// The largest source level and destination side drawn here.
inline constexpr int MaxGpuSide = 16384;

// The renderer behind TGpuRenderer: its device, the source-texture cache, the storage buffers of
// the view shader, the frame, and the state machine of losses and failures. Times come from
// TClock.
class TGpuImpl {
 public:
  explicit TGpuImpl(TGpuOptions options);
  ~TGpuImpl();
  TGpuImpl(const TGpuImpl&) = delete;
  TGpuImpl& operator=(const TGpuImpl&) = delete;

  bool Init();
  void Reset();
  bool Render(const ILinearImage& source, double zoom, double originX, double originY, quint8* dest,
              int pitch, int destW, int destH, quint32 back, const IDevelopLook& look,
              const IGeometry& geometry, const TDetailSettings* detail);
  void ReleaseSource();

  bool Ready() const { return fReady; }
  const QString& LastError() const { return fError; }
  const QString& AdapterName() const { return fAdapter; }
  TGpuReason LastReason() const { return fReason; }
  int Preference() const { return fPreference; }
  void SetPreference(int preference) { fPreference = preference; }

  // The byte offset of a member of the linked program's blocks ("Zoom", "Looks[0].gr"), -1 for a
  // name it lacks, and the stride of the storage array a member is in: what the shader compiler
  // laid out, to be held against the C++ records.
  int LinkedOffset(const QByteArray& name);
  int LinkedStride(const QByteArray& member);
  // The byte size of a uniform or storage block ("View"), -1 for a block it lacks.
  int LinkedBlockSize(const QByteArray& block);

  // The detail passes, null when the device has none.
  TGpuDetail* Detail() const { return fDetail.get(); }

  std::function<void(TGpuNotice)> OnNotice;

 private:
  // One cached source texture.
  struct TSourceSlot {
    ILinearImage Image;  // held, so the image stays alive while cached
    unsigned Texture = 0;
    qint64 Bytes = 0;
    qint64 Tick = 0;
  };
  // One storage buffer and a copy of the bytes last uploaded.
  struct TDynBuffer {
    unsigned Buffer = 0;
    int Capacity = 0;
    int Stride = 0;
    QByteArray Shadow;
  };
  // How a step ended: done, frame refused (reason set), renderer failed or lost.
  enum TStep { stOk, stRefused, stFailed, stLost };

  // The parts of the view shader a frame needs (the look flags in the low byte).
  enum : int {
    PartStages = 0xFF,
    PartLook = 0x100,
    PartMasks = 0x200,
    PartRedEye = 0x400,
    PartGeometry = 0x800,
    PartNearest = 0x1000,
    PartScaleTables = 0x2000,
    AllParts = PartStages | PartLook | PartMasks | PartRedEye | PartGeometry | PartScaleTables
  };

  bool CreateDevice();
  // The property of the resource of the first of the kinds that has the name, -1 for none.
  int LinkedProperty(std::initializer_list<unsigned> kinds, const QByteArray& name,
                     unsigned property);
  // The program of the given parts, compiled on first use; 0 with the failure text in error.
  unsigned Program(int parts, QString& error);
  void ReleaseAll();
  void Fail(const QString& text, quint32 code, bool withCode = true);
  void DeviceLost(const QString& text);
  bool Recover();
  void Notice(TGpuNotice notice);
  // The GL error of the step just run (or the one the test seam injects), 0 for none.
  quint32 StepError(QStringView step);
  // Lost on GL_CONTEXT_LOST, failed otherwise.
  TStep StepFailed(const QString& text, quint32 code);
  TStep ResetStatus(const QString& text);
  bool MakeCurrent();

  TStep EnsureSource(const ILinearImage& source);
  TStep EnsureTarget(int w, int h);
  TStep UpdateBuffer(TDynBuffer& buffer, const void* data, int count, int stride);
  template <typename T>
  TStep Upload(TDynBuffer& buffer, const std::vector<T>& items) {
    return UpdateBuffer(buffer, items.data(), int(items.size()), int(sizeof(T)));
  }
  bool Frame(const ILinearImage& source, double zoom, double originX, double originY, quint8* dest,
             int pitch, int destW, int destH, quint32 back, const IDevelopLook& look,
             const IGeometry& geometry, const TDetailSettings* detail);
  void ReleaseTarget();
  void ReleaseBuffer(TDynBuffer& buffer);
  void RemoveSlot(size_t index);

  TGpuOptions fOptions;
  std::unique_ptr<TGpuContext> fContext;
  unsigned fProgram = 0;  // of every part but nearest sampling
  std::map<int, unsigned> fPrograms;
  unsigned fVertexArray = 0;
  unsigned fConstants = 0;
  unsigned fTables = 0;  // TGpuTables
  int fMaxBlockBytes = 0;
  int fMaxSide = MaxGpuSide;

  std::vector<TSourceSlot> fSlots;
  unsigned fSourceTexture = 0;
  qint64 fTick = 0;

  unsigned fTarget = 0;
  unsigned fFramebuffer = 0;
  int fTargetW = 0;
  int fTargetH = 0;
  std::vector<quint8> fReadBack;  // for pitches the read can not write directly
  std::unique_ptr<TGpuDetail> fDetail;
  unsigned fResultFramebuffer = 0;  // reads the detail passes' picture back

  TDynBuffer fLooks, fLuts, fMasks, fComps, fMaps;

  bool fReady = false;
  bool fFailed = false;
  bool fLost = false;
  QString fError;
  QString fAdapter;
  TGpuLookDesc fDesc;
  TGpuReason fReason = grNone;
  int fPreference = 0;
  qint64 fLostTick = 0;
  QList<qint64> fLossTicks;
  int fRecoveryAttempts = 0;
};
