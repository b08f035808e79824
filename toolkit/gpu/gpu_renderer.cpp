// The GPU back-end over OpenGL 3.3 core, functions through libepoxy. Every
// decision about geometry (corner radii, border insets, shadow areas, gradient
// lines, glyph placement) is taken on the processor exactly as the software
// renderer takes it, so the two back-ends put the same pixels on screen; the
// shaders only evaluate coverage per pixel. Blending works on premultiplied
// colours in the same colour space as the software renderer.

#include "toolkit/gpu/gpu_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string_view>
#include <unordered_map>

#include "toolkit/gpu/gl_context.h"
#include "toolkit/gpu/gpu_internal.h"
#include "toolkit/gpu/gpu_shaders.h"
#include "toolkit/text/font_system.h"
#include "toolkit/text/paragraph.h"
#include "toolkit/text/text_cache.h"
#include "toolkit/text/text_item_draw.h"
#include "toolkit/theme/theme.h"

namespace kova::ui {

namespace gpu_renderer_detail {

struct QuadInstance {
  float bounds[4];
  float radii[4];
  float inner[4];
  float inner_radii[4];
  float outer_radii[4];
  float fill[4];
  float border[4];
  float shadow_color[4];
  float shadow_rect[4];
  float shadow_shape[4];
  float shadow_radii[4];
  float shadow_blur;
  float pad[3];
};

// Four corners a glyph, drawn as two triangles of one indexed list.
struct GlyphVertex {
  float position[2];  // whole pixels
  float atlas[4];     // atlas position minus screen position, colour glyph flag
  float color[4];     // straight colour; alpha is the opacity
};

struct AtlasKey {
  uint16_t face = 0;
  uint8_t subpixel = 0;
  uint32_t glyph = 0;
  uint32_t size_bits = 0;
  bool operator==(const AtlasKey&) const = default;
};
struct AtlasKeyHash {
  size_t operator()(const AtlasKey& k) const {
    uint64_t h = k.face;
    h = h * 1000003u ^ k.subpixel;
    h = h * 1000003u ^ k.glyph;
    h = h * 1000003u ^ k.size_bits;
    return size_t(h ^ (h >> 29));
  }
};
struct AtlasEntry {
  bool present = false;  // false: the glyph has no image
  int x = 0, y = 0, width = 0, height = 0;
  int left = 0, top = 0;
  bool color = false;
};

inline constexpr int kAtlasSize = 2048;

void set_color(float out[4], Color c) { out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a; }
void set_rect(float out[4], const Rectangle& r) { out[0] = r.x, out[1] = r.y, out[2] = r.width, out[3] = r.height; }
void set_radii(float out[4], const std::array<float, 4>& r, float s) {
  for (int i = 0; i < 4; ++i) out[i] = r[size_t(i)] * s;
}

Error gpu_error(const std::string& why) {
  return Error{ErrorKind::generic, "The graphics card drawing could not start: " + why,
               "تعذّر بدء الرسم عبر بطاقة الرسوميات: " + why};
}

Result<GLuint> compile(GLenum kind, const char* source) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  char log[1024] = {};
  glGetShaderInfoLog(s, sizeof log, nullptr, log);
  glDeleteShader(s);
  return tl::unexpected(gpu_error(std::string("a shader did not build: ") + log));
}

Result<GLuint> link(const char* vertex, const char* fragment) {
  auto vs = compile(GL_VERTEX_SHADER, vertex);
  if (!vs) return tl::unexpected(vs.error());
  auto fs = compile(GL_FRAGMENT_SHADER, fragment);
  if (!fs) {
    glDeleteShader(*vs);
    return tl::unexpected(fs.error());
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, *vs);
  glAttachShader(p, *fs);
  glLinkProgram(p);
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  char log[1024] = {};
  glGetProgramInfoLog(p, sizeof log, nullptr, log);
  glDeleteProgram(p);
  return tl::unexpected(gpu_error(std::string("a shader program did not link: ") + log));
}

uint32_t unit8(float v) { return uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

}  // namespace gpu_renderer_detail

struct GpuRenderer::Impl {
  using QuadInstance = gpu_renderer_detail::QuadInstance;
  using GlyphVertex = gpu_renderer_detail::GlyphVertex;

  GLuint quad_program = 0, glyph_program = 0, image_program = 0;
  GLuint corner_buffer = 0, quad_buffer = 0, glyph_buffer = 0, glyph_indices = 0;
  size_t glyph_index_capacity = 0;  // glyphs
  GLuint quad_vao = 0, glyph_vao = 0, image_vao = 0;
  GLuint target = 0, target_texture = 0;
  int width = 0, height = 0;
  GLuint atlas = 0;
  struct {
    GLint size, clip, gradient, stop_colors, stop_offsets, stop_count, start, end;
  } quad_u{};
  GLint glyph_size_u = 0, glyph_atlas_u = 0, image_size_u = 0, image_rect_u = 0, image_u = 0;

  // Glyph atlas: shelves filled left to right; emptied whole when full.
  std::unordered_map<gpu_renderer_detail::AtlasKey, gpu_renderer_detail::AtlasEntry, gpu_renderer_detail::AtlasKeyHash>
      glyphs;
  int shelf_x = 0, shelf_y = 0, shelf_height = 0;

  struct CanvasEntry {
    GLuint texture = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::shared_ptr<const std::vector<Primitive>> shared;
    std::vector<Primitive> owned;
    uint64_t frame = 0;
  };
  std::unordered_map<uint64_t, CanvasEntry> canvas;
  TextCache text_cache;
  uint64_t frame = 0;

  std::vector<QuadInstance> quads;
  std::vector<GlyphVertex> pending_glyphs;  // four a glyph
  std::vector<uint32_t> upload;

  bool abandoned = false;

  ~Impl() {
    if (abandoned) return;
    for (auto& [_, e] : canvas) glDeleteTextures(1, &e.texture);
    const GLuint programs[] = {quad_program, glyph_program, image_program};
    for (GLuint p : programs)
      if (p) glDeleteProgram(p);
    const GLuint buffers[] = {corner_buffer, quad_buffer, glyph_buffer, glyph_indices};
    glDeleteBuffers(4, buffers);
    const GLuint arrays[] = {quad_vao, glyph_vao, image_vao};
    glDeleteVertexArrays(3, arrays);
    const GLuint textures[] = {target_texture, atlas};
    glDeleteTextures(2, textures);
    if (target) glDeleteFramebuffers(1, &target);
  }

  void ensure_target(int w, int h);
  void draw_layer(const Layer& layer, float scale, GpuStats& stats);
  void draw_quads(std::span<const QuadEntry> entries, float scale, const Rectangle& clip, GpuStats& stats);
  void draw_canvas(const LayerItem<Primitive>& item, float scale, const Rectangle& clip, GpuStats& stats);
  void draw_text(const TextItem& item, const Transformation& t, const Rectangle& clip, GpuStats& stats);
  void place_glyphs(const ShapedBuffer& buf, Rectangle bounds, Color color, Horizontal h, Vertical v,
                    const Rectangle& clip, const Transformation& t, GpuStats& stats);
  const gpu_renderer_detail::AtlasEntry* glyph(const gpu_renderer_detail::AtlasKey& key, float pixel_size,
                                               GpuStats& stats);
  void flush_glyphs(GpuStats& stats);
  void point_quad_attributes(size_t first);
};

namespace gpu_renderer_detail {

void attribute(GLuint loc, int count, size_t stride, size_t offset) {
  glEnableVertexAttribArray(loc);
  glVertexAttribPointer(loc, count, GL_FLOAT, GL_FALSE, GLsizei(stride), reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(loc, 1);
}

void corner_attribute(GLuint corners) {
  glBindBuffer(GL_ARRAY_BUFFER, corners);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

}  // namespace gpu_renderer_detail

Result<std::unique_ptr<GpuRenderer>> GpuRenderer::create(GlContext& context) {
  using namespace gpu_renderer_detail;  // NOLINT: local
  if (!context.make_current()) return tl::unexpected(gpu_error("the OpenGL context cannot be made current"));
  if (epoxy_gl_version() < 33) return tl::unexpected(gpu_error("OpenGL 3.3 is not available"));
  auto impl = std::make_unique<Impl>();
  const char* v = std::getenv("KOVA_TERMINAL_GPU_FAILURE");
  const bool break_shader = v && std::string_view(v) == "shader";
  auto quad = link(gpu_shaders::kQuadVertex, break_shader ? gpu_shaders::kBrokenFragment : gpu_shaders::kQuadFragment);
  if (!quad) return tl::unexpected(quad.error());
  impl->quad_program = *quad;
  auto glyph = link(gpu_shaders::kGlyphVertex, gpu_shaders::kGlyphFragment);
  if (!glyph) return tl::unexpected(glyph.error());
  impl->glyph_program = *glyph;
  auto image = link(gpu_shaders::kImageVertex, gpu_shaders::kImageFragment);
  if (!image) return tl::unexpected(image.error());
  impl->image_program = *image;

  const GLuint qp = impl->quad_program;
  impl->quad_u = {glGetUniformLocation(qp, "u_size"),         glGetUniformLocation(qp, "u_clip"),
                  glGetUniformLocation(qp, "u_gradient"),     glGetUniformLocation(qp, "u_stop_colors"),
                  glGetUniformLocation(qp, "u_stop_offsets"), glGetUniformLocation(qp, "u_stop_count"),
                  glGetUniformLocation(qp, "u_gradient_start"), glGetUniformLocation(qp, "u_gradient_end")};
  impl->glyph_size_u = glGetUniformLocation(impl->glyph_program, "u_size");
  impl->glyph_atlas_u = glGetUniformLocation(impl->glyph_program, "u_atlas");
  impl->image_size_u = glGetUniformLocation(impl->image_program, "u_size");
  impl->image_rect_u = glGetUniformLocation(impl->image_program, "u_rect");
  impl->image_u = glGetUniformLocation(impl->image_program, "u_image");

  const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
  glGenBuffers(1, &impl->corner_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, impl->corner_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glGenBuffers(1, &impl->quad_buffer);
  glGenBuffers(1, &impl->glyph_buffer);

  glGenVertexArrays(1, &impl->quad_vao);
  glBindVertexArray(impl->quad_vao);
  corner_attribute(impl->corner_buffer);
  glBindBuffer(GL_ARRAY_BUFFER, impl->quad_buffer);
  impl->point_quad_attributes(0);

  glGenBuffers(1, &impl->glyph_indices);
  glGenVertexArrays(1, &impl->glyph_vao);
  glBindVertexArray(impl->glyph_vao);
  glBindBuffer(GL_ARRAY_BUFFER, impl->glyph_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl->glyph_indices);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GlyphVertex), reinterpret_cast<const void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(GlyphVertex), reinterpret_cast<const void*>(8));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(GlyphVertex), reinterpret_cast<const void*>(24));

  glGenVertexArrays(1, &impl->image_vao);
  glBindVertexArray(impl->image_vao);
  corner_attribute(impl->corner_buffer);
  glBindVertexArray(0);

  glGenTextures(1, &impl->atlas);
  glBindTexture(GL_TEXTURE_2D, impl->atlas);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  if (const GLenum e = glGetError(); e != GL_NO_ERROR)
    return tl::unexpected(gpu_error("setting up the drawing failed (GL error " + std::to_string(e) + ")"));
  return std::unique_ptr<GpuRenderer>(new GpuRenderer(std::move(impl)));
}

GpuRenderer::GpuRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GpuRenderer::~GpuRenderer() = default;
size_t GpuRenderer::glyph_atlas_entries() const { return impl_->glyphs.size(); }
size_t GpuRenderer::canvas_cache_size() const { return impl_->canvas.size(); }

void GpuRenderer::Impl::point_quad_attributes(size_t first) {
  using gpu_renderer_detail::attribute;
  const size_t base = first * sizeof(QuadInstance);
  const size_t stride = sizeof(QuadInstance);
  for (GLuint i = 0; i < 11; ++i) attribute(i + 1, 4, stride, base + i * 16);
  attribute(12, 1, stride, base + offsetof(QuadInstance, shadow_blur));
}

void GpuRenderer::Impl::ensure_target(int w, int h) {
  if (target && w == width && h == height) return;
  if (!target) glGenFramebuffers(1, &target);
  if (!target_texture) glGenTextures(1, &target_texture);
  glBindTexture(GL_TEXTURE_2D, target_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_texture, 0);
  width = w, height = h;
}

void GpuRenderer::draw_frame(int width, int height, float scale, Color background, std::span<const Layer> layers) {
  stats_ = {};
  Impl& m = *impl_;
  m.frame++;
  width = std::max(1, width), height = std::max(1, height);
  m.ensure_target(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, m.target);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  const Color bg = substitute_color(background);
  glClearColor(bg.r * bg.a, bg.g * bg.a, bg.b * bg.a, bg.a);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  glUseProgram(m.quad_program);
  glUniform2f(m.quad_u.size, float(width), float(height));
  glUseProgram(m.glyph_program);
  glUniform2f(m.glyph_size_u, float(width), float(height));
  glUniform1i(m.glyph_atlas_u, 0);
  glUseProgram(m.image_program);
  glUniform2f(m.image_size_u, float(width), float(height));
  glUniform1i(m.image_u, 0);

  for (const Layer& layer : layers) m.draw_layer(layer, scale, stats_);

  // Canvas rasters not drawn this frame are let go.
  std::erase_if(m.canvas, [&](auto& e) {
    if (e.second.frame == m.frame) return false;
    glDeleteTextures(1, &e.second.texture);
    return true;
  });
  m.text_cache.trim();
  glBindVertexArray(0);
}

void GpuRenderer::Impl::draw_layer(const Layer& layer, float scale, GpuStats& stats) {
  const Rectangle frame_rect{0, 0, float(width), float(height)};
  auto clip = frame_rect.intersection(layer.bounds.scaled(scale));
  if (!clip) return;
  draw_quads(layer.quads, scale, *clip, stats);
  for (const auto& item : layer.primitives) draw_canvas(item, scale, *clip, stats);
  if (!layer.text.empty()) {
    const Transformation S = Transformation::scale(scale);
    for (const auto& item : layer.text)
      for (const TextItem& t : item.items()) draw_text(t, S * item.transformation, *clip, stats);
    flush_glyphs(stats);
  }
}

void GpuRenderer::Impl::draw_quads(std::span<const QuadEntry> entries, float s, const Rectangle& clip,
                                   GpuStats& stats) {
  using namespace gpu_renderer_detail;  // NOLINT: local
  if (entries.empty()) return;
  quads.clear();
  // Each instance remembers the gradient it needs, or none.
  std::vector<const Gradient*> gradients;
  std::vector<Rectangle> logical;
  const Rectangle frame_rect{0, 0, float(width), float(height)};
  for (const QuadEntry& e : entries) {
    const Quad& q = e.quad;
    const Rectangle P = q.bounds.scaled(s);
    const bool visible = P.intersection(clip).has_value();
    const bool shadowed = q.shadow.color.a > 0;
    if (!visible && !shadowed) continue;
    const Rectangle& b = q.bounds;
    const float half = std::min(b.width, b.height) / 2;
    const float w = std::min(q.border.width, half);
    std::array<float, 4> radii = q.border.radius.as_array();
    for (auto& r : radii) r = std::max(0.0f, std::min(r, half));

    QuadInstance in{};
    set_rect(in.bounds, visible ? P : Rectangle{});
    set_radii(in.radii, radii, s);
    if (auto* c = std::get_if<Color>(&e.background)) set_color(in.fill, substitute_color(*c));

    if (visible && w > 0) {
      const Rectangle bb{b.x + w / 2, b.y + w / 2, b.width - w, b.height - w};
      std::array<float, 4> br = q.border.radius.as_array();
      for (auto& r : br) {
        if (r <= 0 || r <= w / 2)
          r = 0;
        else
          r -= w / 2;
        r = std::min({r, bb.width / 2, bb.height / 2});
      }
      std::array<float, 4> outer{}, inner{};
      for (size_t i = 0; i < 4; ++i) {
        outer[i] = br[i] > 0 ? br[i] + w / 2 : radii[i];
        inner[i] = std::max(br[i] - w / 2, 0.0f);
      }
      set_rect(in.inner, Rectangle{b.x + w, b.y + w, b.width - 2 * w, b.height - 2 * w}.scaled(s));
      set_radii(in.inner_radii, inner, s);
      set_radii(in.outer_radii, outer, s);
      set_color(in.border, substitute_color(q.border.color));
      if (in.border[3] <= 0) in.border[3] = 0;
    }

    if (shadowed) {
      const Shadow& sh = q.shadow;
      const Rectangle sb = Rectangle{b.x + sh.offset.x - sh.blur_radius, b.y + sh.offset.y - sh.blur_radius,
                                     b.width + 2 * sh.blur_radius, b.height + 2 * sh.blur_radius}
                               .scaled(s);
      auto trunc_u = [](float v) { return v > 0 && std::isfinite(v) ? int(v) : 0; };
      const int x0 = trunc_u(sb.x), y0 = trunc_u(sb.y), sw = trunc_u(sb.width), shh = trunc_u(sb.height);
      const float hw = P.width / 2, hh = P.height / 2;
      const Rectangle area{float(x0), float(y0), float(sw), float(shh)};
      if (sw > 0 && shh > 0 && hw > 0 && hh > 0 && std::isfinite(hw) && std::isfinite(hh) &&
          area.intersection(frame_rect)) {
        const Color c = substitute_color(sh.color);
        // The software shadow works in 8-bit channels.
        set_color(in.shadow_color, Color{unit8(c.r) / 255.0f, unit8(c.g) / 255.0f, unit8(c.b) / 255.0f, c.a});
        set_rect(in.shadow_rect, area);
        set_rect(in.shadow_shape, Rectangle{P.x + sh.offset.x * s + hw, P.y + sh.offset.y * s + hh, hw, hh});
        set_radii(in.shadow_radii, radii, s);
        in.shadow_blur = sh.blur_radius * s;
      }
    }
    if (!visible && in.shadow_color[3] <= 0) continue;
    quads.push_back(in);
    gradients.push_back(std::get_if<Gradient>(&e.background));
    logical.push_back(b);
    stats.quads++;
  }
  if (quads.empty()) return;

  glUseProgram(quad_program);
  glUniform4f(quad_u.clip, clip.x, clip.y, clip.width, clip.height);
  glBindVertexArray(quad_vao);
  glBindBuffer(GL_ARRAY_BUFFER, quad_buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(QuadInstance)), quads.data(), GL_STREAM_DRAW);
  // Runs of solid quads go in one draw; each gradient quad brings its own stops.
  size_t i = 0;
  while (i < quads.size()) {
    size_t j = i + 1;
    if (!gradients[i])
      while (j < quads.size() && !gradients[j]) ++j;
    point_quad_attributes(i);
    if (const Gradient* g = gradients[i]) {
      std::vector<ColorStop> stops;
      for (const auto& st : g->stops)
        if (st) {
          const float off = std::isfinite(st->offset) ? std::clamp(st->offset, 0.0f, 1.0f) : 0.0f;
          stops.push_back({off, substitute_color(st->color)});
        }
      if (stops.empty()) stops.push_back({0, kBlack});
      std::stable_sort(stops.begin(), stops.end(), [](auto& a, auto& b) { return a.offset < b.offset; });
      float colors[32] = {}, offsets[8] = {};
      for (size_t k = 0; k < stops.size(); ++k) {
        set_color(&colors[k * 4], stops[k].color);
        offsets[k] = stops[k].offset;
      }
      const Rectangle& b = logical[i];
      const double rx = std::cos(g->angle - std::numbers::pi / 2), ry = std::sin(g->angle - std::numbers::pi / 2);
      const double d = std::max(std::fabs(rx * b.width / 2), std::fabs(ry * b.height / 2));
      const Point mid = b.center();
      glUniform1i(quad_u.gradient, 1);
      glUniform4fv(quad_u.stop_colors, 8, colors);
      glUniform1fv(quad_u.stop_offsets, 8, offsets);
      glUniform1i(quad_u.stop_count, GLint(stops.size()));
      glUniform2f(quad_u.start, float((mid.x - rx * d) * s), float((mid.y - ry * d) * s));
      glUniform2f(quad_u.end, float((mid.x + rx * d) * s), float((mid.y + ry * d) * s));
    } else {
      glUniform1i(quad_u.gradient, 0);
    }
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(j - i));
    stats.quad_draws++;
    stats.draw_calls++;
    i = j;
  }
}

void GpuRenderer::Impl::draw_canvas(const LayerItem<Primitive>& item, float scale, const Rectangle& clip,
                                    GpuStats& stats) {
  Rectangle group_clip = clip;
  if (item.kind != LayerItem<Primitive>::Kind::Live) {
    auto cut = item.transformation.apply(item.clip_bounds).scaled(scale).intersection(clip);
    if (!cut) return;
    group_clip = *cut;
  }
  const Transformation t = Transformation::scale(scale) * item.transformation;
  const std::vector<Primitive>& prims = item.items();
  auto area = canvas_area(prims, t, group_clip, width, height);
  if (!area) return;
  stats.canvas_items++;
  const uint64_t version = FontSystem::instance().version();  // rises with every theme change
  uint64_t key = canvas_hash(prims, t, group_clip) ^ (version * 0x9E3779B97F4A7C15ull);
  key ^= (uint64_t(uint32_t(area->x)) << 32 | uint32_t(area->y)) * 0xC2B2AE3D27D4EB4Full;
  key ^= (uint64_t(uint32_t(area->width)) << 32 | uint32_t(area->height)) * 0x165667B19E3779F9ull;

  auto it = canvas.find(key);
  const bool same = it != canvas.end() &&
                    ((item.kind == LayerItem<Primitive>::Kind::Cached && it->second.shared == item.cached) ||
                     (it->second.shared ? *it->second.shared == prims : it->second.owned == prims));
  if (!same) {
    if (it != canvas.end()) glDeleteTextures(1, &it->second.texture);
    rasterise_canvas(*area, prims, t, group_clip);
    CanvasEntry e;
    e.x = area->x, e.y = area->y, e.width = area->width, e.height = area->height;
    if (item.kind == LayerItem<Primitive>::Kind::Cached)
      e.shared = item.cached;
    else
      e.owned = prims;
    glGenTextures(1, &e.texture);
    glBindTexture(GL_TEXTURE_2D, e.texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.width, e.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, area->pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    it = canvas.insert_or_assign(key, std::move(e)).first;
    stats.canvas_rasterised++;
  }
  CanvasEntry& e = it->second;
  e.frame = frame;
  glUseProgram(image_program);
  glUniform4f(image_rect_u, float(e.x), float(e.y), float(e.width), float(e.height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glBindVertexArray(image_vao);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  stats.draw_calls++;
}

void GpuRenderer::Impl::draw_text(const TextItem& item, const Transformation& t, const Rectangle& clip,
                                  GpuStats& stats) {
  const bool drew = draw_text_item_with(item, t, clip, text_cache, [&](const TextItemDraw& d) {
    place_glyphs(d.buffer, d.bounds, d.color, d.horizontal, d.vertical, d.visible, d.t, stats);
  });
  if (drew) stats.text_items++;
}

void GpuRenderer::Impl::place_glyphs(const ShapedBuffer& buf, Rectangle bounds, Color color, Horizontal h, Vertical v,
                                     const Rectangle& clip, const Transformation& t, GpuStats& stats) {
  using namespace gpu_renderer_detail;  // NOLINT: local
  const Color c = substitute_color(color);
  if (unit8(c.a) == 0) return;
  const Rectangle b = aligned_text_box(t.apply(bounds), h, v);
  const float s = t.scale_factor();
  const float cx0 = float(std::max(0L, std::lround(clip.x))), cy0 = float(std::max(0L, std::lround(clip.y)));
  const float cx1 = float(std::min(long(width), std::lround(clip.right())));
  const float cy1 = float(std::min(long(height), std::lround(clip.bottom())));
  if (cx1 <= cx0 || cy1 <= cy0) return;
  const float opacity = float(unit8(c.a)) / 255.0f;
  const float cr = float(unit8(c.r)) / 255.0f, cg = float(unit8(c.g)) / 255.0f, cb = float(unit8(c.b)) / 255.0f;
  for_each_placed_glyph(buf, b, s, clip, [&](const PlacedGlyph& p) {
    const ShapedGlyph& g = p.glyph;
    const AtlasEntry* e = glyph(AtlasKey{g.face, p.subpixel, g.glyph_id, std::bit_cast<uint32_t>(p.pixel_size)},
                                p.pixel_size, stats);
    if (!e) return;
    stats.glyphs++;
    // Cut to the clip here, so the GPU neither covers nor tests pixels outside it.
    const float x0 = float(p.x + e->left), y0 = float(p.y - e->top);
    const float l = std::max(x0, cx0), t = std::max(y0, cy0);
    const float r = std::min(x0 + float(e->width), cx1), btm = std::min(y0 + float(e->height), cy1);
    if (r <= l || btm <= t) return;
    const float ax = float(e->x) - x0, ay = float(e->y) - y0, kind = e->color ? 1.0f : 0.0f;
    for (const auto& [px, py] : {std::pair{l, t}, std::pair{r, t}, std::pair{l, btm}, std::pair{r, btm}})
      pending_glyphs.push_back(GlyphVertex{{px, py}, {ax, ay, kind, 0}, {cr, cg, cb, opacity}});
  });
}

const gpu_renderer_detail::AtlasEntry* GpuRenderer::Impl::glyph(const gpu_renderer_detail::AtlasKey& key,
                                                                float pixel_size, GpuStats& stats) {
  using namespace gpu_renderer_detail;  // NOLINT: local
  if (auto it = glyphs.find(key); it != glyphs.end()) return it->second.present ? &it->second : nullptr;
  AtlasEntry e;
  auto img = FontSystem::instance().rasterize(key.face, key.glyph, pixel_size, float(key.subpixel) / 4.0f);
  if (!img || img->width <= 0 || img->height <= 0 || img->width > kAtlasSize || img->height > kAtlasSize)
    return glyphs.emplace(key, e).second, nullptr;
  if (shelf_x + img->width > kAtlasSize) shelf_x = 0, shelf_y += shelf_height + 1, shelf_height = 0;
  if (shelf_y + img->height > kAtlasSize) {
    // Full: draw what waits on the old glyphs, then start the atlas again.
    flush_glyphs(stats);
    glyphs.clear();
    stats.atlas_restarts++;
    shelf_x = shelf_y = shelf_height = 0;
  }
  e.present = true;
  e.x = shelf_x, e.y = shelf_y, e.width = img->width, e.height = img->height;
  e.left = img->left, e.top = img->top;
  e.color = img->format == GlyphImage::Format::Color;
  shelf_x += img->width + 1;
  shelf_height = std::max(shelf_height, img->height);
  upload.resize(size_t(e.width) * size_t(e.height));
  for (size_t i = 0; i < upload.size(); ++i) {
    if (!e.color) {
      const uint32_t a = img->pixels[i];
      upload[i] = a * 0x01010101u;
    } else {
      const uint8_t* p = &img->pixels[i * 4];
      const uint32_t a = p[3];
      auto pm = [a](uint32_t ch) { return a == 255 ? ch : (ch * a + 128 + ((ch * a + 128) >> 8)) >> 8; };
      upload[i] = a << 24 | pm(p[2]) << 16 | pm(p[1]) << 8 | pm(p[0]);  // bytes red, green, blue, alpha
    }
  }
  glBindTexture(GL_TEXTURE_2D, atlas);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, e.x, e.y, e.width, e.height, GL_RGBA, GL_UNSIGNED_BYTE, upload.data());
  stats.glyphs_uploaded++;
  return &glyphs.insert_or_assign(key, e).first->second;
}

void GpuRenderer::Impl::flush_glyphs(GpuStats& stats) {
  if (pending_glyphs.empty()) return;
  const size_t count = pending_glyphs.size() / 4;
  glUseProgram(glyph_program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glBindVertexArray(glyph_vao);
  if (count > glyph_index_capacity) {
    glyph_index_capacity = std::max(count, glyph_index_capacity * 2);
    std::vector<uint32_t> indices;
    indices.reserve(glyph_index_capacity * 6);
    for (uint32_t g = 0; g < uint32_t(glyph_index_capacity); ++g)
      for (uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(g * 4 + k);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, glyph_buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pending_glyphs.size() * sizeof(GlyphVertex)), pending_glyphs.data(),
               GL_STREAM_DRAW);
  glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT, nullptr);
  stats.draw_calls++;
  pending_glyphs.clear();
}

void GpuRenderer::blit_to_window() {
  Impl& m = *impl_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.target);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, m.width, m.height, 0, 0, m.width, m.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, m.target);
}

PixelBuffer GpuRenderer::read_pixels() {
  Impl& m = *impl_;
  PixelBuffer out;
  if (!m.target) return out;
  out.resize(m.width, m.height);
  std::vector<uint8_t> rgba(size_t(m.width) * size_t(m.height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m.target);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, m.width, m.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (int y = 0; y < m.height; ++y) {
    const uint8_t* src = &rgba[size_t(m.height - 1 - y) * size_t(m.width) * 4];
    uint32_t* dst = &out.pixels[size_t(y) * size_t(m.width)];
    for (int x = 0; x < m.width; ++x, src += 4)
      dst[x] = uint32_t(src[3]) << 24 | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
  }
  return out;
}

void GpuRenderer::finish() { glFinish(); }
void GpuRenderer::abandon() { impl_->abandoned = true; }

}  // namespace kova::ui
