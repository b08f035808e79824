#pragma once
// Level lines of a chart or ladder, the axes of a canvas, and small field
// readers of components.

#include <optional>
#include <string>
#include <vector>

#include "core/playground/tooldoc/colours.h"

namespace kova::playground {

struct LevelLine {
  BilingualText label;  // at most 30 characters
  SpecExpr value;       // a number literal or a one-number expression
  SpecColour colour = ColourRole::info;
};

enum class AxisScale : std::uint8_t { linear, log, category };

struct CanvasAxis {
  std::optional<double> min;
  std::optional<double> max;
  std::vector<std::string> labels;  // each at most 24 characters, at most 60
  BilingualText title;              // at most 40 characters
  std::string column;
  AxisScale scale = AxisScale::linear;
};

// At most 8 lines, in spec order.
std::vector<LevelLine> parse_levels(SpecErrorList& errors, const JsonValue* value,
                                    std::string_view path,
                                    const std::vector<std::string>& table_names,
                                    const std::vector<std::string>& defined_names);

// The axis "x" or "y" of a canvas component; always gives an axis.
CanvasAxis parse_canvas_axis(const ObjectFields& component, std::string_view path,
                             SpecErrorList& errors, std::string_view letter);

// An optional column name: absent gives nothing silently; anything but 1-48
// ASCII letters, digits or "_" gives "a column of the table" and nothing.
std::optional<std::string> read_column_field(const ObjectFields& component, std::string_view path,
                                             SpecErrorList& errors, std::string_view key);

// The member's text when it is a JSON text, else `fallback`. Reports nothing.
std::string read_text_field_or(const ObjectFields& component, std::string_view key,
                               std::string_view fallback);

BilingualText ladder_left_label();
BilingualText ladder_right_label();

}  // namespace kova::playground
