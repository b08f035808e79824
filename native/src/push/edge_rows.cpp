#include "native/src/push/edge_rows.h"

#include <cmath>

#include <boost/json.hpp>

#include "core/json/json.h"

namespace kova {
namespace edge_rows_detail {

std::optional<double> number_of(const boost::json::value* v) {
  if (!v) return std::nullopt;
  double d;
  if (v->is_double())
    d = v->get_double();
  else if (v->is_int64())
    d = static_cast<double>(v->get_int64());
  else if (v->is_uint64())
    d = static_cast<double>(v->get_uint64());
  else
    return std::nullopt;
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<double> num(const boost::json::object& o, std::string_view key) {
  return number_of(o.if_contains(key));
}

std::string text(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

History history(const boost::json::object& o, std::string_view key) {
  History out;
  const boost::json::value* v = o.if_contains(key);
  if (!v || !v->is_array()) return out;
  out.reserve(v->get_array().size());
  for (const boost::json::value& e : v->get_array()) out.push_back(number_of(&e));
  return out;
}

}  // namespace edge_rows_detail

std::optional<EdgeInputRow> next_edge_input_row(EdgeRowCursor& cursor) {
  using namespace edge_rows_detail;
  while (cursor.next < cursor.rows.size()) {
    const boost::json::value& el = cursor.rows[cursor.next++];
    const boost::json::object* o = el.if_object();
    if (!o) continue;
    const boost::json::value* sym = o->if_contains("symbol");
    if (!sym || !sym->is_string() || sym->get_string().empty()) continue;
    EdgeInputRow r;
    if (const boost::json::value* fpv = o->if_contains("fp"); fpv && fpv->is_object()) {
      const boost::json::object& fp = fpv->get_object();
      r.iv_hist = history(fp, "iv_hist");
      r.vrp_hist = history(fp, "vrp_hist");
      r.rv_up = num(fp, "rv_up");
      r.rv_down = num(fp, "rv_down");
      r.call_iv = num(fp, "call_iv");
      r.put_iv = num(fp, "put_iv");
      r.last = text(fp, "last");
    }
    r.symbol = sym->get_string();
    r.spot = num(*o, "spot");
    r.expiry = text(*o, "expiry");
    r.dte = num(*o, "dte");
    r.iv = num(*o, "iv");
    r.iv_rank = num(*o, "iv_rank");
    r.iv_percentile = num(*o, "iv_percentile");
    r.iv_z = num(*o, "iv_z");
    r.rv_fwd = num(*o, "rv_fwd");
    r.rv_source = text(*o, "rv_source");
    r.vrp = num(*o, "vrp");
    r.vrp_z = num(*o, "vrp_z");
    r.vrp_call = num(*o, "vrp_call");
    r.vrp_put = num(*o, "vrp_put");
    r.vrp_call_z = num(*o, "vrp_call_z");
    r.vrp_put_z = num(*o, "vrp_put_z");
    r.event_multiplier = num(*o, "event_multiplier");
    r.rv_fwd_adj = num(*o, "rv_fwd_adj");
    r.vrp_adj = num(*o, "vrp_adj");
    r.composite = num(*o, "composite");
    r.next_earnings = text(*o, "next_earnings");
    r.earnings_flag = text(*o, "earnings_flag");
    const boost::json::value* passes = o->if_contains("passes");
    r.passes = passes && passes->is_bool() && passes->get_bool();
    r.as_of = text(*o, "as_of");
    if (!passes) {
      if (const boost::json::value* e = o->if_contains("error"); e && e->is_string())
        r.error = std::string(e->get_string());
    }
    return r;
  }
  return std::nullopt;
}

std::vector<double> recent_present_values(const History& history) {
  std::vector<double> out;
  for (const auto& v : history)
    if (v) out.push_back(*v);
  if (out.size() > 252) out.erase(out.begin(), out.end() - 252);
  return out;
}

std::string plain_number_text(double value) { return json::format_double_plain(value); }

}  // namespace kova
