#pragma once
// A window's GPU drawing: its GL context and renderer. Frames are drawn into
// the renderer's target and copied to the window; a frame equal to the last
// one shown draws and shows nothing.

#include <memory>
#include <span>
#include <vector>

#include "toolkit/gpu/gl_context.h"
#include "toolkit/gpu/gpu_renderer.h"
#include "toolkit/soft/surface.h"

namespace kova::ui {

class GpuWindow {
 public:
  // The context and shaders for a window opened with GL drawing; an error when
  // either does not come up (the start-up then turns to software drawing).
  static Result<std::unique_ptr<GpuWindow>> open(WindowId window, const GlContextFactory& make_context = {});
  ~GpuWindow();
  GpuWindow(const GpuWindow&) = delete;
  GpuWindow& operator=(const GpuWindow&) = delete;

  // Draws and shows the frame when it differs from the last one shown (layers,
  // size, scale, background or theme); answers whether it did.
  bool present(const Viewport& viewport, Color background, std::span<const Layer> layers);
  // The next present draws whatever it gets (after the window was exposed).
  void invalidate() { shown_ = false; }
  // The pixels of the last frame shown, laid out as the software buffer.
  PixelBuffer capture();

  GlContext& context() { return *context_; }
  GpuRenderer& renderer() { return *renderer_; }

 private:
  GpuWindow(std::unique_ptr<GlContext> context, std::unique_ptr<GpuRenderer> renderer);
  std::unique_ptr<GlContext> context_;
  std::unique_ptr<GpuRenderer> renderer_;
  std::vector<Layer> last_;
  Viewport last_viewport_;
  Color last_background_;
  uint32_t last_generation_ = 0;
  bool shown_ = false;
};

}  // namespace kova::ui
