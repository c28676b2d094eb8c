// The worker's OpenGL context: a texture it makes on its own thread is, for
// the window's context, the texture the window's thread would have made of
// the same levels; without a window's context the worker gets none.
#include "platform/worker_gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

// Width x height RGBA levels down to 1 x 1 (or just level 0), of varied bytes.
std::vector<std::vector<uint8_t>> Levels(int width, int height, bool all, int seed) {
  std::vector<std::vector<uint8_t>> levels;
  for (int w = width, h = height;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37 + seed * 101 + w) % 251);
    levels.push_back(std::move(px));
    if (!all || (w == 1 && h == 1)) return levels;
  }
}

// What the window's context sees of a texture: per level its size, internal
// format and pixels; and its filters.
struct Seen {
  std::vector<std::vector<GLint>> sizes;
  std::vector<std::vector<uint8_t>> pixels;
  GLint minFilter = 0, magFilter = 0;
  bool operator==(const Seen&) const = default;
};
Seen Look(GLuint name) {
  Seen s;
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &s.minFilter);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &s.magFilter);
  for (GLint level = 0;; ++level) {
    GLint w = 0, h = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
    if (w == 0 || h == 0) break;
    s.sizes.push_back({w, h, format});
    std::vector<uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    s.pixels.push_back(std::move(px));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return s;
}

struct Case {
  const char* name;
  int width, height;
  bool allLevels;
  GLint internalFormat;
};
constexpr Case kCases[] = {
    {"one level", 64, 32, false, GL_RGBA},
    {"every level", 16, 4, true, 4},
    {"one pixel wide", 1, 8, true, 4},
    {"large", 1024, 1024, false, GL_RGBA},
};

TEST(WorkerGlContext, TexturesMadeOnTheWorkerAreThoseMadeOnTheWindowsThread) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs a display (scripts/test.sh)";
  testsupport::EnsureTestWindow();
  int seed = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto levels = Levels(c.width, c.height, c.allLevels, ++seed);
    GLuint here = 0;
    glGenTextures(1, &here);
    glBindTexture(GL_TEXTURE_2D, here);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::size_t level = 0; level < levels.size(); ++level)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), c.internalFormat, std::max(1, c.width >> level),
                   std::max(1, c.height >> level), 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[level].data());
    glBindTexture(GL_TEXTURE_2D, 0);

    WorkerGlContext context;
    bool current = false;
    uint32_t made = 0;
    std::thread worker([&] {
      current = context.MakeCurrent();
      made = context.MakeTexture(c.internalFormat, c.width, c.height, levels);
      context.Release();
    });
    worker.join();
    ASSERT_TRUE(current);
    ASSERT_NE(made, 0u);
    EXPECT_TRUE(glIsTexture(made));
    const Seen want = Look(here);
    ASSERT_EQ(want.sizes.size(), levels.size());
    EXPECT_TRUE(Look(made) == want);
    const GLuint names[] = {here, made};
    glDeleteTextures(2, names);
  }
}

// A worker started where no context is current (a program without its
// window) gets none and makes nothing.
TEST(WorkerGlContext, NoneWithoutAWindowsContext) {
  bool current = true;
  uint32_t made = 1;
  std::thread([&] {
    WorkerGlContext context;
    std::thread worker([&] {
      current = context.MakeCurrent();
      made = context.MakeTexture(GL_RGBA, 4, 4, Levels(4, 4, false, 1));
      context.Release();
    });
    worker.join();
  }).join();
  EXPECT_FALSE(current);
  EXPECT_EQ(made, 0u);
}

}  // namespace
