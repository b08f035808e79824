#include "core/playground/tooldoc/colours.h"

#include <array>

#include "core/json/json.h"
#include "core/playground/tooldoc/colour_texts.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"

namespace kova::playground {

namespace {

struct RoleWord {
  std::string_view word;
  ColourRole role;
};
constexpr RoleWord kRoleWords[] = {
    {"up", ColourRole::up},         {"green", ColourRole::up},      {"down", ColourRole::down},
    {"red", ColourRole::down},      {"info", ColourRole::info},     {"blue", ColourRole::info},
    {"agent", ColourRole::agent},   {"violet", ColourRole::agent},  {"purple", ColourRole::agent},
    {"warn", ColourRole::warn},     {"amber", ColourRole::warn},    {"orange", ColourRole::warn},
    {"muted", ColourRole::muted},   {"grey", ColourRole::muted},    {"gray", ColourRole::muted},
    {"text", ColourRole::text},     {"white", ColourRole::text},    {"accent", ColourRole::accent}};

constexpr std::array<std::string_view, 8> kRoleNames = {"up",    "down",  "info", "agent",
                                                        "warn",  "muted", "text", "accent"};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<SpecColour> parse_colour(std::string_view text) {
  const std::string t = to_lower_text(trim_white_space(text));
  for (const RoleWord& w : kRoleWords)
    if (w.word == t) return w.role;
  if (t.size() == 7 && t.starts_with("series") && t[6] >= '1' && t[6] <= '8')
    return SeriesSlot{static_cast<std::uint8_t>(t[6] - '1')};
  if (t.size() == 7 && t[0] == '#') {
    int v[6];
    for (int i = 0; i < 6; ++i)
      if ((v[i] = hex_digit(t[static_cast<std::size_t>(i) + 1])) < 0) return std::nullopt;
    return RgbColour{static_cast<std::uint8_t>(v[0] * 16 + v[1]),
                     static_cast<std::uint8_t>(v[2] * 16 + v[3]),
                     static_cast<std::uint8_t>(v[4] * 16 + v[5])};
  }
  return std::nullopt;
}

std::string colour_name(const SpecColour& colour) {
  if (const auto* role = std::get_if<ColourRole>(&colour))
    return std::string(kRoleNames[static_cast<std::size_t>(*role)]);
  if (const auto* slot = std::get_if<SeriesSlot>(&colour))
    return "series" + std::to_string(slot->index + 1);
  const auto& rgb = std::get<RgbColour>(colour);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "#";
  for (std::uint8_t c : {rgb.r, rgb.g, rgb.b}) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
  return out;
}

SpecColour read_plain_colour(SpecErrorList& errors, const JsonValue* value, std::string_view path,
                             SpecColour fallback) {
  if (value == nullptr) return fallback;
  if (value->is_string())
    if (auto c = parse_colour(json_text(*value))) return *c;
  add_spec_error(errors, path, colour_texts::kNotColour, colour_texts::kColourHint);
  return fallback;
}

ColourSpec parse_colour_spec(SpecErrorList& errors, const JsonValue* value, std::string_view path,
                             ExprPlace place, const std::vector<std::string>& table_names,
                             const std::vector<std::string>& defined_names) {
  if (value == nullptr) return std::monostate{};
  if (value->is_string()) {
    if (json_text(*value) == "sign") return SignColour{};
    if (auto c = parse_colour(json_text(*value))) return *c;
    add_spec_error(errors, path, colour_texts::kNotColour, colour_texts::kColourHint);
    return std::monostate{};
  }
  if (!value->is_object()) {
    add_spec_error(errors, path, colour_texts::kColourFieldForm);
    return std::monostate{};
  }
  const JsonObject& o = value->get_object();
  for (JsonMember m : json::members_in_key_order(o)) {
    const std::string_view key(m->key().data(), m->key().size());
    if (key != "if" && key != "then" && key != "else")
      add_spec_error(errors, child_path(path, key), colour_texts::kRuleForm);
  }
  ColourRule rule;
  rule.then_colour = read_plain_colour(errors, find_member(o, "then"), child_path(path, "then"),
                                       ColourRole::up);
  rule.else_colour = read_plain_colour(errors, find_member(o, "else"), child_path(path, "else"),
                                       ColourRole::text);
  const auto condition = text_member(o, "if");
  if (!condition) return std::monostate{};
  auto expr = read_checked_expr(errors, *condition, child_path(path, "if"), place, table_names,
                                defined_names);
  if (!expr) return std::monostate{};
  rule.condition = std::move(*expr);
  return rule;
}

}  // namespace kova::playground
