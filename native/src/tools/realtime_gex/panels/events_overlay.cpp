#include "native/src/tools/realtime_gex/panels/events_overlay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/text/symbol_text.h"
#include "core/text/utf8.h"
#include "core/text/white_space.h"
#include "native/src/charts/gex_marks.h"

namespace kova::tools::realtime_gex {

namespace {

const boost::json::value* layer_field(const boost::json::value& v, std::string_view key) {
  const boost::json::object* o = v.if_object();
  return o ? o->if_contains(key) : nullptr;
}

std::string layer_text(const boost::json::value& v, std::string_view key) { return json_value_text(layer_field(v, key)); }

std::optional<double> layer_number(const boost::json::value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  return v->to_number<double>();
}

double layer_round(double x) { return std::round(x); }  // half away from zero

std::string layer_title(const boost::json::value& item, bool arabic) {
  if (arabic)
    if (std::string ar = layer_text(item, "title_ar"); !ar.empty()) return ar;
  return layer_text(item, "title");
}

ui::Color layer_colour(std::optional<ui::Color> own, const boost::json::value& answer, std::string_view table,
                       std::string_view word) {
  if (own) return *own;
  if (const boost::json::value* colors = layer_field(answer, "colors"))
    if (const boost::json::value* t = layer_field(*colors, table))
      if (auto c = parse_hex_colour(json_value_text(layer_field(*t, word)))) return *c;
  const std::string_view builtin = word == "high" ? "#ff9800" : word == "medium" ? "#ffb74d" : "#787b86";
  return parse_hex_colour(builtin).value_or(ui::kWhite);
}

std::string_view layer_level_word(uint8_t level) { return level == 3 ? "high" : level == 2 ? "medium" : "low"; }

}  // namespace

std::string json_value_text(const boost::json::value* value) {
  if (!value) return {};
  if (const boost::json::string* s = value->if_string()) return std::string(trim_white_space(std::string_view(*s)));
  if (value->is_int64()) return std::to_string(value->get_int64());
  if (value->is_uint64()) return std::to_string(value->get_uint64());
  if (value->is_double()) return fmt::format("{}", value->get_double());
  return {};
}

std::optional<ui::Color> parse_hex_colour(std::string_view raw) {
  const std::string_view t = trim_white_space(raw);
  if (t.empty() || t.front() != '#' || (t.size() != 7 && t.size() != 9)) return std::nullopt;
  uint8_t ch[3];
  for (int i = 0; i < 3; ++i) {
    std::string_view g = t.substr(1 + 2 * i, 2);
    if (g.front() == '+') g.remove_prefix(1);
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(g.data(), g.data() + g.size(), v, 16);
    if (g.empty() || ec != std::errc() || end != g.data() + g.size()) return std::nullopt;
    ch[i] = static_cast<uint8_t>(v);
  }
  return ui::Color::rgb8(ch[0], ch[1], ch[2]);
}

std::string ellipsize_chars(std::string_view text, size_t n) {
  if (utf8_count(text) <= n) return std::string(text);
  if (n == 0) return {};
  return std::string(utf8_first_chars(text, n - 1)) + "\u2026";
}

std::vector<GexLayerEvent> gex_events_overlay(const boost::json::value& answer, bool arabic) {
  std::vector<GexLayerEvent> out;
  auto items_of = [&](std::string_view key) {
    const boost::json::value* v = layer_field(answer, key);
    return v && v->is_array() ? &v->get_array() : nullptr;
  };
  if (const boost::json::array* events = items_of("events")) {
    for (const boost::json::value& item : *events) {
      const std::optional<int64_t> t = charts::mark_time_ms(layer_field(item, "ts"));
      std::string title = layer_title(item, arabic);
      if (!item.is_object() || !t || title.empty()) continue;
      GexLayerEvent e;
      e.ts_ms = *t;
      e.title = std::move(title);
      const std::string impact = layer_text(item, "impact");
      e.impact = impact == "high" ? 3 : impact == "medium" ? 2 : 1;
      const std::string_view word = layer_level_word(e.impact);
      if (const std::string cur = layer_text(item, "currency"); !cur.empty()) {
        const std::string_view shown = !arabic ? word
                                       : e.impact == 3 ? "\u062a\u0623\u062b\u064a\u0631 \u0639\u0627\u0644\u064d"
                                       : e.impact == 2 ? "\u062a\u0623\u062b\u064a\u0631 \u0645\u062a\u0648\u0633\u0637"
                                                       : "\u062a\u0623\u062b\u064a\u0631 \u0645\u0646\u062e\u0641\u0636";
        e.lines.push_back(cur + " \u00b7 " + std::string(shown));
      }
      const std::string fc = layer_text(item, "forecast"), prev = layer_text(item, "previous");
      if (!fc.empty() || !prev.empty()) {
        const std::string f = fc.empty() ? "\u2014" : fc, p = prev.empty() ? "\u2014" : prev;
        e.lines.push_back(arabic ? fmt::format("\u0627\u0644\u0645\u062a\u0648\u0642\u0639 {} \u00b7 \u0627\u0644\u0633\u0627\u0628\u0642 {}", f, p)
                                 : fmt::format("Forecast {} \u00b7 Previous {}", f, p));
      }
      if (const boost::json::value* s = layer_field(item, "surprise"); s && s->is_object()) {
        const std::optional<double> n = layer_number(layer_field(*s, "n"));
        if (n && *n > 0) {
          const double beat = layer_round(layer_number(layer_field(*s, "beat_share")).value_or(0) * 100);
          const double miss = layer_round(layer_number(layer_field(*s, "miss_share")).value_or(0) * 100);
          e.lines.push_back(fmt::format(fmt::runtime(arabic ? "\u0627\u0644\u0645\u0641\u0627\u062c\u0622\u062a \u0627\u0644\u0633\u0627\u0628\u0642\u0629: {}% \u0623\u0641\u0636\u0644 \u00b7 {}% \u0623\u0633\u0648\u0623 (n={})"
                                               : "Past surprises: {}% beat \u00b7 {}% miss (n={})"),
                                        beat, miss, *n));
        }
      }
      if (const std::optional<double> vrp = layer_number(layer_field(item, "event_vrp")))
        e.lines.push_back(fmt::format("Event VRP {:.2f}", *vrp));
      e.color = layer_colour(parse_hex_colour(layer_text(item, "color")), answer, "impact", word);
      out.push_back(std::move(e));
    }
  }
  if (const boost::json::array* statements = items_of("statements")) {
    for (const boost::json::value& item : *statements) {
      const std::optional<int64_t> t = charts::mark_time_ms(layer_field(item, "ts"));
      std::string title = layer_title(item, arabic);
      if (!item.is_object() || !t || title.empty()) continue;
      GexLayerEvent e;
      e.kind = LayerKind::Statement;
      e.ts_ms = *t;
      e.title = std::move(title);
      e.risk = std::clamp(layer_number(layer_field(item, "headline_risk")).value_or(0), 0.0, 1.0);
      e.impact = e.risk >= 0.66 ? 3 : e.risk >= 0.33 ? 2 : 1;
      std::string summary = arabic ? layer_text(item, "summary_ar") : std::string();
      if (summary.empty()) summary = layer_text(item, "summary");
      if (!summary.empty()) e.lines.push_back(std::move(summary));
      if (const boost::json::value* assets = layer_field(item, "assets"); assets && assets->is_object()) {
        std::map<std::string, int8_t> sorted;
        for (const auto& kv : assets->get_object()) {
          const std::string dir = layer_text(kv.value(), "dir");
          if (dir == "up" || dir == "down") sorted[std::string(kv.key())] = dir == "up" ? 1 : -1;
        }
        std::string line;
        for (const auto& [name, dir] : sorted) {
          if (!line.empty()) line += "  ";
          line += name + (dir > 0 ? " \u25b2" : " \u25bc");
          e.assets.emplace_back(name, dir);
        }
        if (!line.empty()) e.lines.push_back(std::move(line));
      }
      const double pct = layer_round(e.risk * 100);
      e.lines.push_back(fmt::format(fmt::runtime(arabic ? "\u0645\u062e\u0627\u0637\u0631 \u0627\u0644\u062e\u0628\u0631 {}%" : "Headline risk {}%"), pct));
      e.color = layer_colour(parse_hex_colour(layer_text(item, "risk_color")), answer, "risk", layer_level_word(e.impact));
      out.push_back(std::move(e));
    }
  }
  if (const boost::json::array* earnings = items_of("earnings")) {
    for (const boost::json::value& item : *earnings) {
      const std::optional<int64_t> t = charts::mark_time_ms(layer_field(item, "ts"));
      const std::string symbol = to_upper_text(layer_text(item, "symbol"));
      if (!item.is_object() || !t || symbol.empty()) continue;
      GexLayerEvent e;
      e.kind = LayerKind::Earnings;
      e.impact = 2;
      e.ts_ms = *t;
      const std::string when = to_lower_text(layer_text(item, "when"));
      const std::string_view timing = when == "bmo" ? "before open" : when == "amc" ? "after close"
                                      : when == "dmh" ? "during market" : "";
      if (std::string name = layer_text(item, "name"); !name.empty()) e.lines.push_back(std::move(name));
      if (!timing.empty()) e.lines.push_back("Reports " + std::string(timing));
      e.title = timing.empty() ? symbol + " earnings" : symbol + " earnings (" + ascii_upper_text(when) + ")";
      e.color = parse_hex_colour("#a371f7").value_or(ui::kWhite);
      out.push_back(std::move(e));
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const GexLayerEvent& a, const GexLayerEvent& b) { return a.ts_ms < b.ts_ms; });
  return out;
}

NewsRiskGauge read_news_risk_gauge(const boost::json::value& answer, const std::vector<GexLayerEvent>& items,
                                   int64_t now_ms, bool arabic) {
  NewsRiskGauge g;
  if (const boost::json::value* ind = layer_field(answer, "vexil_indicator"); ind && ind->is_object()) {
    std::string label = layer_text(*ind, arabic ? "label_ar" : "label_en");
    if (label.empty()) label = layer_text(*ind, "label_en");
    std::string_view rest = label;
    if (rest.starts_with("Vexil-o-Meter:")) rest = trim_white_space(rest.substr(14));
    // The gauge's Arabic name and colon (22 bytes).
    static constexpr std::string_view kArabicName =
        "\u0645\u0642\u064a\u0627\u0633 \u0641\u064a\u0643\u0633\u0644:";
    if (rest.size() >= 22 && rest.starts_with(kArabicName)) rest = trim_white_space(rest.substr(kArabicName.size()));
    if (!rest.empty()) {
      g.label = std::string(rest);
      const boost::json::value* reading = layer_field(*ind, "reading");
      if (reading && reading->is_int64()) {
        g.reading = reading->get_int64();
        g.state = NewsRiskGauge::State::Reading;
      } else if (reading && reading->is_number()) {
        g.reading = charts::saturating_int64(std::round(reading->to_number<double>()));
        g.state = NewsRiskGauge::State::Reading;
      } else {
        g.state = NewsRiskGauge::State::Text;
      }
      const boost::json::value* colour = layer_field(*ind, "color");
      if (colour && colour->is_string())
        if (auto c = parse_hex_colour(std::string_view(colour->get_string()))) g.color = *c;
    }
  }
  if (const boost::json::value* climate = layer_field(answer, "climate"); climate && climate->is_object())
    if (const boost::json::value* regime = layer_field(*climate, "regime")) {
      const boost::json::value* label = layer_field(*regime, "label");
      const std::string text = json_value_text(regime->is_object() ? label : regime);
      if (!text.empty() && text.front() != '{') g.climate = text;
    }
  if (const boost::json::value* ref = layer_field(answer, "reference"); ref && ref->is_object())
    if (const std::optional<double> price = layer_number(layer_field(*ref, "price")))
      g.reference = fmt::format("{:.2f}", *price);
  uint8_t best = 0;
  const GexLayerEvent* next = nullptr;
  for (const GexLayerEvent& e : items) {
    if (e.kind == LayerKind::Statement || e.ts_ms <= now_ms) continue;
    if (e.impact > best) {
      best = e.impact;
      next = &e;
    }
  }
  if (next) {
    g.next_title = ellipsize_chars(next->title, 40);
    g.next_ms = next->ts_ms;
  }
  return g;
}

}  // namespace kova::tools::realtime_gex
