#pragma once

#include <QString>
#include <QStringView>
#include <functional>

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

// One OpenGL 4.3 core context made directly through EGL, without a window: on an EGL device, else
// on Mesa's surfaceless platform. The GL entry points the renderer uses are fetched through
// eglGetProcAddress once the context exists.
//
// Devices are tried in the order EGL lists them, the hardware devices first and Mesa's software
// device last; with preference 1 (save power) the hardware devices are tried from the last listed
// one back, since the discrete cards of a machine are listed before its integrated one. The first
// device that gives a 4.3 core context is taken.

// The GL functions the renderer calls.
#define KELVO_GL_FUNCTIONS(X)                                  \
  X(PFNGLGETERRORPROC, GetError)                               \
  X(PFNGLGETSTRINGPROC, GetString)                             \
  X(PFNGLGETSTRINGIPROC, GetStringi)                           \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                         \
  X(PFNGLCREATESHADERPROC, CreateShader)                       \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                       \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                     \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                         \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)               \
  X(PFNGLDELETESHADERPROC, DeleteShader)                       \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                     \
  X(PFNGLATTACHSHADERPROC, AttachShader)                       \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                         \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)             \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                     \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                           \
  X(PFNGLGETPROGRAMRESOURCEINDEXPROC, GetProgramResourceIndex) \
  X(PFNGLGETPROGRAMRESOURCEIVPROC, GetProgramResourceiv)       \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                 \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)           \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                           \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                           \
  X(PFNGLBUFFERDATAPROC, BufferData)                           \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                     \
  X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                   \
  X(PFNGLBINDBUFFERRANGEPROC, BindBufferRange)                 \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                     \
  X(PFNGLGENTEXTURESPROC, GenTextures)                         \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                         \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                     \
  X(PFNGLTEXSTORAGE2DPROC, TexStorage2D)                       \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                     \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                     \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                   \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                         \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                 \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                 \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)   \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)           \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                           \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                         \
  X(PFNGLVIEWPORTPROC, Viewport)                               \
  X(PFNGLDISABLEPROC, Disable)                                 \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                           \
  X(PFNGLREADPIXELSPROC, ReadPixels)                           \
  X(PFNGLFLUSHPROC, Flush)

struct TGlFunctions {
#define KELVO_GL_MEMBER(type, name) type name = nullptr;
  KELVO_GL_FUNCTIONS(KELVO_GL_MEMBER)
#undef KELVO_GL_MEMBER
  // Core from 4.5, else KHR_robustness; none: the context is never lost.
  PFNGLGETGRAPHICSRESETSTATUSPROC GetGraphicsResetStatus = nullptr;
};

// Shader compiler and linker texts are cut to this many characters.
inline constexpr int MaxCompilerText = 600;

// Compiles source into shader; false with the compiler's text in log.
bool CompileGlShader(const TGlFunctions& gl, GLuint shader, const char* source, QString& log);
// A program of the two shaders (which stay the caller's), or 0 with the linker's text in log.
GLuint LinkGlProgram(const TGlFunctions& gl, GLuint vertex, GLuint fragment, QString& log);

class TGpuContext {
 public:
  // Asked after each context attempt with "debug context" or "context"; a code other than 0
  // stands for what EGL reported. Tests refuse attempts through it.
  using TFault = std::function<quint32(QStringView step)>;

  TGpuContext() = default;
  TGpuContext(const TGpuContext&) = delete;
  TGpuContext& operator=(const TGpuContext&) = delete;
  ~TGpuContext();

  // Makes the context; false with the EGL code in errorCode when no device gives one. software
  // takes Mesa's software device alone. debug asks for a debug context first and retries without.
  bool Create(bool software, int preference, bool debug, const TFault& fault, quint32& errorCode);
  // Destroys the context (its GL objects go with it).
  void Destroy();
  bool Exists() const { return fContext != EGL_NO_CONTEXT; }
  // Makes the context current on the calling thread; false with the EGL code when it cannot.
  bool MakeCurrent(quint32& errorCode) const;

  const TGlFunctions& Gl() const { return fGl; }
  // GL_RENDERER of the context.
  QString Renderer() const;

 private:
  bool TryDisplay(EGLDisplay display, bool debug, const TFault& fault, quint32& errorCode);
  bool LoadFunctions();

  EGLDisplay fDisplay = EGL_NO_DISPLAY;
  EGLContext fContext = EGL_NO_CONTEXT;
  TGlFunctions fGl;
};
