#pragma once
// The colour vocabulary of a spec: plain colours, and the colouring of a value
// by its sign or by a rule. Roles and series slots are resolved against the
// theme when drawn.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/playground/tooldoc/expr_refs.h"

namespace kova::playground {

enum class ColourRole : std::uint8_t { up, down, info, agent, warn, muted, text, accent };

struct SeriesSlot {
  std::uint8_t index = 0;  // series1..series8 stored as 0..7
  bool operator==(const SeriesSlot&) const = default;
};

struct RgbColour {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const RgbColour&) const = default;
};

using SpecColour = std::variant<ColourRole, SeriesSlot, RgbColour>;

// A role word or alias, "series1".."series8" or "#rrggbb", after trimming
// Unicode white space and lower-casing; nothing otherwise. Pure.
std::optional<SpecColour> parse_colour(std::string_view text);

// The role word, "seriesN" or "#rrggbb" of a colour.
std::string colour_name(const SpecColour& colour);

struct ColourRule {
  SpecExpr condition;
  SpecColour then_colour = ColourRole::up;
  SpecColour else_colour = ColourRole::text;
};

struct SignColour {};

// none, plain, sign, or a rule.
using ColourSpec = std::variant<std::monostate, SpecColour, SignColour, ColourRule>;

// A colour field that admits "sign" and {"if", "then", "else"}; the rule's
// condition is read in `place` and its names checked against the lists.
ColourSpec parse_colour_spec(SpecErrorList& errors, const JsonValue* value, std::string_view path,
                             ExprPlace place, const std::vector<std::string>& table_names,
                             const std::vector<std::string>& defined_names);

// A plain colour field: absent gives `fallback`; a text that names no colour,
// or another kind, gives "not a colour" at `path` and `fallback`.
SpecColour read_plain_colour(SpecErrorList& errors, const JsonValue* value, std::string_view path,
                             SpecColour fallback);

}  // namespace kova::playground
