/*
 * Draws one view frame on an OpenGL 4.3 card and copies the pixels into the caller's memory. Init
 * makes the context, the tables and the full program; Render then turns look and geometry into
 * buffer records, has the source texture, target and storage buffers ready, draws one triangle
 * with a program cut to the parts in use, runs the detail passes if asked, and reads back. Steps
 * answer a code, and the first one that is not stOk ends the frame with fReason set. The object is
 * ready, lost (Frame retries by itself) or failed (stays so until Reset), and losing either way
 * drops every card object at once.
 */
#include "photo/GpuImpl.h"

#include <cxxabi.h>

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "core/Clock.h"
#include "engine/ColorMath.h"
#include "photo/GpuContext.h"
#include "photo/GpuDetail.h"
#include "photo/ViewRender.h"

namespace {

// A storage buffer is at least this large, and grows in steps of this much beyond it.
constexpr qint64 MinBufferBytes = 4096;
constexpr qint64 BufferAlign = 256;

// Eight upper-case hex digits follow the text: "target" with code 0x505 becomes "target
// (0x00000505)".
QString WithCode(const QString& text, quint32 code) {
  return QStringLiteral("%1 (0x%2)")
      .arg(text, QString::number(code, 16).rightJustified(8, u'0').toUpper());
}

QString ClassName(const std::exception& e) {
  int status = 0;
  // The demangled name is allocated with malloc, hence the std::free below, which accepts null.
  // When demangling fails the raw type name is used.
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  const QString result = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
  std::free(name);
  return result;
}

QString MessageOf(const std::exception& e) {
  if (const auto* kelvo = dynamic_cast<const EKelvoError*>(&e)) return kelvo->Message();
  return QString::fromLocal8Bit(e.what());
}

// The picture's destination pixels along one axis: those whose centres lie inside it, as the
// processor view renderer takes them.
void PictureRange(double origin, double extent, double zoom, int dest, int& start, int& end) {
  // Pixel i counts when its centre i + 0.5 is at or after the picture's start and before its end.
  // Origin 10.2, extent 100 and zoom 0.5 end at 60.2, so with 50 destination pixels first is
  // ceil(9.7) = 10 and last is min(50, ceil(59.7)) = 50.
  const double first = std::max(0.0, std::ceil(origin - 0.5));
  const double last = std::min(double(dest), std::ceil(origin + extent * zoom - 0.5));
  // Limits are applied while the values are still double, since a far origin or a high zoom would
  // not fit an int. The range is half open, and a picture wholly outside gives start == end.
  start = int(std::min(first, double(dest)));
  end = int(std::clamp(last, double(start), double(dest)));
}

// Widens a matrix row of three floats to the four of a vec4 in the uniform block.
void Row(float (&to)[4], const float* from) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
  to[3] = 0;
}

}  // namespace

TGpuImpl::TGpuImpl(TGpuOptions options)
    : fOptions(std::move(options)), fContext(std::make_unique<TGpuContext>()) {}

TGpuImpl::~TGpuImpl() {
  OnNotice = nullptr;
  ReleaseAll();
}

void TGpuImpl::Notice(TGpuNotice notice) {
  if (OnNotice) OnNotice(notice);
}

// A lost renderer is refused here because Frame recovers it, and a failed one because only Reset
// clears that state. After a failure fError keeps the text CreateDevice left.
bool TGpuImpl::Init() {
  if (fReady) return true;
  if (fLost || fFailed) return false;
  if (CreateDevice()) return true;
  fFailed = true;
  fReason = grNoCard;
  return false;
}

// Also forgets the earlier losses, so the limit in DeviceLost counts from zero again. Makes
// nothing itself: Init has to follow before a frame can be drawn.
void TGpuImpl::Reset() {
  ReleaseAll();
  fFailed = false;
  fLost = false;
  fError.clear();
  fReason = grNone;
  fLossTicks.clear();
  fRecoveryAttempts = 0;
}

// Leaves fFailed, fLost, fReason, fError and the loss history alone, so callers set those
// themselves around it. Handles held by a caller are dead afterwards.
void TGpuImpl::ReleaseAll() {
  // Each renderer has a context of its own, so destroying it frees every object made on it.
  fSlots.clear();
  fSourceTexture = 0;
  fTarget = fFramebuffer = 0;
  fTargetW = fTargetH = 0;
  fReadBack = {};
  // Holds a reference to the context's function table, so it has to go before the context is
  // destroyed.
  fDetail.reset();
  fResultFramebuffer = 0;
  for (TDynBuffer* b : {&fLooks, &fLuts, &fMasks, &fComps, &fMaps})
    *b = {};
  fPrograms.clear();
  fProgram = fVertexArray = fConstants = fTables = 0;
  fContext->Destroy();
  fReady = false;
}

// Sets neither fReason nor a notice; the end lambda in Frame and the handler in Render do that, so
// that one failure is announced once.
void TGpuImpl::Fail(const QString& text, quint32 code, bool withCode) {
  ReleaseAll();
  fFailed = true;
  fError = withCode ? WithCode(text, code) : text;
}

// Counts the losses of the last LossWindowMs, this one included. Up to MaxLosses of them leave the
// renderer lost and open to Recover; one more makes it failed, so a card that keeps resetting is
// not retried without end.
void TGpuImpl::DeviceLost(const QString& text) {
  const qint64 now = TClock::NowMs();
  fLossTicks.append(now);
  const auto recent = std::count_if(fLossTicks.cbegin(), fLossTicks.cend(),
                                    [now](qint64 t) { return now - t <= LossWindowMs; });
  ReleaseAll();
  fReason = grDeviceLost;
  fError = text;
  if (recent <= MaxLosses) {
    fLost = true;
    fLostTick = now;
    fRecoveryAttempts = 0;
    // Sent after the state is complete, so a listener that asks the object sees the new state.
    Notice(gnLost);
  } else {
    fLost = false;
    fFailed = true;
    fError = QStringLiteral("the graphics card went away too many times (%1)").arg(text);
    fReason = grError;
    Notice(gnFailed);
  }
}

// Called by Frame for a lost renderer, so retries happen only as frames are asked for. Each
// attempt waits RetryDelayMs from the loss or from the last failed attempt, and the failed attempt
// number MaxRetries ends in the failed state. After a success the same frame goes on and is drawn.
bool TGpuImpl::Recover() {
  if (TClock::NowMs() - fLostTick < RetryDelayMs) return false;
  if (CreateDevice()) {
    fLost = false;
    Notice(gnRecovered);
    return true;
  }
  ++fRecoveryAttempts;
  if (fRecoveryAttempts < MaxRetries) {
    fLostTick = TClock::NowMs();
    return false;
  }
  fLost = false;
  fFailed = true;
  fReason = grError;
  Notice(gnFailed);
  return false;
}

// Empties the error queue and keeps the first code, as an error left behind would be blamed on the
// next step. A nonzero code from the Fault hook replaces the real one.
quint32 TGpuImpl::StepError(QStringView step) {
  quint32 code = 0;
  if (fContext->Exists())
    for (GLenum e; (e = fContext->Gl().GetError()) != GL_NO_ERROR;) {
      if (code == 0) code = e;
      if (e == GL_CONTEXT_LOST) break;  // reported for ever after
    }
  if (fOptions.Fault)
    if (const quint32 injected = fOptions.Fault(step)) code = injected;
  return code;
}

// Turns an error code into the lost or the failed state. Both release everything and destroy the
// context, so callers delete their own half-made objects before calling this.
TGpuImpl::TStep TGpuImpl::StepFailed(const QString& text, quint32 code) {
  if (code == GL_CONTEXT_LOST) {
    DeviceLost(WithCode(text, code));
    return stLost;
  }
  Fail(text, code);
  return stFailed;
}

TGpuImpl::TStep TGpuImpl::ResetStatus(const QString& text) {
  // The query is optional in the function table; without it a reset is noticed only through error
  // codes.
  quint32 status =
      fContext->Gl().GetGraphicsResetStatus ? fContext->Gl().GetGraphicsResetStatus() : GL_NO_ERROR;
  if (fOptions.Fault)
    if (const quint32 injected = fOptions.Fault(text)) status = injected;
  if (status == GL_NO_ERROR) return stOk;
  DeviceLost(WithCode(text, status));
  return stLost;
}

// On false the state is already lost or failed and everything is released; fFailed tells the two
// apart.
bool TGpuImpl::MakeCurrent() {
  quint32 code = 0;
  if (fContext->MakeCurrent(code)) return true;
  if (code == EGL_CONTEXT_LOST)
    DeviceLost(WithCode(QStringLiteral("make current"), code));
  else
    Fail(QStringLiteral("make current"), code);
  return false;
}

// Shared by Init and Recover, which decide what a failure means: here it only leaves fError and an
// empty object, without touching fFailed or fLost.
bool TGpuImpl::CreateDevice() {
  ReleaseAll();
  fError.clear();
  const auto failed = [this](const QString& text, quint32 code, bool withCode = true) {
    ReleaseAll();
    fError = withCode ? WithCode(text, code) : text;
    return false;
  };
  try {
    const bool debug = !qEnvironmentVariableIsEmpty("KELVO_GPU_DEBUG");
    quint32 code = 0;
    if (!fContext->Create(fOptions.SoftwareDevice, fPreference, debug, fOptions.Fault, code))
      return failed(QStringLiteral("no OpenGL 4.3 device"), code);
    const TGlFunctions& gl = fContext->Gl();
    const QString adapter = fContext->Renderer();
    // An empty answer keeps the name known from before a loss.
    if (!adapter.isEmpty()) fAdapter = adapter;

    // Every part, so that a fault in any of them shows now.
    QString error;
    // Frames draw with smaller programs from the same cache; this one also answers the layout
    // questions of LinkedProperty.
    fProgram = Program(AllParts, error);
    if (!fProgram) return failed(error, 0, false);
    GLint maxBlock = 0, maxTexture = 0;
    gl.GetIntegerv(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &maxBlock);
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The block limit bounds each upload in UpdateBuffer and each bound range in Frame; fMaxSide
    // bounds the source level.
    fMaxBlockBytes = maxBlock;
    fMaxSide = std::min(MaxGpuSide, int(maxTexture));
    gl.GenVertexArrays(1, &fVertexArray);
    gl.GenBuffers(1, &fConstants);
    gl.BindBuffer(GL_UNIFORM_BUFFER, fConstants);
    // Only reserves the space; Frame fills it anew for each picture.
    gl.BufferData(GL_UNIFORM_BUFFER, sizeof(TViewCB), nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
    if (const GLenum e = gl.GetError()) return failed(QStringLiteral("constant buffer"), e);
    const auto tables = std::make_unique<TGpuTables>();
    // Each entry stores a value and the step to the next one, so a reader can interpolate from a
    // single record: 10 followed by 14 is stored as 10 and 4, and half-way is 10 + 0.5 * 4 = 12.
    // The last round reads element TableSize, so the processor's tables need one element more than
    // TableSize.
    for (int i = 0; i < TableSize; ++i) {
      const TLumTable &encode = GEncode(), &decode = GDecode();
      tables->Encode[i][0] = encode[size_t(i)];
      tables->Encode[i][1] = encode[size_t(i) + 1] - encode[size_t(i)];
      tables->Decode[i][0] = decode[size_t(i)];
      tables->Decode[i][1] = decode[size_t(i) + 1] - decode[size_t(i)];
    }
    std::copy(GGamma.cbegin(), GGamma.cend(), tables->Gamma);
    gl.GenBuffers(1, &fTables);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, fTables);
    gl.BufferData(GL_SHADER_STORAGE_BUFFER, sizeof(TGpuTables), tables.get(), GL_STATIC_DRAW);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    if (const GLenum e = gl.GetError()) return failed(QStringLiteral("table buffer"), e);
    // Without detail passes the renderer still draws frames of default detail.
    auto detail = std::make_unique<TGpuDetail>(gl, fOptions.DetailSource, fOptions.Fault);
    if (detail->Init()) {
      fDetail = std::move(detail);
      gl.GenFramebuffers(1, &fResultFramebuffer);
    } else {
      // The text stays in fError although Init succeeds. fDetail is then null, and Frame turns
      // down the frames that need filters with grTooMuch.
      fError = QStringLiteral("detail filters: ") + detail->Error();
    }
    fReady = true;
    return true;
  } catch (const std::exception& e) {
    return failed(ClassName(e) + QStringLiteral(": ") + MessageOf(e), 0, false);
  }
}

// Programs are kept by their bit set of parts until ReleaseAll, so a new combination costs a
// compile in the first frame that uses it. Answers 0 with error set on failure, and caches only
// successes.
GLuint TGpuImpl::Program(int parts, QString& error) {
  if (const auto found = fPrograms.find(parts); found != fPrograms.end()) return found->second;
  const TGlFunctions& gl = fContext->Gl();
  // The parts as macros after the version line, and the sizes of the processor's tables.
  QByteArray fragment =
      fOptions.ShaderSource.isEmpty() ? QByteArray(GpuShaderSource) : fOptions.ShaderSource;
  // GLSL wants #version ahead of everything but comments and blank space, so the macros go in
  // right after the first line.
  const qsizetype line = fragment.indexOf('\n') + 1;
  // KELVO_STAGES receives the stage bits themselves, the other macros 0 or 1. The two sizes come
  // from the processor's constants, so the shader's table lengths follow them.
  fragment.insert(line, QStringLiteral("#define KELVO_STAGES %1\n#define KELVO_LOOK %2\n"
                                       "#define KELVO_MASKS %3\n#define KELVO_RED_EYE %4\n"
                                       "#define KELVO_GEOMETRY %5\n#define KELVO_NEAREST %6\n"
                                       "#define KELVO_SCALE_TABLES %7\n"
                                       "const int PerceptualSize = %8;\nconst int GammaSize = %9;\n")
                            .arg(parts & PartStages)
                            .arg(parts & PartLook ? 1 : 0)
                            .arg(parts & PartMasks ? 1 : 0)
                            .arg(parts & PartRedEye ? 1 : 0)
                            .arg(parts & PartGeometry ? 1 : 0)
                            .arg(parts & PartNearest ? 1 : 0)
                            .arg(parts & PartScaleTables ? 1 : 0)
                            .arg(TableSize)
                            .arg(GammaSize)
                            .toLatin1());
  const auto compile = [&](GLenum kind, const char* source, const QString& what) -> GLuint {
    const GLuint shader = gl.CreateShader(kind);
    if (!shader) {
      error = WithCode(what, gl.GetError());
      return 0;
    }
    QString log;
    if (CompileGlShader(gl, shader, source, log)) return shader;
    gl.DeleteShader(shader);
    error = QStringLiteral("shader: ") + log;
    return 0;
  };
  const GLuint vs = compile(GL_VERTEX_SHADER, GpuVertexSource, QStringLiteral("vertex shader"));
  if (!vs) return 0;
  const GLuint fs =
      compile(GL_FRAGMENT_SHADER, fragment.constData(), QStringLiteral("pixel shader"));
  if (!fs) {
    gl.DeleteShader(vs);
    return 0;
  }
  QString log;
  const GLuint program = LinkGlProgram(gl, vs, fs, log);
  // The linked program no longer needs the shader objects, and after a failed link they would
  // leak, so they are deleted in both cases.
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  if (!program) {
    error = QStringLiteral("shader: ") + log;
    return 0;
  }
  fPrograms[parts] = program;
  return program;
}

void TGpuImpl::ReleaseSource() {
  if (fSlots.empty()) return;
  // When MakeCurrent fails it has already released everything, slots included, so the lines below
  // just clear an empty list.
  if (fContext->Exists() && MakeCurrent())
    for (const TSourceSlot& slot : fSlots)
      fContext->Gl().DeleteTextures(1, &slot.Texture);
  fSlots.clear();
  fSourceTexture = 0;
}

// Needs the context current. Later slots move down by one, so indices taken before the call no
// longer hold.
void TGpuImpl::RemoveSlot(size_t index) {
  fContext->Gl().DeleteTextures(1, &fSlots[index].Texture);
  fSlots.erase(fSlots.begin() + qsizetype(index));
}

// Gives fSourceTexture the level's pixels, from a cached texture if there is one. Slots are
// matched by the address of the image object and not by its pixels, so an image altered in place
// would keep showing its old texture.
TGpuImpl::TStep TGpuImpl::EnsureSource(const ILinearImage& source) {
  ++fTick;
  for (TSourceSlot& slot : fSlots)
    if (slot.Image.get() == source.get()) {
      slot.Tick = fTick;
      fSourceTexture = slot.Texture;
      return stOk;
    }
  const int w = source->Width(), h = source->Height();
  // Refusal leaves the renderer usable; only this frame is given up.
  if (w < 1 || h < 1 || w > fMaxSide || h > fMaxSide) {
    fReason = grTooMuch;
    return stRefused;
  }
  const TGlFunctions& gl = fContext->Gl();
  TSourceSlot slot;
  slot.Image = source;
  gl.GenTextures(1, &slot.Texture);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, slot.Texture);
  // An integer texture is complete only with nearest filters; the shader fetches exact texels.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.TexStorage2D(GL_TEXTURE_2D, 1, GL_RGB16UI, w, h);
  // Rows are packed at 6 bytes a pixel. With the default alignment of 4 a row of 3 pixels, 18
  // bytes, would be read as 20 and each following row would shift.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGB_INTEGER, GL_UNSIGNED_SHORT,
                   source->Pixels());
  gl.BindTexture(GL_TEXTURE_2D, 0);
  if (const quint32 code = StepError(u"source texture")) {
    if (code == GL_OUT_OF_MEMORY) {
      // Not in fSlots yet, so ReleaseSource would not delete it.
      gl.DeleteTextures(1, &slot.Texture);
      ReleaseSource();  // the next frame starts from free memory
      fReason = grTooMuch;
      return stRefused;
    }
    gl.DeleteTextures(1, &slot.Texture);
    return StepFailed(QStringLiteral("source texture"), code);
  }
  // Reckoned as four 16-bit channels a pixel, so a 4000 x 3000 level counts as 96,000,000 bytes.
  // Widened first, as the product can exceed an int.
  slot.Bytes = qint64(w) * h * 8;
  slot.Tick = fTick;
  fSourceTexture = slot.Texture;
  fSlots.push_back(std::move(slot));
  // Least recently used out first, never the texture of this frame.
  for (;;) {
    qint64 total = 0;
    for (const TSourceSlot& s : fSlots)
      total += s.Bytes;
    // One slot is kept even when it alone exceeds the budget. With a budget of 100 and slots of 60
    // (tick 3), 30 (tick 5) and 40 (tick 6, this frame), the total of 130 drops the 60 and the
    // loop stops at 70.
    if (total <= fOptions.SourceBudget || fSlots.size() < 2) break;
    // The size of the list stands for "none found yet".
    size_t oldest = fSlots.size();
    for (size_t i = 0; i < fSlots.size(); ++i)
      if (fSlots[i].Tick < fTick &&
          (oldest == fSlots.size() || fSlots[i].Tick < fSlots[oldest].Tick))
        oldest = i;
    if (oldest == fSlots.size()) break;
    RemoveSlot(oldest);
  }
  return stOk;
}

// Needs the context current if there is one. OpenGL ignores deletion of name 0, so it can run on a
// target never made or made in part.
void TGpuImpl::ReleaseTarget() {
  if (fContext->Exists()) {
    fContext->Gl().DeleteFramebuffers(1, &fFramebuffer);
    fContext->Gl().DeleteTextures(1, &fTarget);
  }
  fFramebuffer = fTarget = 0;
  fTargetW = fTargetH = 0;
}

TGpuImpl::TStep TGpuImpl::EnsureTarget(int w, int h) {
  if (fTarget && fTargetW == w && fTargetH == h) return stOk;
  // Storage made by TexStorage2D cannot change size, so another size takes a new texture.
  ReleaseTarget();
  const TGlFunctions& gl = fContext->Gl();
  gl.GenTextures(1, &fTarget);
  gl.BindTexture(GL_TEXTURE_2D, fTarget);
  gl.TexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.GenFramebuffers(1, &fFramebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fTarget, 0);
  const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  quint32 code = StepError(u"target");
  // An incomplete framebuffer raises no OpenGL error, so its status serves as the code.
  if (code == 0 && status != GL_FRAMEBUFFER_COMPLETE) code = status;
  if (code != 0) {
    ReleaseTarget();
    return StepFailed(QStringLiteral("target"), code);
  }
  // Recorded only on success, so the shortcut at the top never matches a target that failed.
  fTargetW = w;
  fTargetH = h;
  return stOk;
}

void TGpuImpl::ReleaseBuffer(TDynBuffer& buffer) {
  if (fContext->Exists()) fContext->Gl().DeleteBuffers(1, &buffer.Buffer);
  // Clears the shadow along with the handle; otherwise a new buffer could be taken as already
  // holding the data.
  buffer = {};
}

// Puts count records into the buffer, making it larger when needed. An empty list still gets room
// for one record, so that Frame has a buffer to bind and a stride to divide by.
TGpuImpl::TStep TGpuImpl::UpdateBuffer(TDynBuffer& buffer, const void* data, int count,
                                       int stride) {
  const TGlFunctions& gl = fContext->Gl();
  const qint64 needed = qint64(stride) * std::max(count, 1);
  if (needed > fMaxBlockBytes) {
    fReason = grTooMuch;
    return stRefused;
  }
  // A new stride also forces a new buffer, since the capacity is a whole number of records.
  if (!buffer.Buffer || buffer.Capacity < needed || buffer.Stride != stride) {
    ReleaseBuffer(buffer);
    qint64 capacity = std::max(needed, MinBufferBytes);
    if (capacity > MinBufferBytes)
      capacity = (capacity + capacity / 4 + BufferAlign - 1) / BufferAlign * BufferAlign;
    capacity = stride * (capacity / stride + 1);
    gl.GenBuffers(1, &buffer.Buffer);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, buffer.Buffer);
    gl.BufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(capacity), nullptr, GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    if (const quint32 code = StepError(u"buffer")) {
      ReleaseBuffer(buffer);
      // Running out of memory refuses the frame and keeps the renderer; other codes make it lost
      // or failed.
      if (code == GL_OUT_OF_MEMORY) {
        fReason = grTooMuch;
        return stRefused;
      }
      return StepFailed(QStringLiteral("buffer"), code);
    }
    buffer.Capacity = int(capacity);
    buffer.Stride = stride;
  }
  // Counts the real records, so an empty list uploads nothing and the buffer keeps what it held.
  const qsizetype bytes = qsizetype(count) * stride;
  if (bytes == 0) return stOk;
  // The shadow is a copy of the last upload. Equal bytes skip the transfer, which is common while
  // only zoom or origin changes; a new buffer has an empty shadow and is always filled.
  if (buffer.Shadow.size() == bytes &&
      std::memcmp(buffer.Shadow.constData(), data, size_t(bytes)) == 0)
    return stOk;
  gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, buffer.Buffer);
  gl.BufferSubData(GL_SHADER_STORAGE_BUFFER, 0, bytes, data);
  gl.BindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
  if (const quint32 code = StepError(u"map buffer")) {
    buffer.Shadow.clear();
    return StepFailed(QStringLiteral("map buffer"), code);
  }
  buffer.Shadow = QByteArray(static_cast<const char*>(data), bytes);
  return stOk;
}

// Keeps exceptions from reaching the caller: one thrown anywhere in Frame leaves the renderer
// failed until Reset.
bool TGpuImpl::Render(const ILinearImage& source, double zoom, double originX, double originY,
                      quint8* dest, int pitch, int destW, int destH, quint32 back,
                      const IDevelopLook& look, const IGeometry& geometry,
                      const TDetailSettings* detail) {
  try {
    return Frame(source, zoom, originX, originY, dest, pitch, destW, destH, back, look, geometry,
                 detail);
  } catch (const std::exception& e) {
    Fail(ClassName(e) + QStringLiteral(": ") + MessageOf(e), 0, false);
    fReason = grError;
    Notice(gnFailed);
    return false;
  }
}

// False means that the caller has to draw the frame another way, with fReason saying why. dest is
// written only at the read-back, yet the checks after it can still answer false, so its contents
// count only on true.
bool TGpuImpl::Frame(const ILinearImage& source, double zoom, double originX, double originY,
                     quint8* dest, int pitch, int destW, int destH, quint32 back,
                     const IDevelopLook& look, const IGeometry& geometry,
                     const TDetailSettings* detail) {
  if (fFailed) {
    fReason = grError;
    return false;
  }
  if (fLost) {
    fReason = grDeviceLost;
    // A recovery that works leaves fReady set, so the frame passes the next check and is drawn
    // now.
    if (!Recover()) return false;
  }
  if (!fReady) {
    fReason = grNoCard;
    return false;
  }
  // A step that made the renderer failed ends the frame with grError and one gnFailed.
  const auto end = [this](TStep step) {
    if (step == stFailed) {
      fReason = grError;
      Notice(gnFailed);
    }
    return false;
  };
  if (!source || destW < 1 || destH < 1 || destW > MaxGpuSide || destH > MaxGpuSide ||
      !(zoom > 0) || !std::isfinite(zoom) || !std::isfinite(originX) || !std::isfinite(originY)) {
    fReason = grTooMuch;
    return false;
  }
  // A level of no height is refused with the sizes the card cannot take, below.
  if (source->NativeWidth() <= 0 || source->NativeHeight() <= 0 || source->Width() <= 0) {
    fReason = grError;
    return false;
  }
  GpuClearDesc(fDesc);
  if (look) {
    const auto* describer = dynamic_cast<const TGpuLook*>(look.get());
    if (!describer || !describer->GpuDescribe(fDesc)) {
      // A look that cannot describe itself to the card gives up this frame only; its own reason is
      // passed on when it has one.
      fReason = describer && fDesc.Why != grNone ? fDesc.Why : grError;
      return false;
    }
  }
  TGpuGeometryCfg geo;
  int outW = source->NativeWidth(), outH = source->NativeHeight();
  if (geometry) {
    geometry->GpuDescribe(geo);
    outW = geo.OutW;
    outH = geo.OutH;
  }
  // Comes before the first OpenGL call of the frame, as the steps below all work on the current
  // context.
  if (!MakeCurrent()) return end(fFailed ? stFailed : stLost);
  if (const TStep step = EnsureSource(source)) return end(step);
  if (const TStep step = EnsureTarget(destW, destH)) return end(step);

  TViewCB cb;
  cb.DestW = destW;
  cb.DestH = destH;
  cb.LevelW = source->Width();
  cb.LevelH = source->Height();
  cb.Zoom = zoom;
  cb.OriginX = originX;
  cb.OriginY = originY;
  // Level pixels per native pixel: a level 1000 wide of a picture 4000 wide gives 0.25. At zoom 2
  // each level pixel then covers 2 / 0.25 = 8 destination pixels, the ratio the Nearest test below
  // compares.
  cb.ScaleX = double(source->Width()) / source->NativeWidth();
  cb.ScaleY = double(source->Height()) / source->NativeHeight();
  PictureRange(originX, outW, zoom, destW, cb.ColStart, cb.ColEnd);
  PictureRange(originY, outH, zoom, destH, cb.RowStart, cb.RowEnd);
  // Decided in double, exactly as the processor decides.
  cb.Nearest = zoom / cb.ScaleX >= double(NearestFromRatioGpu) ? 1 : 0;
  cb.HasLook = look ? 1 : 0;
  cb.GlobalLook = fDesc.GlobalLook;
  // Red is in bits 16 to 23, and the top byte is ignored: 0x336699 becomes 0.2, 0.4, 0.6 with
  // alpha 1.
  cb.Back[0] = float((back >> 16) & 0xFF) / 255;
  cb.Back[1] = float((back >> 8) & 0xFF) / 255;
  cb.Back[2] = float(back & 0xFF) / 255;
  cb.Back[3] = 1;
  Row(cb.M0, GMatrix[0].data());
  Row(cb.M1, GMatrix[1].data());
  Row(cb.M2, GMatrix[2].data());
  Row(cb.IM0, SrgbToProPhotoF[0].data());
  Row(cb.IM1, SrgbToProPhotoF[1].data());
  Row(cb.IM2, SrgbToProPhotoF[2].data());
  cb.MaskCount = int(fDesc.Masks.size());
  cb.NeedsLum = fDesc.NeedsLum ? 1 : 0;
  cb.NeedsColor = fDesc.NeedsColor ? 1 : 0;
  cb.RedEyeOffset = fDesc.RedEyeOffset;
  cb.RedEyeCount = fDesc.RedEyeCount;
  if (geometry) {
    cb.GeoOn = 1;
    static_assert(offsetof(TViewCB, GeoFlipV) - offsetof(TViewCB, GeoRot) ==
                      offsetof(TGpuGeometryCfg, FlipV) - offsetof(TGpuGeometryCfg, Rot90) &&
                  offsetof(TViewCB, GeoCropT) - offsetof(TViewCB, GeoSW) ==
                      offsetof(TGpuGeometryCfg, CropT) - offsetof(TGpuGeometryCfg, SW));
    // Copies two runs of fields in one go each, so their order and types must agree in both
    // structs; the assertion compares only the distance from first to last. The first length is
    // counted from the start of TGpuGeometryCfg, so Rot90 has to be its first member.
    std::memcpy(&cb.GeoRot, &geo.Rot90, offsetof(TGpuGeometryCfg, Pad));
    std::memcpy(&cb.GeoSW, &geo.SW, offsetof(TGpuGeometryCfg, OutW) - offsetof(TGpuGeometryCfg, SW));
  }

  // In this order; the first failure ends the frame.
  if (TStep step; (step = Upload(fLooks, fDesc.Looks)) || (step = Upload(fLuts, fDesc.Luts)) ||
                  (step = Upload(fMasks, fDesc.Masks)) || (step = Upload(fComps, fDesc.Comps)) ||
                  (step = Upload(fMaps, fDesc.MapData)))
    return end(step);

  const TGlFunctions& gl = fContext->Gl();
  gl.BindBuffer(GL_UNIFORM_BUFFER, fConstants);
  gl.BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof cb, &cb);
  gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
  if (const quint32 code = StepError(u"map constants"))
    return end(StepFailed(QStringLiteral("map constants"), code));

  // The program of the parts this frame needs. The detail filters multiply a level's difference
  // up to four times, so a frame for them reads the perceptual scale from the processor's tables
  // and gets its bytes exactly; the others compute the scale, which a software rasteriser does
  // faster, and stay within a level.
  const bool detailed = detail && destW >= 3 && destH >= 3 && !DetailIsDefault(*detail);
  int parts = cb.Nearest ? PartNearest : 0;
  if (detailed) parts |= PartScaleTables;
  if (look) parts |= PartLook;
  // Joins the stages of all looks, so a stage used by a single mask look is compiled in too.
  for (const TGpuLookCfg& l : fDesc.Looks)
    parts |= l.Flags & PartStages;
  if (!fDesc.Masks.empty()) parts |= PartMasks;
  if (fDesc.RedEyeCount > 0) parts |= PartRedEye;
  if (geometry) parts |= PartGeometry;
  QString error;
  const GLuint program = Program(parts, error);
  if (!program) {
    Fail(error, 0, false);
    return end(stFailed);
  }
  gl.UseProgram(program);
  gl.BindVertexArray(fVertexArray);  // empty: the vertex shader makes the triangle
  gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, fConstants);
  // The order of this list is the binding number in the shader: looks at 1 to maps at 5, then the
  // tables at 6.
  int binding = 1;
  for (const TDynBuffer* b : {&fLooks, &fLuts, &fMasks, &fComps, &fMaps}) {
    // Capacity has reserve and may pass the card's block limit, so the range is cut to whole
    // records below it: a limit of 100 with stride 48 gives 96.
    const qint64 usable = std::min<qint64>(b->Capacity, fMaxBlockBytes / b->Stride * b->Stride);
    gl.BindBufferRange(GL_SHADER_STORAGE_BUFFER, GLuint(binding++), b->Buffer, 0,
                       GLsizeiptr(usable));
  }
  gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(binding), fTables);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, fSourceTexture);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
  gl.Viewport(0, 0, destW, destH);
  // Dithering, blending or a leftover scissor would change the bytes that the detail passes and
  // the caller receive.
  gl.Disable(GL_DITHER);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_SCISSOR_TEST);
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  for (GLuint i = 1; i <= 6; ++i)
    gl.BindBufferBase(GL_SHADER_STORAGE_BUFFER, i, 0);

  GLuint frame = fFramebuffer;
  if (detailed) {
    unsigned result = 0;
    if (!fDetail || !fDetail->Apply(fTarget, destW, destH, *detail, zoom, result)) {
      // The processor draws the frame, unless the card went away.
      gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
      // A lost card has already set its own reason and notice. Otherwise the renderer stays ready,
      // and the next frame may ask for filters again.
      if (ResetStatus(QStringLiteral("detail")) == stLost) return false;
      fReason = grTooMuch;
      return false;
    }
    // Apply hands back the target itself when no filter ran. Any other texture belongs to fDetail
    // and lasts until the next Apply, so it is attached afresh for each frame.
    if (result != fTarget) {
      frame = fResultFramebuffer;
      gl.BindFramebuffer(GL_FRAMEBUFFER, frame);
      gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, result, 0);
    }
  }

  // Read back as it is: destination row j is window row j.
  gl.BindFramebuffer(GL_FRAMEBUFFER, frame);
  gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  // OpenGL takes the row length in pixels, so rows can be written straight to dest only when the
  // pitch is a multiple of 4 that holds a full row: pitch 512 gives 128. Other pitches, negative
  // ones included, go through fReadBack row by row.
  if (pitch % 4 == 0 && pitch >= destW * 4) {
    gl.PixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    gl.ReadPixels(0, 0, destW, destH, GL_BGRA, GL_UNSIGNED_BYTE, dest);
    // Put back to 0, since the other branch expects tightly packed rows.
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  } else {
    fReadBack.resize(size_t(destW) * 4 * size_t(destH));
    gl.ReadPixels(0, 0, destW, destH, GL_BGRA, GL_UNSIGNED_BYTE, fReadBack.data());
    for (int j = 0; j < destH; ++j)
      std::memcpy(dest + qint64(j) * pitch, fReadBack.data() + size_t(j) * size_t(destW) * 4,
                  size_t(destW) * 4);
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (const quint32 code = StepError(u"read back"))
    return end(StepFailed(QStringLiteral("read back"), code));
  // Asked after the read, so that pixels from a card that was reset meanwhile are not reported as
  // a good frame.
  if (ResetStatus(QStringLiteral("device removed")) == stLost) return false;
  fReason = grNone;
  return true;
}

// Answers from the full program for the first of kinds that knows the name, or -1 when the
// renderer is not ready or the name is not active. The values let a caller compare the shader's
// layout with the C++ structs.
int TGpuImpl::LinkedProperty(std::initializer_list<unsigned> kinds, const QByteArray& name,
                             unsigned property) {
  if (!fReady || !MakeCurrent()) return -1;
  const TGlFunctions& gl = fContext->Gl();
  for (const GLenum kind : kinds) {
    const GLuint index = gl.GetProgramResourceIndex(fProgram, kind, name.constData());
    if (index == GL_INVALID_INDEX) continue;
    GLint value = -1;
    gl.GetProgramResourceiv(fProgram, kind, index, 1, &property, 1, nullptr, &value);
    return value;
  }
  return -1;
}

int TGpuImpl::LinkedOffset(const QByteArray& name) {
  return LinkedProperty({GL_UNIFORM, GL_BUFFER_VARIABLE}, name, GL_OFFSET);
}

// The larger answer is the stride that applies, as the other one is 0; an unknown name gives -1
// from both.
int TGpuImpl::LinkedStride(const QByteArray& member) {
  // An array of records has a top-level stride, an array of floats an array stride.
  return std::max(LinkedProperty({GL_BUFFER_VARIABLE}, member, GL_TOP_LEVEL_ARRAY_STRIDE),
                  LinkedProperty({GL_BUFFER_VARIABLE}, member, GL_ARRAY_STRIDE));
}

int TGpuImpl::LinkedBlockSize(const QByteArray& block) {
  return LinkedProperty({GL_UNIFORM_BLOCK, GL_SHADER_STORAGE_BLOCK}, block, GL_BUFFER_DATA_SIZE);
}
