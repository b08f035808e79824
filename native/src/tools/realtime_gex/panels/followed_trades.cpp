#include "native/src/tools/realtime_gex/panels/followed_trades.h"

#include <algorithm>
#include <cmath>

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "core/json/fields.h"
#include "core/text/symbol_text.h"
#include "core/text/white_space.h"
#include "native/src/charts/gex_marks.h"

namespace kova::tools::realtime_gex {

namespace {

std::optional<double> trade_finite(const boost::json::value& leg, std::string_view key) {
  const std::optional<double> v = follow::follow_row_number(leg, key);
  return v && std::isfinite(*v) ? v : std::nullopt;
}

std::string trade_upper(std::string_view text) { return to_upper_text(trim_white_space(text)); }

std::string trade_price_text(double v) {
  if (v == std::floor(v) && std::abs(v) < 1e15) return fmt::format("{:.0f}", v);
  return fmt::format("{}", v);
}

std::string trade_qty_text(const boost::json::value& leg) {
  const std::optional<double> q = trade_finite(leg, "qty");
  return fmt::format("{:.0f}", q ? std::abs(*q) : 1.0);
}

// "1,234" grouping of a whole number of dollars.
std::string trade_grouped(double whole) {
  std::string digits = fmt::format("{:.0f}", whole);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

}  // namespace

std::string trade_symbol_key(std::string_view symbol) {
  std::string key = trade_upper(symbol);
  if (const size_t colon = key.rfind(':'); colon != std::string::npos) key = key.substr(colon + 1);
  return key == "SPX" ? "SPXW" : key == "NDX" ? "NDXP" : key == "RUT" ? "RUTW" : key;
}

std::vector<FollowedTradeMark> followed_trade_marks(const std::vector<follow::FollowedTrade>& trades,
                                                    std::string_view symbol) {
  const std::string pane_key = trade_symbol_key(symbol);
  const std::string pane_upper = trade_upper(symbol);
  std::vector<FollowedTradeMark> out;
  for (const follow::FollowedTrade& t : trades) {
    if (t.legs.empty() || !t.legs.front().is_object()) continue;
    const boost::json::value& first = t.legs.front();
    const bool option = to_lower_text(t.instrument) == "option";
    if (option ? trade_symbol_key(t.chart_symbol) != pane_key : trade_upper(t.chart_symbol) != pane_upper) continue;
    double level = 0;
    if (const std::optional<double> primary = trade_finite(first, option ? "strike" : "entryPrice")) {
      level = *primary;
    } else {
      const std::optional<double> fallback = trade_finite(first, "level");
      if (!fallback) continue;
      level = *fallback;
    }
    if (!(level > 0)) continue;
    FollowedTradeMark m;
    m.level = level;
    std::optional<double> pnl;
    for (const boost::json::value& leg : t.legs) {
      if (const std::optional<double> e = trade_finite(leg, "entryTimeMs"))
        m.entry_ms = std::min(m.entry_ms.value_or(charts::saturating_int64(*e)), charts::saturating_int64(*e));
      if (const std::optional<double> p = trade_finite(leg, "pnl")) pnl = pnl.value_or(0) + *p;
    }
    m.is_buy = option ? ascii_upper_text(json_field_text(first, "action")) != "SELL"
                      : ascii_upper_text(json_field_text(first, "side")) != "SHORT";
    const std::string sym = trade_upper(t.chart_symbol);
    const std::string_view buy = m.is_buy ? "BUY" : "SELL";
    std::string line;
    auto right_of = [](const boost::json::value& leg) {
      return ascii_upper_text(json_field_text(leg, "side")) == "PUT" ? "P" : "C";
    };
    if (option && t.legs.size() == 1) {
      line = fmt::format("{} {} {}{} \u00d7{}", buy, sym, trade_price_text(level), right_of(first), trade_qty_text(first));
    } else if (option) {
      std::string legs;
      for (const boost::json::value& leg : t.legs) {
        if (!legs.empty()) legs += " / ";
        const bool sell = ascii_upper_text(json_field_text(leg, "action")) == "SELL";
        legs += fmt::format("{}{} {}{}", sell ? "\u2212" : "+", trade_qty_text(leg),
                            trade_price_text(trade_finite(leg, "strike").value_or(0)), right_of(leg));
      }
      line = fmt::format("{} {} {}", t.strategy.empty() ? "Strategy" : t.strategy, sym, legs);
    } else {
      line = fmt::format("{} {} \u00d7{} @ {}", buy, sym, trade_qty_text(first), trade_price_text(level));
    }
    std::string pnl_text = "P&L \u2014";
    if (pnl) {
      const double mag = std::abs(*pnl);
      // The two-decimal form below 1000 is chosen before rounding: 999.999 reads "1000.00".
      const std::string digits = mag >= 1000 ? trade_grouped(std::round(mag)) : fmt::format("{:.2f}", mag);
      pnl_text = std::string(*pnl > 0 ? "+" : *pnl < 0 ? "\u2212" : "") + "$" + digits;
      m.colour = *pnl > 0 ? ui::Color::rgb8(38, 166, 154) : *pnl < 0 ? ui::Color::rgb8(239, 83, 80)
                                                         : ui::Color::rgb8(149, 152, 161);
    } else {
      m.colour = ui::Color::rgb8(149, 152, 161);
    }
    m.text = line + " \u00b7 " + pnl_text;
    const std::string copied = json_field_text(first, "copiedFrom");
    if (!copied.empty()) {
      m.is_copy = true;
      m.text += " \u00b7 \u21b3 copy of " + copied;
    }
    m.trader = t.user;
    m.label = t.user.empty() ? m.text : t.user + ": " + m.text;
    out.push_back(std::move(m));
  }
  std::stable_sort(out.begin(), out.end(), [](const FollowedTradeMark& a, const FollowedTradeMark& b) {
    return a.entry_ms.value_or(0) > b.entry_ms.value_or(0);
  });
  if (out.size() > 15) out.resize(15);
  return out;
}

TradeLine trade_line_of(const FollowedTradeMark& mark) {
  return TradeLine{mark.entry_ms, mark.label, mark.level, mark.colour, mark.is_buy, mark.is_copy};
}

}  // namespace kova::tools::realtime_gex
