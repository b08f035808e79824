#include "toolkit/soft/png_file.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kova::ui {

namespace png_file_detail {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace png_file_detail

Result<void> write_png(const std::filesystem::path& path, const PixelBuffer& buffer) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(buffer.width);
  img.height = png_uint_32(buffer.height);
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(size_t(buffer.width) * size_t(buffer.height) * 4);
  for (int y = 0; y < buffer.height; ++y)
    for (int x = 0; x < buffer.width; ++x) {
      const auto p = buffer.rgba_at(x, y);
      std::copy(p.begin(), p.end(), &rgba[(size_t(y) * size_t(buffer.width) + size_t(x)) * 4]);
    }
  if (!png_image_write_to_file(&img, path.c_str(), 0, rgba.data(), 0, nullptr))
    return fail(std::string("the image could not be written: ") + img.message, ErrorKind::io);
  return {};
}

Result<PixelBuffer> read_png(const std::filesystem::path& path) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str()))
    return fail(std::string("the image could not be read: ") + img.message, ErrorKind::io);
  img.format = PNG_FORMAT_BGRA;  // premultiplication follows below
  std::vector<uint8_t> bgra(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, bgra.data(), 0, nullptr)) {
    png_image_free(&img);
    return fail(std::string("the image is damaged: ") + img.message, ErrorKind::parse);
  }
  PixelBuffer out;
  out.resize(int(img.width), int(img.height));
  for (size_t i = 0; i < out.pixels.size(); ++i) {
    const uint8_t* p = &bgra[i * 4];
    const uint32_t a = p[3];
    auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
    out.pixels[i] = a << 24 | pm(p[2]) << 16 | pm(p[1]) << 8 | pm(p[0]);
  }
  return out;
}

size_t count_differing_pixels(const PixelBuffer& a, const PixelBuffer& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return size_t(-1);
  size_t n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const auto p = a.rgba_at(x, y), q = b.rgba_at(x, y);
      for (int k = 0; k < 4; ++k)
        if (std::abs(int(p[size_t(k)]) - int(q[size_t(k)])) > tolerance) {
          ++n;
          break;
        }
    }
  return n;
}

}  // namespace kova::ui
