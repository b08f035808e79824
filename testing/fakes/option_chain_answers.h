#pragma once
// The data API's option-chain answers for tests and benchmarks, around the
// shared synthetic day's first ticker (near 6,000): the stable, zqf_legacy
// and zqf2 sources, each with its own column names, and the awkward forms the
// chain panes must read (no spot in the first rows, IV in percent, a partial
// answer, "optionType" in place of "Option Type").
#include <cstdint>
#include <string>

namespace kova::testing {

enum class ChainAnswerForm : uint8_t { stable, zqf_legacy, zqf2 };

struct ChainAnswerShape {
  ChainAnswerForm form = ChainAnswerForm::stable;
  double spot = 6000;
  int strikes = 20;           // per expiry, 5 apart, centred on the spot
  int expiries = 2;           // from `first_expiry`, a week apart
  int64_t first_expiry = 0;   // day number
  int rows_without_spot = 0;  // leading rows that carry no underlying price
  bool percent_iv = false;    // 25.0 rather than 0.25
  bool partial = false;
  bool lower_case_type = false;  // "optionType": "c"/"p" with an empty "Option Type"
  bool no_gamma = false;         // leave gamma and vega out (the reader derives gamma)
};

// Calls then puts per strike, expiries in order, every row with bid/ask
// volumes (five-minute and accumulated), greeks, mid and moneyness.
std::string option_chain_answer(const ChainAnswerShape& shape);

}  // namespace kova::testing
