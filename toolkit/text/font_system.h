#pragma once
// The process-wide font system: the embedded faces, their shaping and
// rasterising state, one read-write lock and a version that rises whenever the
// fonts or their aliases change.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "toolkit/text/font.h"

namespace kova::ui {

// A rasterised glyph: coverage (one byte a pixel) or colour (straight RGBA).
struct GlyphImage {
  enum class Format : uint8_t { Coverage, Color };
  Format format = Format::Coverage;
  int width = 0, height = 0;
  int left = 0, top = 0;  // offset of the image from the glyph origin (top is up)
  std::vector<uint8_t> pixels;
};

struct FaceInfo {
  std::string family;
  int weight = 400;
  bool italic = false;
};

class FontSystem {
 public:
  // Created on first use with every embedded font loaded; never dropped.
  static FontSystem& instance();

  // Shaping, resizing and drawing hold it for writing; comparisons for reading.
  std::shared_mutex& lock() { return lock_; }
  uint32_t version() const;
  // Callers hold the write lock.
  void raise_version();

  // Adds a font file to the database; raises the version. Takes the write lock.
  Result<size_t> load_font(std::span<const unsigned char> bytes, std::string_view file_name);

  size_t face_count() const;
  const FaceInfo& face_info(size_t face) const;
  // The face drawn for a font after aliases and stand-ins (caller holds the lock).
  size_t resolve_face(const Font& font) const;

  struct Impl;
  Impl& impl() { return *impl_; }

  // Rasterises a glyph at a pixel size with a sub-pixel x shift in [0, 1); caller holds the write
  // lock.
  std::optional<GlyphImage> rasterize(size_t face, uint32_t glyph, float pixel_size,
                                      float subpixel_x);

 private:
  FontSystem();
  ~FontSystem() = delete;
  std::shared_mutex lock_;
  std::unique_ptr<Impl> impl_;
};

// Raises the version under the write lock (the theme calls it on every install).
void font_system_raise_version();

}  // namespace kova::ui
