#include "core/playground/eval/param_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "core/playground/tooldoc/doc_errors.h"
#include "core/text/white_space.h"
#include "core/time/market_calendar.h"

namespace kova::playground {
namespace {


std::optional<uint32_t> read_days_setting(std::string_view text) {
  while (!text.empty() && text.back() == 'd') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t days = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10 + static_cast<uint32_t>(c - '0');
  }
  if (days < 1 || days > 366) return std::nullopt;
  return days;
}

std::optional<std::pair<double, double>> read_range_setting(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto a = read_decimal_setting(trim_white_space(text.substr(0, colon)));
  const auto b = read_decimal_setting(trim_white_space(text.substr(colon + 1)));
  if (!a || !b) return std::nullopt;
  return std::pair{std::min(*a, *b), std::max(*a, *b)};
}

}  // namespace

std::string shortest_number_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  if (value == 0) return "0";
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string param_number_text(double value) {
  if (std::isfinite(value) && std::fabs(value) < 1e15) value = std::round(value * 1e6) / 1e6;
  return shortest_number_text(value);
}

std::optional<double> read_decimal_setting(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  if (body.front() == '+') body.remove_prefix(1);
  if (body.empty() || body.front() == '+') return std::nullopt;
  // from_chars reads no leading "+", and no "inf"/"nan" must pass.
  for (const char c : body)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
      return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), v);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

double snap_to_step(double v, double min, double step) {
  if (!(step > 0) || !std::isfinite(step)) return v;
  return min + std::round((v - min) / step) * step;
}

ResolvedParams resolve_param_values(const std::vector<SpecParam>& params, const ParamSettings& settings,
                                    int64_t now_ms) {
  ResolvedParams out;
  const MarketSession session = market_session_at(now_ms);
  out.values["market_state"] = std::string(session.key);
  out.values["market_open"] = session.key == "open" ? 1.0 : 0.0;
  out.values["market_words"] = std::string(session.label_en);
  out.values["market_words_ar"] = std::string(session.label_ar);

  for (const SpecParam& p : params) {
    std::string_view setting;
    if (const auto it = settings.find(p.id); it != settings.end()) setting = trim_white_space(it->second);
    const bool given = !setting.empty();
    std::string text;
    switch (p.kind) {
      case ParamKind::symbol: {
        std::string symbol = given ? read_symbol(setting) : std::string();
        if (symbol.empty()) symbol = p.symbol_default;
        out.values[p.id] = symbol;
        text = symbol;
        break;
      }
      case ParamKind::date_range: {
        const uint32_t days = (given ? read_days_setting(setting) : std::nullopt).value_or(p.days);
        const int64_t today = ny_day_from_ms(now_ms);
        out.values[p.id + ".from"] = day_text(today - days);
        out.values[p.id + ".to"] = day_text(today);
        out.values[p.id + ".days"] = static_cast<double>(days);
        text = std::to_string(days) + "d";
        break;
      }
      case ParamKind::dropdown: {
        std::string chosen = p.option_default;
        if (given && std::find(p.options.begin(), p.options.end(), setting) != p.options.end())
          chosen = std::string(setting);
        out.values[p.id] = chosen;
        text = chosen;
        break;
      }
      case ParamKind::slider: {
        double v = p.value;
        if (const auto read = given ? read_decimal_setting(setting) : std::nullopt;
            read && *read >= p.min && *read <= p.max)
          v = snap_to_step(*read, p.min, p.step);  // not clamped after snapping
        out.values[p.id] = v;
        text = param_number_text(v);
        break;
      }
      case ParamKind::toggle: {
        bool on = p.toggle_default;
        if (given) on = setting == "1" || setting == "on" || setting == "true";
        out.values[p.id] = on ? 1.0 : 0.0;
        text = on ? "on" : "off";
        break;
      }
      case ParamKind::range:
      case ParamKind::time_range: {
        double lo = p.low, hi = p.high;
        if (const auto read = given ? read_range_setting(setting) : std::nullopt) {
          lo = std::max(p.min, std::min(p.max, snap_to_step(read->first, p.min, p.step)));
          hi = std::max(p.min, std::min(p.max, snap_to_step(read->second, p.min, p.step)));
        }
        const bool time = p.kind == ParamKind::time_range;
        out.values[p.id + (time ? ".from" : ".lo")] = lo;
        out.values[p.id + (time ? ".to" : ".hi")] = hi;
        text = param_number_text(lo) + ":" + param_number_text(hi);
        break;
      }
    }
    out.texts.emplace_back(p.id, std::move(text));
  }
  return out;
}

}  // namespace kova::playground
