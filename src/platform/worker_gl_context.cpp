/*
 * Builds a texture-sharing OpenGL context in two stages. The constructor, run where the window's
 * context is current, only records handles, a configuration and entry points; MakeCurrent creates
 * the context and its 1 x 1 pbuffer on the calling thread. MakeTexture then uploads through the
 * recorded pointers, and Release undoes MakeCurrent. Whatever was not obtained stays null in
 * Parts, and MakeCurrent checks for it.
 */
#include "platform/worker_gl_context.h"

#include <GL/gl.h>
#include <GL/glx.h>

#include <algorithm>

namespace {
// The program's own drawing calls are routed through its frame recorder,
// which belongs to the window's thread; the worker calls OpenGL directly.
template <typename F>
F GlEntry(const char* name) {
  return reinterpret_cast<F>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

int ConfigAttribute(Display* display, GLXFBConfig config, int attribute) {
  int value = 0;
  glXGetFBConfigAttrib(display, config, attribute, &value);
  return value;
}

// The window context's own configuration where it can back a small
// off-screen drawable, else the first RGBA one that can; null when none can.
GLXFBConfig PbufferConfig(Display* display, GLXContext context) {
  int id = 0, screen = 0;
  if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &id) != Success ||
      glXQueryContext(display, context, GLX_SCREEN, &screen) != Success)
    return nullptr;
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
  if (configs == nullptr) return nullptr;
  const auto usable = [&](GLXFBConfig c) {
    return (ConfigAttribute(display, c, GLX_DRAWABLE_TYPE) & GLX_PBUFFER_BIT) != 0 &&
           (ConfigAttribute(display, c, GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0;
  };
  GLXFBConfig chosen = nullptr;
  for (int i = 0; i < count && chosen == nullptr; ++i)
    if (ConfigAttribute(display, configs[i], GLX_FBCONFIG_ID) == id && usable(configs[i])) chosen = configs[i];
  for (int i = 0; i < count && chosen == nullptr; ++i)
    if (usable(configs[i])) chosen = configs[i];
  // Frees only the array; the chosen configuration is a handle that stays valid.
  XFree(configs);
  return chosen;
}
}  // namespace

struct WorkerGlContext::Parts {
  Display* display = nullptr;
  GLXContext window = nullptr;
  GLXFBConfig config = nullptr;
  GLXContext context = nullptr;
  GLXPbuffer drawable = 0;
  bool current = false;

  void (*genTextures)(GLsizei, GLuint*) = nullptr;
  void (*bindTexture)(GLenum, GLuint) = nullptr;
  void (*pixelStorei)(GLenum, GLint) = nullptr;
  void (*texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
  void (*finish)() = nullptr;
};

WorkerGlContext::WorkerGlContext() : parts_(new Parts) {
  Parts& p = *parts_;
  p.display = glXGetCurrentDisplay();
  p.window = glXGetCurrentContext();
  // A context drawn by the display's server (a remote display) is left
  // alone: sharing with it goes through the server and may fail there.
  if (p.display == nullptr || p.window == nullptr || !glXIsDirect(p.display, p.window)) return;
  p.config = PbufferConfig(p.display, p.window);
  p.genTextures = GlEntry<decltype(p.genTextures)>("glGenTextures");
  p.bindTexture = GlEntry<decltype(p.bindTexture)>("glBindTexture");
  p.pixelStorei = GlEntry<decltype(p.pixelStorei)>("glPixelStorei");
  p.texImage2D = GlEntry<decltype(p.texImage2D)>("glTexImage2D");
  p.finish = GlEntry<decltype(p.finish)>("glFinish");
}

WorkerGlContext::~WorkerGlContext() {
  Release();
  delete parts_;
}

bool WorkerGlContext::MakeCurrent() {
  Parts& p = *parts_;
  if (p.current) return true;
  // An early return in the constructor leaves config null, so this test also keeps a missing
  // display or window context from reaching the GLX calls below.
  if (p.config == nullptr || p.genTextures == nullptr || p.bindTexture == nullptr || p.pixelStorei == nullptr ||
      p.texImage2D == nullptr || p.finish == nullptr)
    return false;
  // Passing the window's context as the share list is what makes texture names valid in both
  // contexts.
  p.context = glXCreateNewContext(p.display, p.config, GLX_RGBA_TYPE, p.window, True);
  if (p.context == nullptr) return false;
  const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
  p.drawable = glXCreatePbuffer(p.display, p.config, size);
  if (p.drawable == 0 || !glXMakeContextCurrent(p.display, p.drawable, p.drawable, p.context)) {
    // Current is still false here, so Release skips the unbinding and destroys just what was
    // created; a later call can try again.
    Release();
    return false;
  }
  p.current = true;
  // Unpack state belongs to the context, so setting it once serves each later upload.
  p.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return true;
}

uint32_t WorkerGlContext::MakeTexture(int32_t internalFormat, int32_t width, int32_t height,
                                      std::span<const std::vector<uint8_t>> levels) {
  Parts& p = *parts_;
  if (!p.current || levels.empty()) return 0;
  GLuint name = 0;
  p.genTextures(1, &name);
  p.bindTexture(GL_TEXTURE_2D, name);
  int32_t w = width, h = height;
  for (std::size_t level = 0; level < levels.size(); ++level) {
    // Reads w * h * 4 bytes from the level, so its vector must hold at least that many.
    p.texImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internalFormat, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 levels[level].data());
    // Halves round down but stop at 1: 5 x 2 gives 2 x 1, then 1 x 1.
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  p.bindTexture(GL_TEXTURE_2D, 0);
  // The window's thread binds it next: every command on it must be done.
  p.finish();
  // The name belongs to the shared set, so it outlives this context while the window's remains;
  // deleting it is left to the caller.
  return name;
}

void WorkerGlContext::Release() {
  Parts& p = *parts_;
  // Unbound first, because GLX puts off destroying a context that is still current. Clearing each
  // handle makes a second call, such as the destructor's, do nothing.
  if (p.current) glXMakeContextCurrent(p.display, None, None, nullptr);
  p.current = false;
  if (p.drawable != 0) glXDestroyPbuffer(p.display, p.drawable);
  p.drawable = 0;
  if (p.context != nullptr) glXDestroyContext(p.display, p.context);
  p.context = nullptr;
}
