#include "core/follow/follows.h"

#include <cmath>
#include <map>
#include <numeric>
#include <utility>

#include "core/json/fields.h"
#include "core/text/query_text.h"

namespace kova::follow {

namespace {

bool follow_id_usable(std::string_view id) {
  if (id.empty() || id.size() > kMaxTradeIdLength) return false;
  for (const char c : id) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

bool follow_expiry_form(std::string_view e) {
  if (e.size() != 10 || e[4] != '-' || e[7] != '-') return false;
  for (size_t i = 0; i < e.size(); ++i)
    if (i != 4 && i != 7 && (e[i] < '0' || e[i] > '9')) return false;
  return true;
}

}  // namespace

std::string trade_portal_path(std::string_view route) {
  while (!route.empty() && route.front() == '/') route.remove_prefix(1);
  std::string out = "/api/trade-portal/";
  out += route;
  return out;
}

std::vector<std::string> parse_follows(const boost::json::value& answer) {
  std::vector<std::string> out;
  for (const boost::json::value& item : json_field_array(answer, "follows")) {
    if (const boost::json::string* s = item.if_string()) {
      out.emplace_back(s->data(), s->size());
    } else if (const boost::json::object* o = item.if_object()) {
      if (const boost::json::value* u = o->if_contains("user"); u && u->is_string())
        out.emplace_back(u->get_string().data(), u->get_string().size());
    }
  }
  return out;
}

std::optional<FollowsRead> follows_trades_path(const std::vector<std::string>& ids) {
  std::string joined;
  size_t used = 0;
  for (const std::string& id : ids) {
    if (used == kMaxTradeIds) break;
    if (!follow_id_usable(id)) continue;
    if (used++ > 0) joined += ',';
    joined += percent_encode_query(id);
  }
  if (used == 0) return std::nullopt;
  return FollowsRead{trade_portal_path("overlay/trades?users=" + joined + "&status=open&limit=100"),
                     kTradesRefreshSecs};
}

std::vector<FollowedTrade> parse_followed_trades(const boost::json::value& answer) {
  std::vector<FollowedTrade> out;
  std::map<std::pair<std::string, std::string>, size_t> index;
  for (const boost::json::value& row : json_field_array(answer, "trades")) {
    if (json_field_text(row, "status") != "OPEN") continue;
    std::string user = json_field_text(row, "user");
    std::string id = json_field_text(row, "strategyId");
    if (id.empty()) id = json_field_text(row, "id");
    auto [it, fresh] = index.try_emplace({user, id}, out.size());
    if (fresh) {
      FollowedTrade t;
      t.user = std::move(user);
      t.strategy_id = std::move(id);
      t.strategy = json_field_text(row, "strategy");
      t.chart_symbol = json_field_text(row, "chartSymbol");
      t.instrument = json_field_text(row, "instrument");
      out.push_back(std::move(t));
    }
    out[it->second].legs.push_back(row);
  }
  return out;
}

std::optional<double> follow_row_number(const boost::json::value& row, std::string_view key) {
  const boost::json::object* o = row.if_object();
  const boost::json::value* v = o ? o->if_contains(key) : nullptr;
  if (!v) return std::nullopt;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  if (v->is_string()) return parse_float_text(std::string_view(v->get_string()));
  return std::nullopt;
}

bool ticket_leg_valid(const TicketLeg& leg) {
  return leg.strike > 0 && std::isfinite(leg.strike) && leg.qty >= 1 && leg.qty <= 1000 &&
         follow_expiry_form(leg.expiry);
}

std::optional<std::vector<TicketLeg>> copy_trade_to_ticket(const FollowedTrade& trade) {
  if (trade.instrument != "option" || trade.legs.empty() || trade.legs.size() > 6) return std::nullopt;
  std::vector<TicketLeg> legs;
  legs.reserve(trade.legs.size());
  for (const boost::json::value& row : trade.legs) {
    if (json_field_text(row, "chartSymbol") != trade.chart_symbol) return std::nullopt;
    TicketLeg leg;
    leg.qty = 1;
    if (const std::optional<double> q = follow_row_number(row, "qty"); q && std::isfinite(*q)) {
      const double whole = std::min(std::floor(std::max(*q, 1.0)), 4294967295.0);
      leg.qty = static_cast<uint32_t>(std::min(whole, 1000.0));
    }
    leg.is_buy = json_field_text(row, "action") != "SELL";
    leg.is_call = json_field_text(row, "side") != "PUT";
    const std::optional<double> strike = follow_row_number(row, "strike");
    if (!strike || !std::isfinite(*strike)) return std::nullopt;
    leg.strike = *strike;
    leg.expiry = json_field_text(row, "expiry").substr(0, 10);
    legs.push_back(std::move(leg));
  }
  uint32_t g = 0;
  for (const TicketLeg& l : legs) g = std::gcd(g, l.qty);
  if (g == 0) g = 1;
  for (TicketLeg& l : legs) {
    l.qty /= g;
    if (!ticket_leg_valid(l)) return std::nullopt;
  }
  return legs;
}

bool is_follow_write_path(std::string_view path) { return path == kFollowPath || path == kUnfollowPath; }

}  // namespace kova::follow
