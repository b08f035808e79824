#include "core/chain/option_chain_rows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>

#include <boost/json/value.hpp>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_index.h"
#include "core/greeks/greeks_board.h"
#include "core/json/fields.h"
#include "core/text/expiry_text.h"
#include "core/time/gex_dates.h"

namespace kova {

namespace chain_rows_detail {

std::string chain_upper_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

constexpr double kOneDayYears = 1.0 / 365.25;
constexpr double kThirtyDaysYears = 30.0 / 365.25;

double underlying_of(const boost::json::value& row) {
  return json_first_number(row, {"Underlying Price", "UnderlyingPrice", "underlying_price", "Underlying_Price"});
}

// Gamma from vega, or from Black-Scholes (rate 0.05, no dividend), for rows
// that carry no gamma.
double derived_gamma(double s, double k, double t, double sigma, double vega) {
  if (s <= 0) return 0;
  const double tp = t > 0 ? t : kThirtyDaysYears;
  if (vega > 1e-12) {
    const double g = vega * 100.0 / (s * s * sigma * tp);
    if (g > 1e-12) return g;
  }
  const double sq = std::sqrt(tp);
  const double d1 = (std::log(s / k) + (0.5 * sigma * sigma + 0.05) * tp) / (sigma * sq);
  return std::exp(-d1 * d1 / 2.0) / 2.5066282746310002 / (s * sigma * sq);
}

// Time to expiry in years for the gamma fallback. An expiry dated today
// (its day began at midnight UTC, so -1 < d < 0) counts as one day, not as
// the 30-day default: a same-day contract is the shortest-dated, not a
// month away.
double expiry_years(std::string_view expiry, double today_days) {
  const std::optional<int64_t> day = parse_iso_day_number(expiry);
  if (!day) return 0;
  const double d = static_cast<double>(*day) - today_days;
  if (d >= 0) return std::max(d / 365.25, kOneDayYears);
  if (d > -1) return kOneDayYears;
  return 0;
}

}  // namespace chain_rows_detail

void set_row_exposures(OptionChainRow& r) {
  const double sign = r.is_call ? 1.0 : -1.0;
  const double s2 = r.spot * r.spot;
  r.exposure_oi_1pct = sign * r.gamma * r.open_interest * s2 * 0.01;
  r.exposure_oi = sign * r.gamma * r.open_interest * r.spot;
  r.exposure_volume = sign * r.gamma * r.volume * r.spot;
  r.exposure_delta_1pct = sign * r.gamma * r.delta * s2 * 0.01;
}

OptionChainModel read_chain_rows(const boost::json::value& answer, double today_days) {
  namespace d = chain_rows_detail;
  OptionChainModel out;
  out.summary = chainnote::parse_chain_rows(answer);
  const boost::json::object* top = answer.if_object();
  if (!top) return out;
  out.timestamp = json_field_text(answer, "timestamp");
  if (const boost::json::value* p = top->if_contains("partial")) out.partial = p->is_bool() && p->get_bool();
  const std::span<const boost::json::value> rows = json_field_array(answer, "data");
  for (size_t i = 0; i < rows.size() && i < 5; ++i) {
    const double u = d::underlying_of(rows[i]);
    if (u > 0) {
      out.spot = u;
      break;
    }
  }
  out.rows.reserve(rows.size());
  for (const boost::json::value& row : rows) {
    OptionChainRow r;
    r.strike = json_first_number(row, {"Strike", "Strike Price", "strike"});
    if (!(r.strike > 0)) continue;
    std::string type = json_field_text(row, "Option Type");
    if (type.empty()) type = json_field_text(row, "optionType");
    type = d::chain_upper_ascii(std::move(type));
    r.is_call = type == "CALL" || type == "C";
    const std::string expiry_raw = json_field_text(row, "Expiry Date");
    r.expiry = expiry_display_text(expiry_raw);
    if (r.expiry.empty()) r.expiry = expiry_raw.substr(0, std::min<size_t>(10, expiry_raw.size()));
    const double underlying = d::underlying_of(row);
    r.volume = json_first_number(
        row, {"Volume", "volume", "Volume accumelated", "Volume accumulated", "total_volume", "Total Volume"});
    r.open_interest = json_first_number(
        row, {"Open Interest", "open_interest", "OI", "OpenInterest", "Open_Interest", "openInterest"});
    r.delta = json_first_number(row, {"Delta", "Delta ( ask - bid )", "Delta accumelated", "Delta accumulated", "delta"});
    r.vega = json_first_number(row, {"Vega", "vega"});
    const double gamma = json_first_number(row, {"Gamma", "gamma"});
    r.theta = json_first_number(row, {"Theta", "theta"});
    r.lambda = json_first_number(row, {"Lambda", "lambda"});
    r.iv = json_first_number(row, {"Implied Vol", "Implied Volatility", "iv", "implied_volatility"});
    r.bid_volume = json_first_number(row, {"Bid Volume", "BidVolume", "bid_volume"});
    r.ask_volume = json_first_number(row, {"Ask Volume", "AskVolume", "ask_volume"});
    r.bid_volume_acc =
        json_first_number(row, {"Bid Volume accumelated", "Bid Volume accumulated", "bid_volume_accumulated",
                                "bid_volume_acc", "Bid Volume", "BidVolume", "bid_volume"});
    r.ask_volume_acc =
        json_first_number(row, {"Ask Volume accumelated", "Ask Volume accumulated", "ask_volume_accumulated",
                                "ask_volume_acc", "Ask Volume", "AskVolume", "ask_volume"});
    r.total_premium = json_first_number(row, {"Total Premium", "Overall Premium"});
    r.mid = json_first_number(row, {"Mid", "mid"});
    if (r.mid == 0) {
      const double bid = json_first_number(row, {"Bid", "bid"});
      const double ask = json_first_number(row, {"Ask", "ask"});
      r.mid = bid > 0 && ask > 0 ? (bid + ask) * 0.5 : json_first_number(row, {"Last", "last", "last_trade_price"});
    }
    r.moneyness = d::chain_upper_ascii(json_field_text(row, "Moneyness"));
    if (gamma > 1e-12) {
      r.gamma = gamma;
    } else {
      const double s = underlying > 0 ? underlying : out.spot;
      double sigma = json_first_number(row, {"Implied Volatility", "iv", "implied_volatility"});
      if (sigma > 0) {
        if (sigma >= 2) sigma /= 100.0;
      } else {
        sigma = 0.2;
      }
      r.gamma = d::derived_gamma(s, r.strike, d::expiry_years(r.expiry, today_days), sigma, r.vega);
      if (!std::isfinite(r.gamma)) r.gamma = 0;
    }
    // Without a chain price the exposures use 100, so that rows still rank
    // by gamma and open interest.
    r.spot = underlying > 0 ? underlying : out.spot > 0 ? out.spot : 100.0;
    set_row_exposures(r);
    if (!r.expiry.empty()) out.expiries.push_back(r.expiry);
    out.rows.push_back(std::move(r));
  }
  std::sort(out.expiries.begin(), out.expiries.end());
  out.expiries.erase(std::unique(out.expiries.begin(), out.expiries.end()), out.expiries.end());
  return out;
}

OptionChainModel read_chain_rows(const boost::json::value& answer) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const double days = std::chrono::duration<double>(now).count() / 86400.0;
  return read_chain_rows(answer, days);
}

std::optional<local::LocalAnswer> chain_live_refresh(const local::LocalAnswer& model, const GreeksBoard& board) {
  const OptionChainModel* chain = model.get<OptionChainModel>();
  if (!chain || !board_has_figures(board)) return std::nullopt;
  const std::unordered_map<uint64_t, const GreeksRow*> index = index_chain_by_contract(board);
  const bool percent = std::any_of(chain->rows.begin(), chain->rows.end(), [](const OptionChainRow& r) { return r.iv > 3; });
  const double spot = board.figures->spot;
  OptionChainModel out;
  out.summary = chain->summary;
  out.expiries = chain->expiries;
  out.timestamp = chain->timestamp;
  out.partial = chain->partial;
  out.spot = spot;
  out.rows = chain->rows;
  for (OptionChainRow& r : out.rows) {
    if (const std::optional<int64_t> day = parse_iso_day_number(r.expiry))
      if (const std::optional<uint64_t> key = chain_contract_key(*day, r.is_call ? 0 : 1, r.strike)) {
        const auto it = index.find(*key);
        if (it != index.end()) {
          const GreeksRow& g = *it->second;
          r.gamma = g.gamma;
          r.delta = g.delta;
          r.vega = g.vega / 100.0;
          r.theta = g.theta / 365.0;
          r.iv = percent ? g.iv * 100.0 : g.iv;
          if (std::isfinite(g.volume)) r.volume = std::max(r.volume, g.volume);
          r.mid = g.live_mid > 0 ? g.live_mid : g.price;
          r.spot = spot;
        }
      }
    set_row_exposures(r);
  }
  return local::LocalAnswer::of(std::move(out));
}

std::vector<StrikeTotals> chain_strike_totals(const std::vector<OptionChainRow>& rows, std::string_view expiry,
                                              std::string_view side) {
  std::vector<StrikeTotals> out;
  const bool all_expiries = expiry == "all";
  const bool calls_only = side == "C";
  const bool both = side == "all";
  for (const OptionChainRow& r : rows) {
    if (!all_expiries && r.expiry != expiry) continue;
    if (!both && r.is_call != calls_only) continue;
    auto it = std::lower_bound(out.begin(), out.end(), r.strike, [](const StrikeTotals& t, double k) {
      return std::strong_order(t.strike, k) < 0;
    });
    if (it == out.end() || std::strong_order(it->strike, r.strike) != 0) {
      StrikeTotals fresh;
      fresh.strike = r.strike;
      it = out.insert(it, fresh);
    }
    StrikeTotals& t = *it;
    (r.is_call ? t.call_volume : t.put_volume) += r.volume;
    (r.is_call ? t.call_oi : t.put_oi) += r.open_interest;
    t.exposure_oi_1pct_net += r.exposure_oi_1pct;
    (r.is_call ? t.exposure_oi_1pct_calls : t.exposure_oi_1pct_puts) += r.exposure_oi_1pct;
    t.exposure_oi_net += r.exposure_oi;
    (r.is_call ? t.exposure_oi_calls : t.exposure_oi_puts) += r.exposure_oi;
    t.exposure_volume_net += r.exposure_volume;
    t.exposure_delta_1pct_net += r.exposure_delta_1pct;
    (r.is_call ? t.exposure_delta_1pct_calls : t.exposure_delta_1pct_puts) += r.exposure_delta_1pct;
  }
  return out;
}

}  // namespace kova
