#pragma once
// For the drawing tests: a sequence of frames drawn with damage must equal,
// frame by frame, the same frames drawn whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/graphics/renderer.h"
#include "toolkit/soft/png_file.h"
#include "toolkit/soft/surface.h"

namespace kova::ui::testing {

// Records a frame; what it returns keeps the frame's paragraphs alive (the
// layers hold them weakly) until the frame is drawn.
using Frame = std::function<std::shared_ptr<void>(Renderer&)>;

// Draws the frames in turn into one surface, which redraws only where a frame
// differs from the one before, and each frame again into a fresh surface,
// which draws it whole: a redraw limited to the damage must never leave a
// pixel that a whole redraw of the same state would not draw.
inline void expect_damage_matches_whole_redraw(const std::vector<Frame>& frames, Size logical, float scale) {
  const Viewport viewport{{logical.width * scale, logical.height * scale}, scale};
  const Color background = Color::hex(0x131722);
  SoftRenderer soft;
  SoftSurface surface(int(viewport.physical.width), int(viewport.physical.height));
  for (size_t k = 0; k < frames.size(); ++k) {
    SCOPED_TRACE("frame " + std::to_string(k) + " at scale " + std::to_string(scale));
    Renderer r;
    const std::shared_ptr<void> alive = frames[k](r);
    surface.present(soft, viewport, background, r.layers().active_layers());
    SoftRenderer fresh_soft;
    SoftSurface fresh(int(viewport.physical.width), int(viewport.physical.height));
    fresh.present(fresh_soft, viewport, background, r.layers().active_layers());
    // Cairo may round an antialiased edge one level differently where a clip
    // begins; a pixel left stale is many levels off.
    const size_t differing = count_differing_pixels(surface.buffer(), fresh.buffer(), 1);
    if (differing > 0)
      (void)write_png(std::filesystem::temp_directory_path() / ("damage-frame-" + std::to_string(k) + ".png"),
                      surface.buffer());
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace kova::ui::testing
