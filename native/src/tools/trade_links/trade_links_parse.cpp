#include <algorithm>
#include <cmath>

#include <boost/json.hpp>

#include "core/json/fields.h"
#include "core/text/white_space.h"
#include "native/src/tools/trade_links/trade_links.h"

namespace kova::tools::trade_links {

namespace trade_links_parse_detail {


// A finite number, or a text that reads as one.
std::optional<double> number_field(const boost::json::object& o, std::string_view key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v) return std::nullopt;
  std::optional<double> d;
  if (v->is_number()) d = v->to_number<double>();
  if (v->is_string()) d = parse_float_text(trim_white_space(std::string_view(v->get_string())));
  if (!d || !std::isfinite(*d)) return std::nullopt;
  return d;
}

TradeLink link_of(const boost::json::value& v) {
  TradeLink link;
  const boost::json::object* o = v.if_object();
  if (!o) return link;
  link.label = json_field_text(v, "label");
  link.provider_label = json_field_text(v, "provider_label");
  link.kind = json_field_text(v, "kind");
  if (const auto* e = o->if_contains("enabled"); e && e->is_bool()) link.enabled = e->get_bool();
  if (const auto* r = o->if_contains("routes"); r && r->is_object()) {
    for (const auto& [key, on] : r->get_object())
      if (on.is_bool() && on.get_bool()) link.routes.emplace_back(key);
    std::sort(link.routes.begin(), link.routes.end());
  }
  if (const auto* f = o->if_contains("fields"); f && f->is_object()) {
    link.account_type = json_field_text(*f, "_account_type");
    link.size = number_field(f->get_object(), "contract_size");
    if (!link.size) link.size = number_field(f->get_object(), "divisor");
  }
  link.last_test = parse_link_check(o->if_contains("last_test"));
  const boost::json::value* order = o->if_contains("last_order");
  link.last_order = parse_link_check(order ? order : o->if_contains("last_publish"));
  return link;
}

}  // namespace trade_links_parse_detail

std::optional<LinkCheck> parse_link_check(const boost::json::value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  LinkCheck check;
  check.detail = std::string(utf8_first_chars(json_field_text(*value, "detail"), 160));
  check.at = json_field_text(*value, "at");
  const boost::json::value* ok = value->get_object().if_contains("ok");
  check.ok = ok && ok->is_bool() && ok->get_bool();
  return check;
}

Result<TradeLinksModel> parse_execution_links(const boost::json::value& answer) {
  TradeLinksModel model;
  const boost::json::object* o = answer.if_object();
  if (!o) return model;
  if (const auto* auth = o->if_contains("authenticated");
      auth && auth->is_bool() && !auth->get_bool())
    return fail(std::string(kPortalRefused), ErrorKind::refused);
  for (const boost::json::value& item : json_field_array(answer, "connections"))
    model.links.push_back(trade_links_parse_detail::link_of(item));
  return model;
}

}  // namespace kova::tools::trade_links
