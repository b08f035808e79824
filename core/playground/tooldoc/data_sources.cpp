#include "core/playground/tooldoc/data_sources.h"
#include "core/playground/table/tool_table.h"

#include <algorithm>
#include <charconv>

#include "core/json/json.h"
#include "core/playground/table/json_rows.h"
#include "core/playground/tooldoc/data_texts.h"
#include "core/text/white_space.h"

namespace kova::playground {

namespace {

bool is_date_shape(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

std::optional<std::int64_t> read_signed_decimal(std::string_view t) {
  const bool plus = !t.empty() && t[0] == '+';
  if (plus) t.remove_prefix(1);
  if (t.empty() || (plus && t[0] == '-')) return std::nullopt;
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// The value of one argument as a text, or nothing (after its error).
std::optional<std::string> argument_text(SpecErrorList& errors, const JsonValue& v,
                                         const SourceArg& arg, const std::string& a) {
  if (v.is_string()) return std::string(trim_white_space(json_text(v)));
  if (arg.kind == SourceArgKind::integer && v.is_number()) {
    if (v.is_int64()) return std::to_string(v.get_int64());
    if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(INT64_MAX))
      return std::to_string(v.get_uint64());
    return std::string();
  }
  if (arg.kind == SourceArgKind::symbols && v.is_array()) {
    const boost::json::array& list = v.get_array();
    if (list.size() > 12) add_spec_error(errors, a, data_texts::kTooManySymbols);
    std::vector<std::string> kept;
    for (const JsonValue& item : list) {
      if (!item.is_string()) continue;
      std::string s = read_symbol(json_text(item));
      if (s.empty()) continue;
      kept.push_back(std::move(s));
      if (kept.size() == 12) break;
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) out += (i > 0 ? "," : "") + kept[i];
    return out;
  }
  if (arg.kind == SourceArgKind::fields && v.is_array()) {
    std::string out;
    std::size_t n = 0;
    for (const JsonValue& item : v.get_array()) {
      if (!item.is_string() || !is_column_name(json_text(item))) continue;
      if (n++ > 0) out += ',';
      for (char c : json_text(item)) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
      if (n == 30) break;
    }
    return out;
  }
  add_spec_error(errors, a, data_texts::kNotArgValue);
  return std::nullopt;
}

// The text checked by its kind: the text to keep, or nothing (after its error).
std::optional<std::string> checked_argument(SpecErrorList& errors, std::string text,
                                            const SourceArg& arg, const std::string& a) {
  std::string hint;
  switch (arg.kind) {
    case SourceArgKind::symbol: {
      std::string symbol = read_symbol(text);
      if (!symbol.empty()) return symbol;
      hint = data_texts::kSymbolHint;
      break;
    }
    case SourceArgKind::symbols:
    case SourceArgKind::fields:
      return text;
    case SourceArgKind::date:
      if (is_date_shape(text)) return text;
      hint = data_texts::kDateHint;
      break;
    case SourceArgKind::integer: {
      const auto n = read_signed_decimal(text);
      if (n && *n >= arg.least && *n <= arg.most) return text;
      hint = spec_text(data_texts::kWholeNumberHint, arg.least, arg.most);
      break;
    }
    case SourceArgKind::choice:
      if (std::find(arg.choices.begin(), arg.choices.end(), text) != arg.choices.end()) return text;
      for (std::size_t i = 0; i < arg.choices.size(); ++i) {
        if (i > 0) hint += ", ";
        hint += arg.choices[i];
      }
      break;
  }
  add_spec_error_texts(errors, a, spec_text(data_texts::kNotAllowed, text), std::move(hint));
  return std::nullopt;
}

void read_argument(SpecErrorList& errors, const ObjectFields& f, const SourceArg& arg,
                   SourceKind kind, const std::string& q,
                   const std::vector<std::string>& defined_names, DataSourceSpec& source) {
  const std::string a = child_path(q, arg.name);
  const JsonValue* v = f.find(arg.name);
  if (v == nullptr) {
    if (arg.required)
      add_spec_error_text(errors, a, spec_text(data_texts::kNeededFor, arg.name, source_kind_name(kind)));
    return;
  }
  auto text = argument_text(errors, *v, arg, a);
  if (!text) return;
  if (text->starts_with('$')) {
    const std::string_view name = std::string_view(*text).substr(1);
    if (std::find(defined_names.begin(), defined_names.end(), name) == defined_names.end())
      add_spec_error_texts(errors, a, spec_text(data_texts::kNotParam, name),
                           spec_text(data_texts::kParams, join_names(defined_names)));
    source.args[std::string(arg.name)] = std::move(*text);
    return;
  }
  if (auto kept = checked_argument(errors, std::move(*text), arg, a))
    source.args[std::string(arg.name)] = std::move(*kept);
}

SourceRefresh read_refresh(SpecErrorList& errors, const JsonValue* v, SourceKind kind,
                           const std::string& q) {
  SourceRefresh refresh = default_refresh(kind);
  if (v != nullptr) {
    const auto seconds = unsigned_whole(v);
    if (seconds && *seconds >= 2 && *seconds <= 3600) {
      refresh = {SourceRefresh::Mode::every, static_cast<std::uint32_t>(*seconds)};
    } else if (v->is_string() && json_text(*v) == "live") {
      refresh = {SourceRefresh::Mode::live, 0};
    } else if (v->is_string() && json_text(*v) == "once") {
      refresh = {SourceRefresh::Mode::once, 0};
    } else {
      add_spec_error(errors, child_path(q, "refresh"), data_texts::kRefresh);
    }
  }
  if (kind == SourceKind::backtest) refresh = {SourceRefresh::Mode::once, 0};
  return refresh;
}

}  // namespace

void read_spec_data(SpecErrorList& errors, const JsonValue* data_value,
                    const std::vector<std::string>& defined_names, bool from_chart_description,
                    std::vector<DataSourceSpec>& sources, std::vector<std::string>& table_names) {
  if (data_value == nullptr) return;
  if (!data_value->is_object()) {
    add_spec_error(errors, "/data", data_texts::kNotObject, data_texts::kNotObjectHint);
    return;
  }
  const JsonObject& all = data_value->get_object();
  if (all.size() > 8) add_spec_error(errors, "/data", data_texts::kTooMany);
  for (JsonMember m : json::members_in_key_order(all)) {
    const std::string name(m->key().data(), m->key().size());
    const std::string q = child_path("/data", name);
    if (!is_spec_id(name)) {
      add_spec_error(errors, q, data_texts::kBadName);
      continue;
    }
    const JsonValue& entry = m->value();
    std::string_view source_text;
    std::optional<SourceKind> kind;
    if (entry.is_object()) {
      if (auto s = text_member(entry.get_object(), "source")) {
        source_text = *s;
        kind = source_kind_by_name(*s);
      }
    }
    if (!kind) {
      add_spec_error_text(errors, child_path(q, "source"), spec_text(data_texts::kNotSource, source_text),
                          data_texts::kNotSourceHint);
      continue;
    }
    DataSourceSpec source;
    source.name = name;
    source.source = *kind;
    if (*kind == SourceKind::inline_rows) {
      if (!from_chart_description) {
        add_spec_error(errors, child_path(q, "source"), data_texts::kNoData, data_texts::kNoDataHint);
        continue;
      }
      ToolTable table;
      const JsonObject& o = entry.get_object();
      if (const JsonValue* r = find_member(o, "rows"); r != nullptr && r->is_array()) {
        const JsonValue* c = find_member(o, "columns");
        table = json_rows_to_table(c != nullptr && c->is_array() ? c->get_array() : boost::json::array(),
                                   r->get_array());
      }
      source.inline_table = std::make_shared<const ToolTable>(std::move(table));
      source.refresh = default_refresh(*kind);
    } else {
      const SourceCatalogueEntry* def = find_data_source(source_text);
      std::vector<std::string_view> allowed;
      for (const SourceArg& arg : def->args) allowed.push_back(arg.name);
      allowed.push_back("source");
      allowed.push_back("refresh");
      auto f = check_object_fields(errors, entry, q, allowed);
      for (const SourceArg& arg : def->args)
        read_argument(errors, *f, arg, *kind, q, defined_names, source);
      source.refresh = read_refresh(errors, f->find("refresh"), *kind, q);
    }
    table_names.push_back(name);
    sources.push_back(std::move(source));
  }
}

}  // namespace kova::playground
