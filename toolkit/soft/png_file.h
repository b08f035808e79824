#pragma once
// PNG reading and writing of pixel buffers (screenshots and reference images).

#include <filesystem>

#include "platform/error.h"
#include "toolkit/soft/soft_renderer.h"

namespace kova::ui {

Result<void> write_png(const std::filesystem::path& path, const PixelBuffer& buffer);
Result<PixelBuffer> read_png(const std::filesystem::path& path);

// Pixels whose straight RGBA differ by more than `tolerance` in any channel.
size_t count_differing_pixels(const PixelBuffer& a, const PixelBuffer& b, int tolerance);

}  // namespace kova::ui
