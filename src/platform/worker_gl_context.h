// A second OpenGL context for a worker thread, sharing its textures with the
// window's context, so that large pictures become textures without the
// window's thread: the software renderer spends tens of milliseconds
// clearing the storage of each new full-screen texture.
//
// Made on the window's thread (it notes the context current there), used and
// ended on one worker thread. Without a window's context, or where the window
// system cannot make the second one, the worker gets none and the pictures
// are made where they are taken.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

class WorkerGlContext {
 public:
  WorkerGlContext();
  ~WorkerGlContext();
  WorkerGlContext(const WorkerGlContext&) = delete;
  WorkerGlContext& operator=(const WorkerGlContext&) = delete;

  // On the worker: makes the sharing context current on this thread; false
  // when there is none.
  bool MakeCurrent();
  // On the worker with the context current: a texture of the given levels
  // (level 0 of width x height RGBA, each further level half the one above)
  // with that internal format,
  // finished, so that the window's thread may bind it at once; 0 on failure.
  // Its parameters stay at their defaults and nothing stays bound.
  uint32_t MakeTexture(int32_t internalFormat, int32_t width, int32_t height,
                       std::span<const std::vector<uint8_t>> levels);
  // On the worker: releases and ends the context (also when it never became current).
  void Release();

 private:
  struct Parts;
  Parts* parts_;
};
