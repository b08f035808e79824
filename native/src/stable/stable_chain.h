#pragma once
// The STABLE CHAIN: the desk's shared chain choice (underlyings, expiry cycle,
// strike window, refresh period), the request it builds, the fetch of the
// platform's Stable chain and the open-interest map built from it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

#include "native/src/layout/desk_layout.h"
#include "platform/error.h"

namespace kova {

// Upper-cased symbols of a text split at ",", " " and ";": 1-12 characters of
// letters, digits, "." and "^"; duplicates dropped; at most 8, in text order.
std::vector<std::string> parse_underlyings(std::string_view text);

// Keeps A-Z, a-z, 0-9, "-", "." and "_"; every other byte as "%XX".
std::string encode_query_value(std::string_view text);

// A weekly option root's index: SPXW, NDXP, RUTW, VIXW; any other text as it is.
std::string weekly_to_index(std::string s);

// What the underlyings field keeps of a typed text: A-Z, a-z, 0-9, space, ","
// and "." up to 80 kept characters, upper-cased.
std::string underlyings_field_text(std::string_view typed);

// The two axis parameters the choice gives a pane of the tool with this id
// (`Tool::chain_params`); empty for a tool that does not follow the chain.
std::vector<std::pair<std::string, std::string>> chain_choice_options(std::string_view tool_id,
                                                                      const Choice& choice);

// The request path of a choice, and its underlyings; none when no underlying
// is usable.
struct StableRequest {
  std::string path;
  std::vector<std::string> underlyings;
};
std::optional<StableRequest> stable_request_for(const Choice& choice);

// ---- the fetch ----

// root + yymmdd + C/P + strike x1000 in at least 8 digits.
std::string contract_symbol(std::string_view root, int64_t epoch_day, bool put,
                            uint32_t strike_milli);

// The first key of `keys` that holds a number, or a text that reads as one
// once "," are removed and it is trimmed.
std::optional<double> stable_json_first_key(const boost::json::value& row,
                                            std::initializer_list<std::string_view> keys);

struct ChainSummary {
  std::vector<std::pair<std::string, uint64_t>> per_underlying;
  int64_t fetched_at_ms = 0;
  uint64_t rows = 0;
  uint64_t contracts = 0;
  bool partial = false;
};

using OpenInterestMap = std::unordered_map<std::string, uint32_t>;

struct StableFetched {
  ChainSummary summary;
  OpenInterestMap open_interest;
};

// Where each underlying's rows go (the per-underlying chain store installs
// it): canonical ticker and a copy of the answer holding only its rows.
using ChainIngest =
    std::function<void(const std::string& ticker, const boost::json::value& document)>;
void set_chain_ingest(ChainIngest ingest);

// The platform answer turned into the summary and map; `now_ms` is the time
// the answer arrived.
StableFetched parse_stable_answer(const boost::json::value& answer,
                                  const std::vector<std::string>& requested, int64_t now_ms);

// platform_fetch of the path, then parse_stable_answer. Errors are the
// platform client's texts ("401" among them). Blocking.
Result<StableFetched> stable_chain_fetch(const std::string& access_token, const std::string& path,
                                         const std::vector<std::string>& requested);

// ---- the open-interest map of the last successful fetch ----

std::optional<uint32_t> stable_oi_get(std::string_view contract);
size_t stable_oi_size();
void stable_oi_replace(OpenInterestMap map);

}  // namespace kova
