/*
 * Sets up an OpenGL 4.3 core context through EGL without a window, and compiles and links shaders
 * for its users. Create walks the device list and hands each display to TryDisplay, which tries
 * context variants until one becomes current and yields its GL functions. Display, context and
 * function table belong together: they are filled during an attempt and emptied by Destroy. A
 * successful Create leaves the context current on the calling thread; GL calls from another thread
 * need MakeCurrent there first.
 */
#include "photo/GpuContext.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Matches whole names in a space-separated list. A plain strstr would also accept the start of a
// longer name: "EGL_EXT_device" is found in "EGL_EXT_device_query", but the next character is '_',
// so the search goes on behind it. A null list, which eglQueryString gives on failure, holds
// nothing.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

template <typename T>
T Proc(const char* name) {
  return reinterpret_cast<T>(eglGetProcAddress(name));
}

// The EGL devices to try, in order (see the header).
std::vector<EGLDeviceEXT> Devices(bool software, int preference) {
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(client, "EGL_EXT_device_enumeration") ||
      !HasExtension(client, "EGL_EXT_platform_device"))
    return {};
  const auto query = Proc<PFNEGLQUERYDEVICESEXTPROC>("eglQueryDevicesEXT");
  const auto text = Proc<PFNEGLQUERYDEVICESTRINGEXTPROC>("eglQueryDeviceStringEXT");
  EGLint count = 0;
  // The first query passes no array and asks for the count alone; the second fills the array and
  // reports how many it wrote, to which the list is then cut.
  if (!query || !text || !query(0, nullptr, &count) || count <= 0) return {};
  std::vector<EGLDeviceEXT> all(static_cast<size_t>(count));
  if (!query(count, all.data(), &count)) return {};
  all.resize(size_t(count));
  std::vector<EGLDeviceEXT> hardware, soft;
  for (EGLDeviceEXT device : all)
    (HasExtension(text(device, EGL_EXTENSIONS), "EGL_MESA_device_software") ? soft : hardware)
        .push_back(device);
  if (software) return soft;
  // Reversed before the software devices are appended, so those stay last: hardware A, B and
  // software S give A, B, S, or B, A, S with preference 1.
  if (preference == 1) std::reverse(hardware.begin(), hardware.end());
  hardware.insert(hardware.end(), soft.begin(), soft.end());
  return hardware;
}

}  // namespace

TGpuContext::~TGpuContext() {
  Destroy();
}

bool TGpuContext::Create(bool software, int preference, bool debug, const TFault& fault,
                         quint32& errorCode) {
  Destroy();
  // With no device to try, the caller still gets a code; otherwise each failed attempt overwrites
  // it and the last one stays.
  errorCode = EGL_NOT_INITIALIZED;
  for (EGLDeviceEXT device : Devices(software, preference))
    if (TryDisplay(eglGetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr), debug, fault,
                   errorCode))
      return true;
  // The surfaceless platform is asked for without naming a device, so it is not used when the
  // software device is demanded.
  if (!software &&
      HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
    return TryDisplay(
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr), debug,
        fault, errorCode);
  return false;
}

bool TGpuContext::TryDisplay(EGLDisplay display, bool debug, const TFault& fault,
                             quint32& errorCode) {
  // EGL hands the whole process one display per device, shared with every other renderer, so a
  // display is never terminated: that would end the other renderers' contexts.
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    errorCode = quint32(eglGetError());
    return false;
  }
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  // MakeCurrent passes no surface, which needs the surfaceless extension. eglCreateContext makes
  // contexts for the bound API, which is OpenGL ES until eglBindAPI changes it.
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
    errorCode = quint32(EGL_BAD_MATCH);
    return false;
  }
  EGLConfig config = EGL_NO_CONFIG_KHR;
  // Without this extension a context must be made for a concrete config, so the first matching one
  // is taken.
  if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                             EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
      errorCode = quint32(eglGetError());
      return false;
    }
  }
  const bool robust =
      (major > 1 || minor >= 5) || HasExtension(extensions, "EGL_EXT_create_context_robustness");
  // Debug first when asked, then without; robustness asked for but not required.
  for (const bool withDebug : {true, false}) {
    // With debug asked for and robustness available the order is debug with robustness, debug,
    // robustness, plain. Debug off skips the first two.
    if (withDebug && !debug) continue;
    for (const bool withRobust : {true, false}) {
      if (withRobust && !robust) continue;
      std::vector<EGLint> attributes = {
          EGL_CONTEXT_MAJOR_VERSION,       4,
          EGL_CONTEXT_MINOR_VERSION,       3,
          EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT};
      if (withRobust)
        attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY,
                                             EGL_LOSE_CONTEXT_ON_RESET});
      if (withDebug) attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
      attributes.push_back(EGL_NONE);
      EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes.data());
      quint32 code = context == EGL_NO_CONTEXT ? quint32(eglGetError()) : 0;
      // An injected code counts as a failure even when EGL made the context, which is why a
      // context may still have to be destroyed below.
      if (fault) {
        if (const quint32 injected = fault(withDebug ? u"debug context" : u"context"))
          code = injected;
      }
      if (code != 0) {
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        errorCode = code;
        continue;
      }
      // MakeCurrent and LoadFunctions work on the members, so these are set before the attempt has
      // proved itself; Destroy clears them again if it fails.
      fDisplay = display;
      fContext = context;
      quint32 currentCode = 0;
      if (MakeCurrent(currentCode) && LoadFunctions()) return true;
      // A zero code means MakeCurrent succeeded and LoadFunctions refused the context.
      errorCode = currentCode ? currentCode : quint32(EGL_BAD_MATCH);
      Destroy();
    }
  }
  return false;
}

// Needs the context current. eglGetProcAddress may return an address even for a function the
// context lacks, so the version is asked of the context as well.
bool TGpuContext::LoadFunctions() {
  fGl = {};
#define KELVO_GL_LOAD(type, name)    \
  fGl.name = Proc<type>("gl" #name); \
  if (!fGl.name) return false;
  KELVO_GL_FUNCTIONS(KELVO_GL_LOAD)
#undef KELVO_GL_LOAD
  GLint major = 0, minor = 0;
  fGl.GetIntegerv(GL_MAJOR_VERSION, &major);
  fGl.GetIntegerv(GL_MINOR_VERSION, &minor);
  if (major * 10 + minor < 43) return false;
  if (major * 10 + minor >= 45) {
    fGl.GetGraphicsResetStatus = Proc<PFNGLGETGRAPHICSRESETSTATUSPROC>("glGetGraphicsResetStatus");
  } else {
    GLint count = 0;
    fGl.GetIntegerv(GL_NUM_EXTENSIONS, &count);
    // A core profile has no single extension string, so the names are read one by one.
    for (GLint i = 0; i < count; ++i) {
      const auto* name = reinterpret_cast<const char*>(fGl.GetStringi(GL_EXTENSIONS, GLuint(i)));
      if (name && std::strcmp(name, "GL_KHR_robustness") == 0)
        fGl.GetGraphicsResetStatus =
            Proc<PFNGLGETGRAPHICSRESETSTATUSPROC>("glGetGraphicsResetStatusKHR");
    }
  }
  fGl.GetError();  // nothing left over from the queries
  return true;
}

void TGpuContext::Destroy() {
  if (fContext != EGL_NO_CONTEXT) {
    // EGL keeps a context alive while it is current, so it is released from this thread before it
    // is destroyed.
    if (eglGetCurrentContext() == fContext)
      eglMakeCurrent(fDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(fDisplay, fContext);
  }
  fContext = EGL_NO_CONTEXT;
  fDisplay = EGL_NO_DISPLAY;
  fGl = {};
}

bool TGpuContext::MakeCurrent(quint32& errorCode) const {
  errorCode = 0;
  if (fContext == EGL_NO_CONTEXT) {
    errorCode = quint32(EGL_BAD_CONTEXT);
    return false;
  }
  if (eglGetCurrentContext() == fContext) return true;
  if (eglMakeCurrent(fDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, fContext)) return true;
  errorCode = quint32(eglGetError());
  return false;
}

QString TGpuContext::Renderer() const {
  // The table is empty without a context, which gives an empty name; with one, it must be current.
  const auto* name = fGl.GetString ? fGl.GetString(GL_RENDERER) : nullptr;
  return name ? QString::fromUtf8(reinterpret_cast<const char*>(name)) : QString();
}

bool CompileGlShader(const TGlFunctions& gl, GLuint shader, const char* source, QString& log) {
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  // One byte more for the terminator; the zeros leave an empty text if GL writes nothing.
  char text[MaxCompilerText + 1] = {};
  gl.GetShaderInfoLog(shader, sizeof text, nullptr, text);
  log = QString::fromUtf8(text).left(MaxCompilerText);
  return false;
}

// The shaders stay attached, so one that the caller deletes afterwards lives until the program
// goes.
GLuint LinkGlProgram(const TGlFunctions& gl, GLuint vertex, GLuint fragment, QString& log) {
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertex);
  gl.AttachShader(program, fragment);
  gl.LinkProgram(program);
  GLint linked = GL_FALSE;
  gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) return program;
  char text[MaxCompilerText + 1] = {};
  gl.GetProgramInfoLog(program, sizeof text, nullptr, text);
  gl.DeleteProgram(program);
  log = QString::fromUtf8(text).left(MaxCompilerText);
  return 0;
}
