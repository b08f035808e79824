#pragma once
// An OpenGL 3.3 core context made through the window layer, over an open window
// or over a hidden one for offscreen drawing. No GL or SDL header is needed to
// hold one. Main thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/error.h"
#include "toolkit/graphics/geometry.h"

namespace kova::ui {

using WindowId = uint32_t;  // as in toolkit/window/window_system.h

class GlContext {
 public:
  // Makes a context for a window opened with GL drawing; an error when the
  // driver refuses a 3.3 core context. KOVA_TERMINAL_GPU_FAILURE=context makes
  // it fail on purpose (to try the fall-back to software drawing).
  static Result<std::unique_ptr<GlContext>> for_window(WindowId window);
  // A context on a small hidden window of its own: draws only offscreen.
  static Result<std::unique_ptr<GlContext>> offscreen();
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // False when the window is gone: GL calls would then reach another context.
  bool make_current();
  // Shows the back buffer (window contexts).
  void swap();
  // The window's drawable size in pixels (offscreen: the hidden window's).
  Size drawable_size() const;
  // The driver's renderer name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  std::string renderer_name() const;

  struct Impl;
  explicit GlContext(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

// Makes a context for a window; tests hand in one that fails.
using GlContextFactory = std::function<Result<std::unique_ptr<GlContext>>(WindowId)>;

}  // namespace kova::ui
