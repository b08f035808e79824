#include "toolkit/text/font_system.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "toolkit/fonts/embedded.h"
#include "toolkit/text/font_system_impl.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {

namespace font_system_detail {

struct FamilyByFile {
  const char* prefix;
  const char* family;
};
// Longer prefixes first, so "IBMPlexSansArabic" wins over "IBMPlexSans".
constexpr FamilyByFile kFamilies[] = {
    {"IBMPlexSansArabic", "IBM Plex Sans Arabic"},
    {"IBMPlexSans", "IBM Plex Sans"},
    {"IBMPlexMono", "IBM Plex Mono"},
    {"NotoKufiArabic", "Noto Kufi Arabic"},
    {"NotoSansArabic", "Noto Sans Arabic"},
    {"JetBrainsMono", "JetBrains Mono"},
    {"SpaceGrotesk", "Space Grotesk"},
    {"Inter", "Inter"},
    {"Sora", "Sora"},
    {"lucide", "lucide"},
};

struct WeightBySuffix {
  const char* suffix;
  int weight;
};
constexpr WeightBySuffix kWeights[] = {
    {"ExtraLight", 200}, {"SemiBold", 600}, {"ExtraBold", 800}, {"Thin", 100},  {"Light", 300},
    {"Regular", 400},    {"Medium", 500},   {"Bold", 700},      {"Black", 900},
};

// The product's own faces are not shipped: these stand in for them.
struct StandIn {
  const char* name;
  const char* family;
};
constexpr StandIn kStandIns[] = {
    {"Kova Display", "Space Grotesk"},
    {"Kova Display Arabic", "Noto Kufi Arabic"},
    {"Kova Figures", "JetBrains Mono"},
};

// Tried in order when the asked face lacks a character.
constexpr const char* kFallbackFamilies[] = {"Inter",
                                             "Noto Sans Arabic",
                                             "IBM Plex Sans Arabic",
                                             "Noto Kufi Arabic",
                                             "IBM Plex Sans",
                                             "JetBrains Mono",
                                             "IBM Plex Mono",
                                             "Sora",
                                             "Space Grotesk",
                                             "lucide"};

bool iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

FaceInfo info_from_file(std::string_view file, FT_Face ft) {
  FaceInfo info;
  std::string_view stem = file.substr(0, file.find('.'));
  for (const auto& f : kFamilies)
    if (stem.starts_with(f.prefix)) {
      info.family = f.family;
      break;
    }
  if (info.family.empty() && ft->family_name) info.family = ft->family_name;
  info.weight = (ft->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  const auto dash = stem.rfind('-');
  if (dash != std::string_view::npos) {
    std::string_view style = stem.substr(dash + 1);
    for (const auto& w : kWeights)
      if (style.starts_with(w.suffix)) {
        info.weight = w.weight;
        break;
      }
    info.italic = style.find("Italic") != std::string_view::npos;
  }
  return info;
}

}  // namespace font_system_detail

FontSystem::Impl::~Impl() = default;

FontSystem& FontSystem::instance() {
  static FontSystem* system = new FontSystem();  // lives for the process
  return *system;
}

FontSystem::FontSystem() : impl_(std::make_unique<Impl>()) {
  FT_Init_FreeType(&impl_->ft);
  for (const auto& f : fonts::embedded_files()) (void)load_font(f.bytes, f.name);
}

uint32_t FontSystem::version() const { return impl_->version.load(); }
void FontSystem::raise_version() { impl_->version.fetch_add(1); }

Result<size_t> FontSystem::load_font(std::span<const unsigned char> bytes,
                                     std::string_view file_name) {
  std::unique_lock lk(lock_);
  auto face = std::make_unique<Impl::Face>();
  face->owned.assign(bytes.begin(), bytes.end());
  if (FT_New_Memory_Face(impl_->ft, face->owned.data(), FT_Long(face->owned.size()), 0,
                         &face->ft) != 0)
    return fail("the font file could not be read", ErrorKind::parse);
  // HarfBuzz keeps its own face: the rasteriser resizes the FreeType one.
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(face->owned.data()),
                     unsigned(face->owned.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  face->hb_face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  face->hb_font = hb_font_create(face->hb_face);
  face->upem = hb_face_get_upem(face->hb_face);
  hb_font_set_scale(face->hb_font, int(face->upem), int(face->upem));
  hb_font_extents_t ext{};
  hb_font_get_h_extents(face->hb_font, &ext);
  face->ascent_em = float(ext.ascender) / float(face->upem);
  face->descent_em = float(-ext.descender) / float(face->upem);
  face->info = font_system_detail::info_from_file(file_name, face->ft);
  impl_->faces.push_back(std::move(face));
  impl_->face_cache.clear();
  impl_->version.fetch_add(1);
  return impl_->faces.size() - 1;
}

size_t FontSystem::face_count() const { return impl_->faces.size(); }
const FaceInfo& FontSystem::face_info(size_t face) const { return impl_->faces[face]->info; }

std::optional<size_t> FontSystem::Impl::best_face(std::string_view family, int weight,
                                                  bool italic) const {
  std::optional<size_t> best;
  int best_score = 1 << 30;
  for (size_t i = 0; i < faces.size(); ++i) {
    const FaceInfo& f = faces[i]->info;
    if (!font_system_detail::iequal(f.family, family)) continue;
    // Nearest weight; on a tie the heavier, as fonts usually fall back upward.
    int score = std::abs(f.weight - weight) * 2 + (f.weight < weight ? 1 : 0) +
                (f.italic != italic ? 10000 : 0);
    if (score < best_score) best_score = score, best = i;
  }
  return best;
}

size_t FontSystem::resolve_face(const Font& requested) const {
  const Font font = alias_font(requested);
  std::string key = font.name + '\x1f' + char('0' + int(font.generic)) +
                    char('0' + int(font.weight)) + char('0' + int(font.style));
  if (auto it = impl_->face_cache.find(key); it != impl_->face_cache.end()) return it->second;
  std::string family;
  switch (font.generic) {
    case GenericFamily::Monospace:
      family = "JetBrains Mono";
      break;
    case GenericFamily::Serif:
      family = "IBM Plex Sans";
      break;
    case GenericFamily::Name:
      family = font.name;
      break;
    default:
      family = "Inter";
      break;
  }
  for (const auto& s : font_system_detail::kStandIns)
    if (family == s.name) family = s.family;
  const int weight = css_weight(font.weight);
  const bool italic = font.style != FontStyle::Normal;
  auto face = impl_->best_face(family, weight, italic);
  if (!face) face = impl_->best_face("Inter", weight, italic);
  const size_t out = face.value_or(0);
  impl_->face_cache.emplace(std::move(key), out);
  return out;
}

bool FontSystem::Impl::covers(size_t face, uint32_t cp) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(faces[face]->hb_font, cp, &g) && g != 0;
}

size_t FontSystem::Impl::fallback_for(size_t primary, uint32_t cp) const {
  const int weight = faces[primary]->info.weight;
  for (const char* family : font_system_detail::kFallbackFamilies)
    if (auto f = best_face(family, weight, false); f && covers(*f, cp)) return *f;
  return primary;
}

std::optional<GlyphImage> FontSystem::rasterize(size_t face_index, uint32_t glyph, float pixel_size,
                                                float subpixel_x) {
  if (face_index >= impl_->faces.size() || !(pixel_size > 0)) return std::nullopt;
  FT_Face ft = impl_->faces[face_index]->ft;
  if (FT_Set_Char_Size(ft, 0, FT_F26Dot6(std::lround(pixel_size * 64)), 72, 72) != 0)
    return std::nullopt;
  FT_Vector delta{FT_Pos(std::lround(subpixel_x * 64)), 0};
  FT_Set_Transform(ft, nullptr, &delta);
  const FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT | FT_LOAD_COLOR;
  if (FT_Load_Glyph(ft, glyph, flags) != 0) return std::nullopt;
  if (FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_LIGHT) != 0) return std::nullopt;
  const FT_Bitmap& bm = ft->glyph->bitmap;
  if (bm.width == 0 || bm.rows == 0) return std::nullopt;
  GlyphImage img;
  img.width = int(bm.width);
  img.height = int(bm.rows);
  img.left = ft->glyph->bitmap_left;
  img.top = ft->glyph->bitmap_top;
  const int pitch = std::abs(bm.pitch);
  switch (bm.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
      img.pixels.resize(size_t(img.width) * size_t(img.height));
      for (int y = 0; y < img.height; ++y)
        std::memcpy(&img.pixels[size_t(y) * size_t(img.width)], bm.buffer + y * pitch,
                    size_t(img.width));
      break;
    case FT_PIXEL_MODE_MONO:
      img.pixels.resize(size_t(img.width) * size_t(img.height));
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
          img.pixels[size_t(y) * size_t(img.width) + size_t(x)] =
              (bm.buffer[y * pitch + x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      break;
    case FT_PIXEL_MODE_BGRA:
      // FreeType's colour bitmaps are premultiplied BGRA: hand them on as straight RGBA.
      img.format = GlyphImage::Format::Color;
      img.pixels.resize(size_t(img.width) * size_t(img.height) * 4);
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          const uint8_t* s = bm.buffer + y * pitch + x * 4;
          uint8_t* d = &img.pixels[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
          const uint8_t a = s[3];
          auto un = [a](uint8_t c) {
            return a == 0 ? uint8_t(0) : uint8_t(std::min(255, c * 255 / a));
          };
          d[0] = un(s[2]), d[1] = un(s[1]), d[2] = un(s[0]), d[3] = a;
        }
      break;
    default:
      return std::nullopt;
  }
  return img;
}

void font_system_raise_version() {
  auto& fs = FontSystem::instance();
  std::unique_lock lk(fs.lock());
  fs.raise_version();
}

}  // namespace kova::ui
