#pragma once
// The GPU renderer's shader sources (GLSL 3.30 core). Positions are physical
// pixels from the top-left; every output is premultiplied.

namespace kova::ui::gpu_shaders {

inline constexpr const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_bounds;
layout(location = 2) in vec4 a_radii;
layout(location = 3) in vec4 a_inner;
layout(location = 4) in vec4 a_inner_radii;
layout(location = 5) in vec4 a_outer_radii;
layout(location = 6) in vec4 a_fill;
layout(location = 7) in vec4 a_border;
layout(location = 8) in vec4 a_shadow_color;
layout(location = 9) in vec4 a_shadow_rect;
layout(location = 10) in vec4 a_shadow_shape;
layout(location = 11) in vec4 a_shadow_radii;
layout(location = 12) in float a_shadow_blur;
uniform vec2 u_size;
flat out vec4 v_bounds, v_radii, v_inner, v_inner_radii, v_outer_radii, v_fill, v_border;
flat out vec4 v_shadow_color, v_shadow_rect, v_shadow_shape, v_shadow_radii;
flat out float v_shadow_blur;
void main() {
  vec2 lo = vec2(1e9), hi = vec2(-1e9);
  if (a_bounds.z > 0.0 && a_bounds.w > 0.0) {
    lo = a_bounds.xy - 1.0;
    hi = a_bounds.xy + a_bounds.zw + 1.0;
  }
  if (a_shadow_color.a > 0.0) {
    lo = min(lo, a_shadow_rect.xy);
    hi = max(hi, a_shadow_rect.xy + a_shadow_rect.zw);
  }
  vec2 p = mix(lo, hi, a_corner);
  gl_Position = vec4(p.x / u_size.x * 2.0 - 1.0, 1.0 - p.y / u_size.y * 2.0, 0.0, 1.0);
  v_bounds = a_bounds; v_radii = a_radii; v_inner = a_inner; v_inner_radii = a_inner_radii;
  v_outer_radii = a_outer_radii; v_fill = a_fill; v_border = a_border;
  v_shadow_color = a_shadow_color; v_shadow_rect = a_shadow_rect; v_shadow_shape = a_shadow_shape;
  v_shadow_radii = a_shadow_radii; v_shadow_blur = a_shadow_blur;
}
)";

inline constexpr const char* kQuadFragment = R"(#version 330 core
flat in vec4 v_bounds, v_radii, v_inner, v_inner_radii, v_outer_radii, v_fill, v_border;
flat in vec4 v_shadow_color, v_shadow_rect, v_shadow_shape, v_shadow_radii;
flat in float v_shadow_blur;
uniform vec2 u_size;
uniform vec4 u_clip;
uniform int u_gradient;
uniform vec4 u_stop_colors[8];
uniform float u_stop_offsets[8];
uniform int u_stop_count;
uniform vec2 u_gradient_start, u_gradient_end;
out vec4 o_color;

// Area of the pixel around p inside the rectangle.
float box_cover(vec2 p, vec4 r) {
  vec2 lo = max(p - 0.5, r.xy), hi = min(p + 0.5, r.xy + r.zw);
  vec2 d = max(hi - lo, vec2(0.0));
  return d.x * d.y;
}

// The same for a rectangle with rounded corners (top-left, top-right, bottom-right, bottom-left).
float rounded_cover(vec2 p, vec4 r, vec4 radii) {
  float c = box_cover(p, r);
  if (c <= 0.0) return 0.0;
  vec2 h = r.zw * 0.5;
  vec2 q = p - (r.xy + h);
  float rr = q.x > 0.0 ? (q.y > 0.0 ? radii.z : radii.y) : (q.y > 0.0 ? radii.w : radii.x);
  if (rr <= 0.0) return c;
  vec2 d = abs(q) - h + rr;
  if (d.x <= 0.0 || d.y <= 0.0) return c;
  return min(c, clamp(0.5 - (length(d) - rr), 0.0, 1.0));
}

vec4 gradient_at(vec2 p) {
  vec2 d = u_gradient_end - u_gradient_start;
  float len2 = dot(d, d);
  float t = len2 > 0.0 ? dot(p - u_gradient_start, d) / len2 : 0.0;
  if (t <= u_stop_offsets[0]) return u_stop_colors[0];
  for (int i = 1; i < u_stop_count; ++i) {
    if (t < u_stop_offsets[i]) {
      float span = u_stop_offsets[i] - u_stop_offsets[i - 1];
      float k = span > 0.0 ? (t - u_stop_offsets[i - 1]) / span : 1.0;
      return mix(u_stop_colors[i - 1], u_stop_colors[i], k);
    }
  }
  return u_stop_colors[u_stop_count - 1];
}

void main() {
  vec2 p = vec2(gl_FragCoord.x, u_size.y - gl_FragCoord.y);
  vec4 shadow = vec4(0.0);
  if (v_shadow_color.a > 0.0) {
    // Sampled at the pixel's top-left corner inside a whole-pixel area, as the software shadow is.
    vec2 corner = p - 0.5;
    if (all(greaterThanEqual(corner, v_shadow_rect.xy)) && all(lessThan(corner, v_shadow_rect.xy + v_shadow_rect.zw))) {
      vec2 t = corner - v_shadow_shape.xy;
      vec2 h = v_shadow_shape.zw;
      float rho = t.x > 0.0 && t.y > 0.0 ? v_shadow_radii.z
                : t.x > 0.0              ? v_shadow_radii.y
                : t.y > 0.0              ? v_shadow_radii.w
                                         : v_shadow_radii.x;
      vec2 d = max(abs(t) - h + rho, vec2(0.0));
      float dist = max(length(d) - rho, 0.0);
      float alpha;
      if (v_shadow_blur > 0.0) {
        float k = clamp((dist + v_shadow_blur) / (2.0 * v_shadow_blur), 0.0, 1.0);
        alpha = 1.0 - k * k * (3.0 - 2.0 * k);
      } else {
        alpha = dist > 0.0 ? 0.0 : 1.0;
      }
      float a = floor(v_shadow_color.a * alpha * 255.0 + 0.5) / 255.0;
      shadow = vec4(v_shadow_color.rgb * a, a);
    }
  }
  vec4 fill = u_gradient == 1 ? gradient_at(p) : v_fill;
  float cf = rounded_cover(p, v_bounds, v_radii);
  vec4 s = vec4(fill.rgb * fill.a, fill.a) * cf;
  if (v_border.a > 0.0) {
    float ring = max(rounded_cover(p, v_bounds, v_outer_radii) - rounded_cover(p, v_inner, v_inner_radii), 0.0);
    float ba = v_border.a * ring;
    s = vec4(v_border.rgb * ba, ba) + s * (1.0 - ba);
  }
  s *= box_cover(p, u_clip);
  o_color = s + shadow * (1.0 - s.a);
}
)";

inline constexpr const char* kGlyphVertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_atlas;
layout(location = 2) in vec4 a_color;
uniform vec2 u_size;
flat out vec4 v_atlas, v_color;
void main() {
  gl_Position = vec4(a_position.x / u_size.x * 2.0 - 1.0, 1.0 - a_position.y / u_size.y * 2.0, 0.0, 1.0);
  v_atlas = a_atlas;
  v_color = a_color;
}
)";

// Glyphs sit on whole pixels, already cut to their clip, so each pixel reads
// one atlas texel: the pixel plus the glyph's atlas offset.
inline constexpr const char* kGlyphFragment = R"(#version 330 core
flat in vec4 v_atlas, v_color;
uniform vec2 u_size;
uniform sampler2D u_atlas;
out vec4 o_color;
void main() {
  vec2 p = floor(vec2(gl_FragCoord.x, u_size.y - gl_FragCoord.y));
  vec4 texel = texelFetch(u_atlas, ivec2(p + v_atlas.xy), 0);
  if (v_atlas.z > 0.5)
    o_color = texel * v_color.a;
  else
    o_color = vec4(v_color.rgb * texel.a, texel.a) * v_color.a;
}
)";

inline constexpr const char* kImageVertex = R"(#version 330 core
layout(location = 0) in vec2 a_corner;
uniform vec2 u_size;
uniform vec4 u_rect;
void main() {
  vec2 p = u_rect.xy + u_rect.zw * a_corner;
  gl_Position = vec4(p.x / u_size.x * 2.0 - 1.0, 1.0 - p.y / u_size.y * 2.0, 0.0, 1.0);
}
)";

// A premultiplied raster placed on whole pixels.
inline constexpr const char* kImageFragment = R"(#version 330 core
uniform vec2 u_size;
uniform vec4 u_rect;
uniform sampler2D u_image;
out vec4 o_color;
void main() {
  vec2 p = floor(vec2(gl_FragCoord.x, u_size.y - gl_FragCoord.y));
  o_color = texelFetch(u_image, ivec2(p - u_rect.xy), 0);
}
)";

// Stands in for a shader that does not build (KOVA_TERMINAL_GPU_FAILURE=shader).
inline constexpr const char* kBrokenFragment = "#version 330 core\nvoid main() { o_color = nothing; }\n";

}  // namespace kova::ui::gpu_shaders
