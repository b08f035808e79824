#include "core/playground/table/json_rows.h"

#include <cmath>
#include <limits>
#include <set>

#include "core/json/json.h"

namespace kova::playground {

void flatten_json_row(const std::string& prefix, const boost::json::value& value, int depth,
                      std::map<std::string, boost::json::value>& out) {
  if (value.is_array()) return;
  if (value.is_object()) {
    if (depth >= 3) return;
    for (const auto* kv : json::members_in_key_order(value.get_object())) {
      std::string key(kv->key());
      flatten_json_row(prefix.empty() ? key : prefix + "_" + key, kv->value(), depth + 1, out);
    }
    return;
  }
  if (prefix.empty()) return;
  out[prefix] = value;
}

namespace {

double json_rows_number(const boost::json::value* v) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  if (v == nullptr) return kNaN;
  double d = kNaN;
  if (v->is_double()) d = v->get_double();
  else if (v->is_int64()) d = static_cast<double>(v->get_int64());
  else if (v->is_uint64()) d = static_cast<double>(v->get_uint64());
  else if (v->is_bool()) d = v->get_bool() ? 1 : 0;
  return std::isfinite(d) ? d : kNaN;
}

std::string json_rows_text(const boost::json::value* v) {
  if (v == nullptr) return {};
  if (v->is_string()) return std::string(v->get_string());
  if (v->is_number()) return json::write(*v);
  return {};
}

ToolTable rows_from_maps(const std::vector<std::map<std::string, boost::json::value>>& maps) {
  std::vector<std::string> names;
  std::set<std::string, std::less<>> seen;
  for (const auto& m : maps) {
    for (const auto& [k, _] : m) {
      if (names.size() >= kMaxTableColumns) break;
      if (seen.insert(k).second) names.push_back(k);
    }
  }
  ToolTable t;
  t.rows = maps.size();
  for (const std::string& name : names) {
    bool texts = false;
    for (const auto& m : maps) {
      auto it = m.find(name);
      if (it != m.end() && !it->second.is_null()) {
        texts = it->second.is_string();
        break;
      }
    }
    auto at = [&](const std::map<std::string, boost::json::value>& m) -> const boost::json::value* {
      auto it = m.find(name);
      return it == m.end() ? nullptr : &it->second;
    };
    ToolColumn col;
    if (texts) {
      std::vector<std::string> v;
      v.reserve(maps.size());
      for (const auto& m : maps) v.push_back(json_rows_text(at(m)));
      col = ToolColumn(std::move(v));
    } else {
      std::vector<double> v;
      v.reserve(maps.size());
      for (const auto& m : maps) v.push_back(json_rows_number(at(m)));
      col = ToolColumn(std::move(v));
    }
    t.names.push_back(name);
    t.columns.push_back(std::move(col));
  }
  return t;
}

}  // namespace

ToolTable json_object_rows_to_table(const boost::json::array& rows) {
  std::vector<std::map<std::string, boost::json::value>> maps;
  size_t n = std::min(rows.size(), kMaxTableRows);
  maps.resize(n);
  for (size_t i = 0; i < n; ++i) flatten_json_row("", rows[i], 0, maps[i]);
  return rows_from_maps(maps);
}

ToolTable json_rows_to_table(const boost::json::array& header, const boost::json::array& rows) {
  std::vector<std::string> names;
  for (const auto& h : header) {
    if (names.size() >= kMaxTableColumns) break;
    if (h.is_string()) names.emplace_back(h.get_string());
  }
  std::vector<std::map<std::string, boost::json::value>> maps;
  size_t n = std::min(rows.size(), kMaxTableRows);
  for (size_t i = 0; i < n; ++i) {
    if (!rows[i].is_array()) continue;
    const auto& list = rows[i].get_array();
    boost::json::object obj;
    for (size_t k = 0; k < names.size() && k < list.size(); ++k) obj[names[k]] = list[k];
    maps.emplace_back();
    flatten_json_row("", obj, 0, maps.back());
  }
  ToolTable t = rows_from_maps(maps);
  // Header names first, in header order; flattened names keep their order after.
  auto rank = [&](const std::string& name) {
    for (size_t k = 0; k < names.size(); ++k)
      if (names[k] == name) return k;
    return names.size();
  };
  std::vector<size_t> order(t.names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rank(t.names[a]) < rank(t.names[b]); });
  ToolTable out;
  out.rows = t.rows;
  for (size_t i : order) {
    out.names.push_back(std::move(t.names[i]));
    out.columns.push_back(std::move(t.columns[i]));
  }
  return out;
}

}  // namespace kova::playground
