#include "testing/fakes/option_chain_answers.h"

#include <algorithm>
#include <cmath>

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "core/time/market_calendar.h"

namespace kova::testing {

std::string option_chain_answer(const ChainAnswerShape& s) {
  namespace json = boost::json;
  json::array rows;
  int index = 0;
  const double base = std::round(s.spot / 5) * 5 - 5.0 * (s.strikes / 2);
  for (int e = 0; e < s.expiries; ++e) {
    const std::string expiry = day_text(s.first_expiry + 7 * e);
    for (int k = 0; k < s.strikes; ++k) {
      const double strike = base + 5.0 * k;
      for (const bool call : {true, false}) {
        json::object r;
        const double m = (s.spot - strike) / s.spot * (call ? 1 : -1);
        const double delta = (call ? 1 : -1) * std::clamp(0.5 + m * 20, 0.02, 0.98);
        const double vol = 50 + ((k * 37 + e * 11 + (call ? 0 : 5)) % 90);
        const double iv = 0.14 + 0.002 * std::abs(k - s.strikes / 2);
        const std::string type = call ? "CALL" : "PUT";
        switch (s.form) {
          case ChainAnswerForm::stable:
            r["Strike"] = strike;
            r["Expiry Date"] = expiry;
            if (s.lower_case_type) {
              r["Option Type"] = "";
              r["optionType"] = call ? "c" : "p";
            } else {
              r["Option Type"] = type;
            }
            r["Volume"] = vol;
            r["Open Interest"] = vol * 12;
            r["Delta"] = delta;
            if (!s.no_gamma) {
              r["Gamma"] = 0.004 * std::exp(-m * m * 400);
              r["Vega"] = 1.2;
            }
            r["Theta"] = -2.1;
            r["Implied Volatility"] = s.percent_iv ? iv * 100 : iv;
            r["Bid Volume"] = std::floor(vol * 0.1);
            r["Ask Volume"] = std::floor(vol * 0.15);
            r["Bid Volume accumulated"] = std::floor(vol * 0.4);
            r["Ask Volume accumulated"] = vol - std::floor(vol * 0.4);
            r["Mid"] = std::max(0.05, (call ? s.spot - strike : strike - s.spot) + 12);
            r["Moneyness"] = m > 0.001 ? "itm" : m < -0.001 ? "otm" : "atm";
            if (index >= s.rows_without_spot) r["Underlying Price"] = s.spot;
            break;
          case ChainAnswerForm::zqf_legacy:
            r["strike"] = strike;
            r["Expiry Date"] = expiry + "T20:00:00Z";
            r["optionType"] = call ? "C" : "P";
            r["volume"] = vol;
            r["open_interest"] = vol * 12;
            r["delta"] = delta;
            if (!s.no_gamma) r["gamma"] = 0.004 * std::exp(-m * m * 400);
            r["iv"] = s.percent_iv ? iv * 100 : iv;
            r["Bid Volume accumelated"] = std::floor(vol * 0.4);
            r["Ask Volume accumelated"] = vol - std::floor(vol * 0.4);
            r["bid"] = 1.0;
            r["ask"] = 1.4;
            if (index >= s.rows_without_spot) r["underlying_price"] = s.spot;
            break;
          case ChainAnswerForm::zqf2:
            r["Strike Price"] = std::to_string(static_cast<int>(strike));
            r["Expiry Date"] = expiry.substr(0, 4) + expiry.substr(5, 2) + expiry.substr(8, 2);
            r["Option Type"] = call ? "C" : "P";
            r["Volume accumulated"] = vol;
            r["OI"] = vol * 12;
            r["Delta accumulated"] = delta;
            if (!s.no_gamma) r["Gamma"] = 0.004 * std::exp(-m * m * 400);
            r["Implied Vol"] = s.percent_iv ? iv * 100 : iv;
            r["bid_volume_acc"] = std::floor(vol * 0.4);
            r["ask_volume_acc"] = vol - std::floor(vol * 0.4);
            r["last"] = 2.5;
            if (index >= s.rows_without_spot) r["UnderlyingPrice"] = s.spot;
            break;
        }
        rows.push_back(std::move(r));
        ++index;
      }
    }
  }
  json::object out;
  out["data"] = std::move(rows);
  out["timestamp"] = day_text(s.first_expiry) + "T14:30:00Z";
  if (s.partial) out["partial"] = true;
  return json::serialize(out);
}

}  // namespace kova::testing
