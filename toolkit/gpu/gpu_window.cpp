#include "toolkit/gpu/gpu_window.h"

#include "toolkit/theme/theme.h"

namespace kova::ui {

Result<std::unique_ptr<GpuWindow>> GpuWindow::open(WindowId window, const GlContextFactory& make_context) {
  auto context = make_context ? make_context(window) : GlContext::for_window(window);
  if (!context) return tl::unexpected(context.error());
  auto renderer = GpuRenderer::create(**context);
  if (!renderer) return tl::unexpected(renderer.error());
  return std::unique_ptr<GpuWindow>(new GpuWindow(std::move(*context), std::move(*renderer)));
}

GpuWindow::GpuWindow(std::unique_ptr<GlContext> context, std::unique_ptr<GpuRenderer> renderer)
    : context_(std::move(context)), renderer_(std::move(renderer)) {}

// The renderer's GL objects go while its context is still alive.
GpuWindow::~GpuWindow() {
  if (!context_->make_current()) renderer_->abandon();
  renderer_.reset();
}

bool GpuWindow::present(const Viewport& viewport, Color background, std::span<const Layer> layers) {
  const int width = int(viewport.physical.width), height = int(viewport.physical.height);
  if (width < 1 || height < 1) return false;
  if (shown_ && viewport.physical == last_viewport_.physical && viewport.scale == last_viewport_.scale &&
      background == last_background_ &&
      last_generation_ == look_generation() && frame_damage(last_, layers).empty())
    return false;
  if (!context_->make_current()) return false;
  renderer_->draw_frame(width, height, viewport.scale, background, layers);
  renderer_->blit_to_window();
  context_->swap();
  last_.assign(layers.begin(), layers.end());
  last_viewport_ = viewport;
  last_background_ = background;
  last_generation_ = look_generation();
  shown_ = true;
  return true;
}

PixelBuffer GpuWindow::capture() {
  if (!context_->make_current()) return {};
  return renderer_->read_pixels();
}

}  // namespace kova::ui
