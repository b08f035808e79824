#pragma once
// The GPU back-end: draws a frame's recorded layers with OpenGL 3.3 core, the
// same picture as the software renderer. Quads (rounded corners, borders,
// shadows, gradients) are instances of one shader; canvas primitives are
// rasterised with the software path code into textures kept while they are
// drawn unchanged; glyphs come from an atlas of the font system's glyphs.
// Layers are drawn in order under their clips; colours pass the theme's
// substitution. Needs its context current on the calling thread.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/error.h"
#include "toolkit/graphics/layer.h"
#include "toolkit/soft/soft_renderer.h"

namespace kova::ui {

class GlContext;

// What the last frame cost (tests and benchmarks read it).
struct GpuStats {
  uint64_t quads = 0, quad_draws = 0;
  uint64_t glyphs = 0, glyphs_uploaded = 0, text_items = 0;
  uint64_t atlas_restarts = 0;  // the glyph atlas filled up and was emptied
  uint64_t canvas_items = 0, canvas_rasterised = 0;
  uint64_t draw_calls = 0;
};

class GpuRenderer {
 public:
  // Compiles the shaders and makes the buffers in `context` (made current). An
  // error when GL 3.3 is missing or a shader does not build;
  // KOVA_TERMINAL_GPU_FAILURE=shader makes the shader fail on purpose.
  static Result<std::unique_ptr<GpuRenderer>> create(GlContext& context);
  ~GpuRenderer();
  GpuRenderer(const GpuRenderer&) = delete;
  GpuRenderer& operator=(const GpuRenderer&) = delete;

  // Draws the whole frame into the renderer's offscreen target of `width` x
  // `height` pixels (made or resized as needed); `scale` is physical pixels per
  // logical pixel. The background replaces what was there.
  void draw_frame(int width, int height, float scale, Color background, std::span<const Layer> layers);
  // Copies the target to the context's window framebuffer (bottom-left aligned).
  void blit_to_window();
  // The target's pixels as the software renderer lays them out (premultiplied,
  // bytes blue, green, red, alpha). Waits for the GPU.
  PixelBuffer read_pixels();
  // Waits until the GPU has finished the frame (benchmarks).
  void finish();

  // Its context was lost: the GL objects went with it, and the destructor
  // must not name them in whatever context is current.
  void abandon();

  const GpuStats& stats() const { return stats_; }
  size_t glyph_atlas_entries() const;
  size_t canvas_cache_size() const;

  struct Impl;

 private:
  explicit GpuRenderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  GpuStats stats_;
};

}  // namespace kova::ui
