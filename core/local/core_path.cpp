#include "core/local/core_path.h"

#include <charconv>
#include <algorithm>
#include <cmath>

#include "core/live/feed_helpers.h"
#include "core/time/date_text.h"

namespace kova::local {

void CoreArgs::set(std::string_view key, std::string_view value) {
  for (auto& [k, v] : items_)
    if (k == key) {
      v = value;
      return;
    }
  items_.emplace_back(key, value);
}

std::optional<std::string_view> CoreArgs::get(std::string_view key) const {
  for (const auto& [k, v] : items_)
    if (k == key) return v;
  return std::nullopt;
}

LocalRequest parse_core_path(std::string_view path) {
  LocalRequest r;
  if (path.size() > 4 && path.starts_with("core:")) path.remove_prefix(5);
  const size_t q = path.find('?');
  r.kind = path.substr(0, q);
  if (q == std::string_view::npos) return r;
  std::string_view rest = path.substr(q + 1);
  while (true) {
    const size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    if (const size_t eq = piece.find('='); eq != std::string_view::npos)
      r.args.set(piece.substr(0, eq), piece.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return r;
}

int64_t int_arg_or(const CoreArgs& args, std::string_view key, int64_t fallback) {
  const auto v = args.get(key);
  if (!v) return fallback;
  const auto n = live::parse_i64_text(*v);
  return n ? *n : fallback;
}

double float_arg_or_zero(const CoreArgs& args, std::string_view key) {
  const auto v = args.get(key);
  if (!v) return 0.0;
  return live::parse_f64_or_none(*v).value_or(0.0);
}

TapeWindow window_from_args(const CoreArgs& args) {
  if (auto since = args.get("since"))
    if (auto n = live::parse_i64_text(*since)) return WindowSince{*n};
  auto win = args.get("win");
  if (!win || win->empty() || *win == "day") return WindowDay{};
  std::string_view t = *win;
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || t.front() == '+' || t.front() == '-') return WindowDay{};
  uint32_t secs = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), secs);
  if (ec != std::errc() || p != t.data() + t.size()) return WindowDay{};
  return WindowLastSeconds{secs};
}

std::optional<bool> put_from_text(std::string_view t) {
  auto lower_is = [&](std::string_view word) {
    if (t.size() != word.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
      if ((t[i] | 0x20) != word[i]) return false;
    return true;
  };
  if (lower_is("p") || lower_is("put")) return true;
  if (lower_is("c") || lower_is("call")) return false;
  return std::nullopt;
}

std::optional<uint64_t> contract_key_from_args(const CoreArgs& args) {
  const auto expiry_text = args.get("expiry");
  if (!expiry_text) return std::nullopt;
  const auto day = parse_date_epoch_day(*expiry_text);
  if (!day) return std::nullopt;
  const auto strike_text = args.get("strike");
  if (!strike_text) return std::nullopt;
  const auto strike = live::parse_f64_or_none(*strike_text);
  if (!strike || !std::isfinite(*strike)) return std::nullopt;
  const auto right_text = args.get("right");
  if (!right_text) return std::nullopt;
  const auto put = put_from_text(*right_text);
  if (!put) return std::nullopt;
  const double thousandths = std::round(*strike * 1000.0);  // half away from zero
  if (*day < 0 || *day > 65535) return std::nullopt;
  if (!(thousandths >= 1.0 && thousandths <= 4'294'967'295.0)) return std::nullopt;
  return uint64_t(*day) << 33 | uint64_t(*put ? 1 : 0) << 32 | static_cast<uint64_t>(thousandths);
}

StrikeGridMetric metric_from_args(const CoreArgs& args) {
  static constexpr std::pair<std::string_view, StrikeGridMetric> kMetrics[] = {
      {"contracts", StrikeGridMetric::contracts},
      {"premium", StrikeGridMetric::premium},
      {"bought", StrikeGridMetric::bought},
      {"sold", StrikeGridMetric::sold},
      {"net_contracts", StrikeGridMetric::net_contracts},
      {"bought_premium", StrikeGridMetric::bought_premium},
      {"sold_premium", StrikeGridMetric::sold_premium},
      {"net_premium", StrikeGridMetric::net_premium},
      {"prints", StrikeGridMetric::prints},
  };
  if (auto m = args.get("metric"))
    for (const auto& [text, value] : kMetrics)
      if (text == *m) return value;
  return StrikeGridMetric::net_premium;
}

ContractOrder parse_contract_order(std::optional<std::string_view> text) {
  static constexpr std::pair<std::string_view, ContractOrder> kOrders[] = {
      {"premium", ContractOrder::premium},
      {"contracts", ContractOrder::contracts},
      {"prints", ContractOrder::prints},
      {"bought_premium", ContractOrder::bought_premium},
      {"sold_premium", ContractOrder::sold_premium},
      {"net_premium", ContractOrder::net_premium},
      {"largest_print", ContractOrder::largest_print},
  };
  if (text)
    for (const auto& [t, value] : kOrders)
      if (t == *text) return value;
  return ContractOrder::premium;
}

}  // namespace kova::local

namespace kova::local {

tl::expected<PrintsQuery, std::string> prints_query_from_args(
    const CoreArgs& args, std::optional<int64_t> newest_print_ms) {
  PrintsQuery q;
  PrintsFilter& f = q.filter;
  if (auto r = args.get("right")) {
    const auto put = put_from_text(*r);
    if (!put) return tl::unexpected(std::string("The right must be \"call\" or \"put\"."));
    f.right = *put ? 1 : 0;
  }
  f.contract = contract_key_from_args(args);
  if (auto e = args.get("expiry"))
    if (auto d = parse_date_epoch_day(*e); d && *d >= 0) f.expiry = static_cast<uint64_t>(*d);
  f.min = float_arg_or_zero(args, "min");
  const int64_t n = int_arg_or(args, "n", 0);
  f.n = n <= 0 ? 2000 : std::min<int64_t>(n, 50'000);
  f.size = static_cast<int32_t>(std::clamp<int64_t>(int_arg_or(args, "size", 0), INT32_MIN, INT32_MAX));
  if (auto v = args.get("newest")) f.newest = v->size() != 1 || *v != "0";
  const auto side = args.get("side");
  f.side = side == "bought" ? 0 : side == "sold" ? 1 : side == "mid" ? 2 : -1;
  q.from_ms = int_arg_or(args, "from", 0);
  if (auto last = args.get("last"))
    if (auto l = live::parse_i64_text(*last)) {
      const int64_t secs = std::clamp<int64_t>(*l, 1, 3600);
      q.from_ms = newest_print_ms ? *newest_print_ms - secs * 1000 : 0;
    }
  q.to_ms = int_arg_or(args, "to", kFarFutureMs);
  return q;
}

}  // namespace kova::local
