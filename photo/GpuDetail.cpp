/*
 * Applies the detail settings to a drawn frame as a chain of shader passes, each drawing from
 * textures into other textures. Init, which must succeed first, builds one program per pass kind;
 * Apply then has Filters run the passes that the settings call for. Intermediate planes come from
 * a pool of slots through Acquire and go back through Release, so frames of one size reuse their
 * textures. The finished frame lies in one of two textures kept outside the pool, which the next
 * Apply may overwrite. Everything that touches GL needs the renderer's context current.
 */
#include "photo/GpuDetail.h"

#include <algorithm>
#include <cmath>

#include "engine/PlaneFilters.h"
#include "photo/GpuContext.h"

namespace {

// Init indexes this table with the pass kind, so the names must stand in the order of TPassKind.
const char* const Entries[PassKindCount] = {"PS_Min",       "PS_Planes",  "PS_Blur",    "PS_Down",
                                            "PS_Bilateral", "PS_Texture", "PS_Clarity", "PS_Sharp",
                                            "PS_Dehaze",    "PS_Final"};

// The source with a macro after its version line.
QByteArray WithMacro(const QByteArray& source, const QByteArray& macro) {
  // GLSL wants the version line ahead of any define. In a source without a line break indexOf
  // gives -1, and the macro goes to the very start.
  QByteArray result = source;
  result.insert(result.indexOf('\n') + 1, "#define " + macro + '\n');
  return result;
}

// A pass over the whole frame.
TPassCB FrameCB(int w, int h) {
  TPassCB cb;
  cb.TargetW = cb.SrcW = w;
  cb.TargetH = cb.SrcH = h;
  return cb;
}

}  // namespace

// Writes the weights for sigma and returns their radius. The rest of the array is zeroed, so no
// weights of an earlier kernel remain.
int FillKernel(TPassCB& cb, double sigma) {
  int radius = 0;
  const std::vector<float> kernel = GaussianKernel(sigma, radius, MaxKernelRadius);
  std::fill(std::copy(kernel.begin(), kernel.end(), std::begin(cb.Kernel)), std::end(cb.Kernel),
            0.0f);
  return radius;
}

TGpuDetail::TGpuDetail(const TGlFunctions& gl, QByteArray source, TFault fault)
    : fGl(gl),
      fSource(source.isEmpty() ? QByteArray(GpuDetailShaderSource) : std::move(source)),
      fFault(std::move(fault)) {}

// The GL objects go with the renderer's context, which may not be current here.
TGpuDetail::~TGpuDetail() = default;

bool TGpuDetail::Init() {
  const TGlFunctions& gl = fGl;
  // A shader of the source with the macro, or 0 with the compiler's text in log.
  const auto compile = [&](GLenum kind, const QByteArray& macro, QString& log) -> GLuint {
    const QByteArray text = WithMacro(fSource, macro);
    const GLuint shader = gl.CreateShader(kind);
    if (CompileGlShader(gl, shader, text.constData(), log)) return shader;
    gl.DeleteShader(shader);
    return 0;
  };
  // Undoes a partial Init: programs built so far are deleted and zeroed, and deleting buffer 0 is
  // ignored by GL. The framebuffer and vertex array are made after the last step that can fail, so
  // they need no undoing.
  const auto failed = [this](const QString& text) {
    for (unsigned& program : fPrograms) {
      if (program) fGl.DeleteProgram(program);
      program = 0;
    }
    fGl.DeleteBuffers(1, &fConstants);
    fConstants = 0;
    fError = text;
    return false;
  };
  fError.clear();
  QString log;
  const GLuint vs = compile(GL_VERTEX_SHADER, "KELVO_VERTEX", log);
  if (!vs) return failed(QStringLiteral("detail vertex shader: ") + log);
  for (int kind = 0; kind < PassKindCount; ++kind) {
    const QString entry = QLatin1String(Entries[kind]);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, "KELVO_ENTRY " + QByteArray(Entries[kind]), log);
    if (!fs) {
      gl.DeleteShader(vs);
      return failed(entry + QStringLiteral(": ") + log);
    }
    const GLuint program = LinkGlProgram(gl, vs, fs, log);
    // GL only marks an attached shader for deletion; it goes with its program. The vertex shader
    // serves every program and is deleted after the loop.
    gl.DeleteShader(fs);
    if (!program) {
      gl.DeleteShader(vs);
      return failed(entry + QStringLiteral(": ") + log);
    }
    fPrograms[kind] = program;
  }
  gl.DeleteShader(vs);
  gl.GenBuffers(1, &fConstants);
  gl.BindBuffer(GL_UNIFORM_BUFFER, fConstants);
  gl.BufferData(GL_UNIFORM_BUFFER, sizeof(TPassCB), nullptr, GL_DYNAMIC_DRAW);
  gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
  if (gl.GetError() != GL_NO_ERROR) return failed(QStringLiteral("detail constants"));
  gl.GenFramebuffers(1, &fFramebuffer);
  gl.GenVertexArrays(1, &fVertexArray);
  return true;
}

int TGpuDetail::BusySlots() const {
  return int(std::count_if(fSlots.begin(), fSlots.end(), [](const TSlot& s) { return s.Busy; }));
}

// Storage made by TexStorage2D cannot change its size or format, so another size takes another
// texture. The error check also sees an error left by earlier calls, so those must leave none
// pending.
bool TGpuDetail::MakeSlot(TSlot& slot, unsigned format, int w, int h) {
  slot.W = w;
  slot.H = h;
  slot.Format = format;
  if (fFault && fFault(u"detail slot") != 0) return false;
  fGl.GenTextures(1, &slot.Texture);
  fGl.BindTexture(GL_TEXTURE_2D, slot.Texture);
  fGl.TexStorage2D(GL_TEXTURE_2D, 1, format, w, h);
  fGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  fGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  fGl.BindTexture(GL_TEXTURE_2D, 0);
  if (fGl.GetError() == GL_NO_ERROR) return true;
  FreeSlot(slot);
  return false;
}

void TGpuDetail::FreeSlot(TSlot& slot) {
  if (slot.Texture) fGl.DeleteTextures(1, &slot.Texture);
  slot.Texture = 0;
}

// Hands out an idle slot of exactly this format and size, else a new one, or -1 if none can be
// made. It returns an index because adding a slot may move the others in memory. A reused texture
// still holds its old pixels.
int TGpuDetail::Acquire(unsigned format, int w, int h) {
  for (size_t i = 0; i < fSlots.size(); ++i) {
    TSlot& s = fSlots[i];
    if (!s.Busy && s.Format == format && s.W == w && s.H == h) {
      s.Busy = true;
      return int(i);
    }
  }
  TSlot slot;
  if (!MakeSlot(slot, format, w, h)) return -1;
  slot.Busy = true;
  fSlots.push_back(slot);
  return int(fSlots.size()) - 1;
}

// Returns the slot to the pool with its texture kept. The index becomes -1, so a second release
// does nothing; Apply's cleanup relies on that.
void TGpuDetail::Release(int& index) {
  if (index >= 0 && size_t(index) < fSlots.size()) fSlots[size_t(index)].Busy = false;
  index = -1;
}

bool TGpuDetail::Bgra(int which, int w, int h) {
  TSlot& slot = fBgra[which];
  // A failed attempt leaves the texture at 0, so the next call tries again even at the same size.
  if (slot.Texture && slot.W == w && slot.H == h) return true;
  FreeSlot(slot);
  return MakeSlot(slot, GL_RGBA8, w, h);
}

// Erasing shifts the indexes, so no slot may be in use here; Apply calls it before any is
// acquired. The reduced planes of BlurLarge differ from the frame's size and go too, to be made
// again on demand. Walking from the back keeps the indexes still to be visited valid.
void TGpuDetail::Prune(int w, int h) {
  if (fSlots.size() <= size_t(MaxPoolSlots)) return;
  for (size_t i = fSlots.size(); i-- > 0;)
    if (fSlots[i].W != w || fSlots[i].H != h) {
      FreeSlot(fSlots[i]);
      fSlots.erase(fSlots.begin() + qsizetype(i));
    }
}

void TGpuDetail::Clear() {
  for (TSlot& slot : fSlots)
    FreeSlot(slot);
  fSlots.clear();
  for (TSlot& slot : fBgra) {
    FreeSlot(slot);
    slot = {};
  }
}

bool TGpuDetail::RunPass(TPassKind kind, const TPassCB& cb, unsigned t0, unsigned t1,
                         unsigned target0, unsigned target1, int w, int h) {
  const TGlFunctions& gl = fGl;
  // Noted before drawing, so a pass that fails is listed as well.
  fLastPasses.push_back({kind, w, h, cb.I0});
  gl.BindBuffer(GL_UNIFORM_BUFFER, fConstants);
  gl.BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof cb, &cb);
  gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
  if (gl.GetError() != GL_NO_ERROR) return false;
  gl.UseProgram(fPrograms[kind]);
  gl.BindVertexArray(fVertexArray);
  gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, fConstants);
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, t1);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, t0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target0, 0);
  // A target1 of 0 detaches the second output, and DrawBuffers then reads just the first entry of
  // the list.
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, target1, 0);
  const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  gl.DrawBuffers(target1 ? 2 : 1, buffers);
  gl.Viewport(0, 0, w, h);
  // Three vertices without any vertex buffer; a core profile still demands a bound vertex array to
  // draw.
  gl.DrawArrays(GL_TRIANGLES, 0, 3);
  // Nothing stays bound that a later pass might read while writing it.
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, 0, 0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  return gl.GetError() == GL_NO_ERROR;
}

// Blurs in two passes, one axis each, with the same kernel. The source is left as it was and stays
// the caller's; the returned slot is the caller's to release.
int TGpuDetail::Blur(int source, double sigma, unsigned format) {
  const int w = fSlots[size_t(source)].W, h = fSlots[size_t(source)].H;
  int temp = Acquire(format, w, h);
  // The first slot is already busy, so this cannot be the same one, which the second pass would
  // then read while drawing into it.
  int result = temp < 0 ? -1 : Acquire(format, w, h);
  if (result < 0) {
    Release(temp);
    return -1;
  }
  TPassCB cb = FrameCB(w, h);
  cb.I0 = FillKernel(cb, sigma);
  cb.I1 = 1;
  bool ok = RunPass(pkBlur, cb, Tex(source), 0, Tex(temp), 0, w, h);
  cb.I1 = 0;
  cb.I2 = 1;
  ok = ok && RunPass(pkBlur, cb, Tex(temp), 0, Tex(result), 0, w, h);
  Release(temp);
  // Release also sets result to -1, so the return below reports the failure.
  if (!ok) Release(result);
  return result;
}

// A wide blur is done on a plane reduced by factor, with sigma reduced alike: sigma 30 gives
// factor 10, so a 1000 x 667 plane is blurred at 100 x 67 with sigma 3. Sigma below 6 stays at
// full size. On the reduced plane sigma lies from 3 up to 4.5, which keeps the kernel short.
bool TGpuDetail::BlurLarge(int source, double sigma, TBlurRef& ref) {
  ref = {};
  const int factor = int(std::floor(sigma / 3));
  if (factor < 2) {
    ref.Slot = Blur(source, sigma, GL_R32F);
    return ref.Slot >= 0;
  }
  const int w = fSlots[size_t(source)].W, h = fSlots[size_t(source)].H;
  // Rounded up, so a partial block at the right or bottom edge still gets a pixel: 1001 wide at
  // factor 10 gives 101.
  const int smallW = (w + factor - 1) / factor, smallH = (h + factor - 1) / factor;
  int small = Acquire(GL_R32F, smallW, smallH);
  if (small < 0) return false;
  TPassCB cb = FrameCB(smallW, smallH);
  cb.SrcW = w;
  cb.SrcH = h;
  cb.I0 = factor;
  if (RunPass(pkDown, cb, Tex(source), 0, Tex(small), 0, smallW, smallH))
    ref = {Blur(small, sigma / factor, GL_R32F), factor, smallW, smallH};
  Release(small);
  return ref.Slot >= 0;
}

// Draws the adjusted plane into a new slot, since a pass must not read the texture it draws into,
// and then swaps it in for plane. The blur is released on success and on failure; after a failure
// plane is unchanged and still the caller's. I0 to I2 of cb are overwritten, so callers pass
// strengths in the F fields.
bool TGpuDetail::Adjust(TPassKind kind, TPassCB cb, int& plane, TBlurRef& ref) {
  const int w = fSlots[size_t(plane)].W, h = fSlots[size_t(plane)].H;
  cb.I0 = ref.Factor;
  cb.I1 = ref.SmallW;
  cb.I2 = ref.SmallH;
  int out = Acquire(GL_R32F, w, h);
  const bool ok = out >= 0 && RunPass(kind, cb, Tex(plane), Tex(ref.Slot), Tex(out), 0, w, h);
  Release(ref.Slot);
  if (!ok) {
    Release(out);
    return false;
  }
  Release(plane);
  plane = out;
  return true;
}

bool TGpuDetail::Apply(unsigned base, int w, int h, const TDetailSettings& s, double zoom,
                       unsigned& result) {
  result = 0;
  fLastPasses.clear();
  if (w < 3 || h < 3 || DetailIsDefault(s)) return false;
  Prune(w, h);
  // The slots are held here rather than in Filters, so Filters can return at any failing step and
  // they are still released below.
  int y = -1, cbcr = -1, minimum = -1;
  TBlurRef ref;
  const bool ok = Filters(base, w, h, s, zoom, result, y, cbcr, minimum, ref);
  Release(y);
  Release(cbcr);
  Release(minimum);
  Release(ref.Slot);
  fGl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  // Filters sets result before its first pass, so a failure has to take it back.
  if (!ok) result = 0;
  return ok;
}

bool TGpuDetail::Filters(unsigned base, int w, int h, const TDetailSettings& s, double zoom,
                         unsigned& result, int& y, int& cbcr, int& minimum, TBlurRef& ref) {
  const bool lumNoise = s.NoiseLum > 0 && zoom >= NoiseLumMinZoom;
  const bool colorNoise = s.NoiseColor > 0;
  const bool sharpen = s.SharpAmount > 0;
  const bool texture = s.Texture != 0;
  const bool clarity = s.Clarity != 0;
  result = base;

  if (s.Dehaze != 0) {
    // The blur widens with the frame: 2000 pixels give sigma 60 and factor 20, while up to 266
    // pixels the lower limit of 8 holds.
    if (!Bgra(0, w, h) || (minimum = Acquire(GL_R32F, w, h)) < 0 ||
        !RunPass(pkMin, FrameCB(w, h), base, 0, Tex(minimum), 0, w, h) ||
        !BlurLarge(minimum, std::max(8.0, 0.03 * w), ref))
      return false;
    TPassCB cb = FrameCB(w, h);
    cb.I0 = ref.Factor;
    cb.I1 = ref.SmallW;
    cb.I2 = ref.SmallH;
    // Sign and strength travel apart: -40 gives I3 = 0 and F0 = 0.4.
    cb.I3 = s.Dehaze > 0 ? 1 : 0;
    cb.F0 = float(std::abs(s.Dehaze) / 100);
    if (!RunPass(pkDehaze, cb, base, Tex(ref.Slot), fBgra[0].Texture, 0, w, h)) return false;
    Release(ref.Slot);
    Release(minimum);
    result = fBgra[0].Texture;
  }
  // If dehaze was off too, as when luminance noise alone is set below NoiseLumMinZoom, result is
  // still base and the call succeeds without a pass.
  if (!lumNoise && !colorNoise && !sharpen && !texture && !clarity) return true;

  if (!Bgra(1, w, h) || (y = Acquire(GL_R32F, w, h)) < 0 || (cbcr = Acquire(GL_RG32F, w, h)) < 0 ||
      !RunPass(pkPlanes, FrameCB(w, h), result, 0, Tex(y), Tex(cbcr), w, h))
    return false;
  if (colorNoise) {
    // At zoom 1 a NoiseColor of 50 gives sigma (2 + 1) * 0.7 = 2.1; zoom counts from 0.5 to 1.5.
    const int blurred =
        Blur(cbcr, std::clamp(zoom, 0.5, 1.5) * (s.NoiseColor * 4 / 100 + 1) * 0.7, GL_RG32F);
    if (blurred < 0) return false;
    Release(cbcr);
    cbcr = blurred;
  }
  if (lumNoise) {
    // NoiseLum 50 gives radius 2, spatial 1.4 and range 19, so F0 = 3.92 and F1 = 722, the doubled
    // squares a Gaussian divides by.
    const int radius = s.NoiseLum > 60 ? 3 : 2;
    const double spatial = 0.6 * radius + 0.2, range = s.NoiseLum * 30 / 100 + 4;
    TPassCB cb = FrameCB(w, h);
    cb.I0 = radius;
    cb.F0 = float(2 * spatial * spatial);
    cb.F1 = float(2 * range * range);
    int out = Acquire(GL_R32F, w, h);
    if (out < 0 || !RunPass(pkBilateral, cb, Tex(y), 0, Tex(out), 0, w, h)) {
      Release(out);
      return false;
    }
    Release(y);
    y = out;
  }
  if (texture) {
    // Sigma follows the zoom, so the effect keeps its size relative to the photo: 3 at zoom 1,
    // within 0.8 to 14. Factor 1 marks a blur at full size.
    ref = {Blur(y, std::clamp(zoom * 3, 0.8, 14.0), GL_R32F), 1, 0, 0};
    TPassCB cb = FrameCB(w, h);
    cb.F0 = float(s.Texture / 100 * 1.2);
    if (ref.Slot < 0 || !Adjust(pkTexture, cb, y, ref)) return false;
  }
  if (clarity) {
    TPassCB cb = FrameCB(w, h);
    cb.F0 = float(s.Clarity / 100);
    // Clarity uses a far wider blur than texture, sigma 30 at zoom 1, hence BlurLarge. It reads
    // the y plane that noise reduction and texture have already changed.
    if (!BlurLarge(y, std::clamp(zoom * 30, 4.0, 120.0), ref) || !Adjust(pkClarity, cb, y, ref))
      return false;
  }
  // Sharpening comes last, so its blur is taken from the plane as all earlier steps left it.
  // SharpMasking 50 gives F1 = 7.
  if (sharpen) {
    ref = {Blur(y, std::clamp(s.SharpRadius * zoom, 0.5, 9.0), GL_R32F), 1, 0, 0};
    TPassCB cb = FrameCB(w, h);
    cb.F0 = float(s.SharpAmount / 100);
    cb.F1 = float(s.SharpMasking / 100 * 14);
    if (ref.Slot < 0 || !Adjust(pkSharp, cb, y, ref)) return false;
  }
  // Joins the filtered y plane with the cbcr plane into the finished frame.
  if (!RunPass(pkFinal, FrameCB(w, h), Tex(y), Tex(cbcr), fBgra[1].Texture, 0, w, h)) return false;
  result = fBgra[1].Texture;
  return true;
}
