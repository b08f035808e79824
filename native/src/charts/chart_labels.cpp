#include "native/src/charts/chart_labels.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>

#include "core/json/fields.h"
#include "core/text/clean_symbol.h"
#include "core/text/utf8.h"
#include "core/text/white_space.h"
#include "core/time/gex_dates.h"
#include "core/time/int_math.h"
#include "native/src/charts/chart_draw.h"

namespace kova::charts {

namespace chart_labels_detail {

constexpr char32_t kLabelSymbols[] = {0x00B7, 0x2014, 0x2013, 0x2026, 0x25B2, 0x25BC, 0x21B3, 0x2212,
                                      0x00D7, 0x03B3, 0x0393, 0x03C3, 0x03A3, 0x21E5, 0x25C0, 0x25B6,
                                      0x25CF, 0x2192, 0x2190, 0x2195, 0x2504, 0x2501, 0x2265, 0x2264,
                                      0x00B1, 0x00B0, 0x2019, 0x2018, 0x201C, 0x201D};

bool drawable(char32_t cp) {
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0x24F)) return true;
  return std::find(std::begin(kLabelSymbols), std::end(kLabelSymbols), cp) != std::end(kLabelSymbols);
}

}  // namespace chart_labels_detail

std::string clean_label_text(std::string_view text) {
  namespace d = chart_labels_detail;
  bool all = true;
  for (size_t i = 0; i < text.size() && all;) {
    const Utf8Char ch = utf8_char_at(text, i);
    all = d::drawable(ch.cp);
    i += ch.len;
  }
  if (all) return std::string(text);
  std::string out;
  bool pending_space = false;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char ch = utf8_char_at(text, i);
    i += ch.len;
    if (!d::drawable(ch.cp)) continue;
    if (is_white_space(ch.cp)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) out.push_back(' ');
    pending_space = false;
    append_utf8(out, ch.cp);
  }
  return out;
}

std::string ellipsize_label(std::string_view text, float w, float s) {
  const auto n = static_cast<float>(utf8_count(text));
  if (w >= n * s * 0.6f) return std::string(text);
  float k = std::floor(w / (s * 0.6f));
  if (!(k >= 0)) k = 0;
  const size_t keep = k >= 2 ? static_cast<size_t>(std::min(k, 1e9f)) - 1 : 1;
  return std::string(utf8_first_chars(text, keep)) + "…";
}

void draw_boxed_label(ui::Frame& f, std::string_view text, float x, float y, LabelAlign align, ui::Color colour,
                      float s) {
  const std::string t = clean_label_text(text);
  const float bw = static_cast<float>(utf8_count(t)) * s * 0.6f + 10;
  if (align == LabelAlign::Centre) x -= bw / 2;
  if (align == LabelAlign::Right) x -= bw;
  const float bx = std::round(x), by = std::round(y - 8);
  if (!canvas_text_plain_ok(t, bx, by)) return;
  f.fill_rectangle({bx, by}, {bw, 16}, ui::Color::rgb8(11, 13, 20, 0.82f));
  ui::Path box;
  box.rectangle({bx + 0.5f, by + 0.5f, bw - 1, 15});
  ui::CanvasStroke stroke;
  stroke.style = colour;
  stroke.width = 1;
  f.stroke(box, stroke);
  f.fill_text(chart_text(t, {bx + 5, by + 8.5f}, colour, s, ui::Horizontal::Left, ui::Vertical::Center,
                         ui::Font::with_name("Inter")));
}

LevelStyle level_style(std::string_view name) {
  const ui::Color blue = ui::Color::rgb8(41, 98, 255), magenta = ui::Color::rgb8(224, 64, 251),
                  orange = ui::Color::rgb8(255, 167, 38);
  if (name == "GF") return {blue, 2, false};
  if (name == "ZG") return {blue, 1, false};
  if (name == "CW") return {magenta, 2, false};
  if (name == "PW") return {magenta, 2, true};
  if (name == "VGF") return {blue, 2, true};
  if (name == "VMAX") return {orange, 2, false};
  if (name == "VMIN") return {orange, 2, true};
  if (name == "PW next" || name == "CW next" || name == "put ↑" || name == "call ↓")
    return {magenta.with_alpha(0.55f), 1, true};
  return {ui::Color::rgb8(178, 181, 190), 1, false};
}

LevelStyle level_style_for_label(std::string_view label) {
  label = label.substr(0, label.find(" · "));
  if (const size_t dot = label.rfind("·"); dot != std::string_view::npos) label.remove_prefix(dot + 2);
  return level_style(trim_white_space(label));
}

std::vector<double> same_day_changes(std::span<const std::pair<size_t, double>> readings,
                                     std::span<const int64_t> bar_times, int64_t day, size_t limit) {
  const auto day_of = [&](size_t bar) -> std::optional<int64_t> {
    if (bar >= bar_times.size()) return std::nullopt;
    const int64_t t = bar_times[bar];
    return time_math::floor_div(t + gex_ny_utc_offset(t), int64_t{86'400});
  };
  std::vector<double> out;
  for (size_t i = readings.size(); i >= 2 && out.size() < limit; --i) {
    const auto& a = readings[i - 2];
    const auto& b = readings[i - 1];
    if (day_of(a.first) == day && day_of(b.first) == day) out.push_back(b.second - a.second);
  }
  return out;
}

std::vector<std::pair<std::string, double>> signed_contrib_items(const boost::json::value& array, bool positive) {
  std::vector<std::pair<std::string, double>> out;
  const boost::json::array* items = array.if_array();
  if (!items) return out;
  for (const boost::json::value& item : *items) {
    if (!item.is_object() || !json_field_is_number(item, "contrib_bp")) continue;
    const double bp = json_first_number(item, {"contrib_bp"});
    if (!std::isfinite(bp) || !(positive ? bp > 0 : bp < 0)) continue;
    out.emplace_back(json_field_text(item, "symbol"), bp);
  }
  return out;
}

std::vector<std::string> flow_tape_symbol_arg(std::string_view text) {
  std::vector<std::string> out;
  while (out.size() < 12) {
    const size_t comma = text.find(',');
    if (std::string cleaned = clean_symbol_text(text.substr(0, comma)); !cleaned.empty())
      out.push_back(std::move(cleaned));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace kova::charts
