#pragma once
// The parameters of a spec: the member's controls and the $names they define.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/playground/tooldoc/doc_errors.h"

namespace kova::playground {

enum class ParamKind : std::uint8_t { symbol, date_range, dropdown, slider, toggle, range, time_range };

// The spec's "type" word of a kind.
std::string_view param_kind_name(ParamKind kind);
std::optional<ParamKind> param_kind_by_name(std::string_view name);

struct SpecParam {
  std::string id;
  std::string label_en;
  std::string label_ar;
  ParamKind kind = ParamKind::symbol;
  std::string symbol_default;         // symbol
  std::uint32_t days = 30;            // date_range
  std::vector<std::string> options;   // dropdown
  std::string option_default;         // dropdown
  double min = 0;                     // slider, range, time_range (minutes)
  double max = 100;
  double step = 1;
  double value = 0;                   // slider default
  bool toggle_default = false;        // toggle
  double low = 0;                     // range low, time_range from
  double high = 100;                  // range high, time_range to
};

// The $names a parameter defines, in order: the id for symbol, dropdown, slider
// and toggle; id.from, id.to, id.days; id.lo, id.hi; id.from, id.to.
std::vector<std::string> param_names(const SpecParam& param);

// Reads "params" (the document's top-level member, or nullptr) into `params`,
// in key byte order.
void read_spec_params(SpecErrorList& errors, const JsonValue* params_value,
                      std::vector<SpecParam>& params);

// "HH:MM" as minutes after midnight; absent gives `fallback`; anything else
// that is not a valid time gives NaN. Adds no error.
double read_time_of_day(const JsonValue* value, double fallback);

// The first two elements of a list as numbers, when they are JSON numbers.
std::pair<std::optional<double>, std::optional<double>> read_number_pair(const JsonValue& list);

}  // namespace kova::playground
