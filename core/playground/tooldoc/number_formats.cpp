#include "core/playground/tooldoc/number_formats.h"

#include "core/playground/tooldoc/colour_texts.h"
#include "core/text/white_space.h"

namespace kova::playground {

std::optional<NumberFormat> parse_number_format(std::string_view text) {
  using K = NumberFormatKind;
  const std::string_view t = trim_white_space(text);
  if (t.empty() || t == "auto") return NumberFormat{K::auto_, 0};
  if (t == "0" || t == "int") return NumberFormat{K::fixed, 0};
  if (t == "compact") return NumberFormat{K::compact, 0};
  if (t == "$compact" || t == "$" || t == "money") return NumberFormat{K::money_compact, 0};
  if (t == "time") return NumberFormat{K::time, 0};
  if (t == "date") return NumberFormat{K::date, 0};
  if (t == "datetime") return NumberFormat{K::datetime, 0};
  std::string_view rest = t;
  K kind = K::fixed;
  if (rest.ends_with('%')) {
    rest.remove_suffix(1);
    kind = K::percent;
  }
  if (rest.size() > 8) return std::nullopt;
  if (rest == "0") return NumberFormat{kind, 0};
  if (!rest.starts_with("0.")) return std::nullopt;
  const std::string_view zeros = rest.substr(2);
  if (zeros.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
  return NumberFormat{kind, static_cast<std::uint8_t>(zeros.size())};
}

NumberFormat read_format_field(SpecErrorList& errors, const JsonValue* value, std::string_view path) {
  if (value == nullptr || !value->is_string()) return {};
  if (auto f = parse_number_format(json_text(*value))) return *f;
  add_spec_error_text(errors, path, spec_text(colour_texts::kNotFormat, json_text(*value)),
                      colour_texts::kFormatHint);
  return {};
}

std::string number_format_name(NumberFormat format) {
  using K = NumberFormatKind;
  switch (format.kind) {
    case K::auto_:
      return "auto";
    case K::fixed:
    case K::percent: {
      std::string out = format.decimals == 0 ? "0" : "0." + std::string(format.decimals, '0');
      if (format.kind == K::percent) out += '%';
      return out;
    }
    case K::compact:
      return "compact";
    case K::money_compact:
      return "$compact";
    case K::time:
      return "time";
    case K::date:
      return "date";
    case K::datetime:
      return "datetime";
  }
  return "auto";
}

}  // namespace kova::playground
