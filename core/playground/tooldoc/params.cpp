#include "core/playground/tooldoc/params.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/json/json.h"
#include "core/playground/tooldoc/param_texts.h"
#include "core/text/white_space.h"

namespace kova::playground {

namespace {

constexpr std::array<std::string_view, 7> kParamKindNames = {
    "symbol", "date_range", "dropdown", "slider", "toggle", "range", "time_range"};

const std::vector<std::string_view> kParamKeys = {"type", "default", "label", "options",
                                                  "min",  "max",     "step",  "days"};

constexpr double kNotATime = std::numeric_limits<double>::quiet_NaN();

// A decimal floating-point number filling the whole text.
std::optional<double> read_decimal(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

void read_symbol_param(SpecErrorList& errors, const ObjectFields& f, const std::string& p,
                       SpecParam& param) {
  const JsonValue* d = f.find("default");
  if (d != nullptr && d->is_string()) param.symbol_default = read_symbol(json_text(*d));
  if (param.symbol_default.empty())
    add_spec_error(errors, child_path(p, "default"), param_texts::kSymbolDefault,
                   param_texts::kSymbolDefaultHint);
}

void read_date_range_param(SpecErrorList& errors, const ObjectFields& f, const std::string& p,
                           SpecParam& param) {
  const JsonValue* d = f.find("days");
  if (d == nullptr) d = f.find("default");
  const auto days = unsigned_whole(d);
  if (!days) return;  // 30, silently
  if (*days >= 1 && *days <= 366) {
    param.days = static_cast<std::uint32_t>(*days);
    return;
  }
  add_spec_error(errors, child_path(p, "days"), param_texts::kDays);
  param.days = *days == 0 ? 1 : 366;
}

void read_dropdown_param(SpecErrorList& errors, const ObjectFields& f, const std::string& p,
                         SpecParam& param) {
  if (const JsonValue* o = f.find("options"); o != nullptr && o->is_array()) {
    for (const JsonValue& item : o->get_array()) {
      if (!item.is_string()) continue;
      param.options.emplace_back(cut_to_chars(json_text(item), 24));
      if (param.options.size() == 12) break;
    }
  }
  if (param.options.empty()) {
    add_spec_error(errors, child_path(p, "options"), param_texts::kNoOptions,
                   param_texts::kNoOptionsHint);
    return;
  }
  const JsonValue* d = f.find("default");
  param.option_default = d != nullptr && d->is_string() ? std::string(json_text(*d)) : param.options[0];
  if (std::find(param.options.begin(), param.options.end(), param.option_default) ==
      param.options.end())
    add_spec_error(errors, child_path(p, "default"), param_texts::kDefaultNotOption);
}

void read_bounds(const ObjectFields& f, SpecParam& param) {
  param.min = json_number(f.find("min")).value_or(0);
  param.max = json_number(f.find("max")).value_or(100);
  param.step = json_number(f.find("step")).value_or(1);
}

bool steps_fit(const SpecParam& param) {
  return param.min < param.max && param.step > 0 && (param.max - param.min) / param.step <= 10000;
}

void read_slider_param(SpecErrorList& errors, const ObjectFields& f, const std::string& p,
                       SpecParam& param) {
  read_bounds(f, param);
  param.value = json_number(f.find("default")).value_or(param.min);
  if (!(steps_fit(param) && param.min <= param.value && param.value <= param.max))
    add_spec_error(errors, p, param_texts::kSlider);
}

void read_range_param(SpecErrorList& errors, const ObjectFields& f, const std::string& p,
                      SpecParam& param) {
  read_bounds(f, param);
  param.low = param.min;
  param.high = param.max;
  if (const JsonValue* d = f.find("default"); d != nullptr && d->is_array()) {
    auto [lo, hi] = read_number_pair(*d);
    param.low = lo.value_or(kNotATime);
    param.high = hi.value_or(kNotATime);
  }
  if (!(steps_fit(param) && param.min <= param.low && param.high <= param.max &&
        param.low <= param.high))
    add_spec_error(errors, p, param_texts::kRange, param_texts::kRangeHint);
}

void read_time_range_param(SpecErrorList& errors, const ObjectFields& f, const std::string& p,
                           SpecParam& param) {
  param.min = read_time_of_day(f.find("min"), 240);
  param.max = read_time_of_day(f.find("max"), 1200);
  param.step = json_number(f.find("step")).value_or(5);
  param.low = 570;
  param.high = 960;
  if (const JsonValue* d = f.find("default"); d != nullptr && d->is_array()) {
    const boost::json::array& a = d->get_array();
    param.low = read_time_of_day(a.size() > 0 ? &a[0] : nullptr, 570);
    param.high = read_time_of_day(a.size() > 1 ? &a[1] : nullptr, 960);
  }
  if (!(param.max > param.min && param.step >= 1 && param.step <= 60 && param.low < param.high &&
        param.low >= param.min && param.high <= param.max))
    add_spec_error(errors, p, param_texts::kTimeRange, param_texts::kTimeRangeHint);
}

}  // namespace

std::string_view param_kind_name(ParamKind kind) {
  return kParamKindNames[static_cast<std::size_t>(kind)];
}

std::optional<ParamKind> param_kind_by_name(std::string_view name) {
  for (std::size_t i = 0; i < kParamKindNames.size(); ++i)
    if (kParamKindNames[i] == name) return static_cast<ParamKind>(i);
  return std::nullopt;
}

std::vector<std::string> param_names(const SpecParam& param) {
  switch (param.kind) {
    case ParamKind::date_range:
      return {param.id + ".from", param.id + ".to", param.id + ".days"};
    case ParamKind::range:
      return {param.id + ".lo", param.id + ".hi"};
    case ParamKind::time_range:
      return {param.id + ".from", param.id + ".to"};
    default:
      return {param.id};
  }
}

double read_time_of_day(const JsonValue* value, double fallback) {
  if (value == nullptr) return fallback;
  if (!value->is_string()) return kNotATime;
  const std::string_view text = json_text(*value);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return kNotATime;
  const auto h = read_decimal(text.substr(0, colon));
  const auto m = read_decimal(text.substr(colon + 1));
  if (!h || !m) return kNotATime;
  if (*h >= 0 && *h <= 24 && *m >= 0 && *m < 60 && *h * 60 + *m <= 1440) return *h * 60 + *m;
  return kNotATime;
}

std::pair<std::optional<double>, std::optional<double>> read_number_pair(const JsonValue& list) {
  if (!list.is_array()) return {};
  const boost::json::array& a = list.get_array();
  return {a.size() > 0 ? json_number(&a[0]) : std::nullopt,
          a.size() > 1 ? json_number(&a[1]) : std::nullopt};
}

void read_spec_params(SpecErrorList& errors, const JsonValue* params_value,
                      std::vector<SpecParam>& params) {
  if (params_value == nullptr) return;
  if (!params_value->is_object()) {
    add_spec_error(errors, "/params", param_texts::kNotObject, param_texts::kNotObjectHint);
    return;
  }
  const JsonObject& all = params_value->get_object();
  if (all.size() > 8) add_spec_error(errors, "/params", param_texts::kTooMany);
  for (JsonMember m : json::members_in_key_order(all)) {
    const std::string id(m->key().data(), m->key().size());
    const std::string p = child_path("/params", id);
    if (!is_spec_id(id)) add_spec_error(errors, p, param_texts::kBadId);
    auto f = check_object_fields(errors, m->value(), p, kParamKeys);
    if (!f) continue;
    SpecParam param;
    param.id = id;
    if (auto label = read_bilingual_text(errors, f->find("label"), child_path(p, "label"), 40)) {
      param.label_en = std::move(label->en);
      param.label_ar = std::move(label->ar);
    } else {
      param.label_en = id;
      param.label_ar = id;
    }
    const JsonValue* type = f->find("type");
    const auto kind = type != nullptr && type->is_string() ? param_kind_by_name(json_text(*type))
                                                           : std::nullopt;
    if (!kind) {
      add_spec_error(errors, child_path(p, "type"), param_texts::kType, param_texts::kTypeHint);
      continue;
    }
    param.kind = *kind;
    switch (*kind) {
      case ParamKind::symbol:
        read_symbol_param(errors, *f, p, param);
        break;
      case ParamKind::date_range:
        read_date_range_param(errors, *f, p, param);
        break;
      case ParamKind::dropdown:
        read_dropdown_param(errors, *f, p, param);
        break;
      case ParamKind::slider:
        read_slider_param(errors, *f, p, param);
        break;
      case ParamKind::toggle:
        if (const JsonValue* d = f->find("default"); d != nullptr && d->is_bool())
          param.toggle_default = d->get_bool();
        break;
      case ParamKind::range:
        read_range_param(errors, *f, p, param);
        break;
      case ParamKind::time_range:
        read_time_range_param(errors, *f, p, param);
        break;
    }
    params.push_back(std::move(param));
  }
}

}  // namespace kova::playground
