#pragma once
// The data API's answers to the GEX workspace's reads for tests: chains with
// the feed's misspelled keys, options-flow rows, the IV tracker, history and
// spikes, chart layers in both languages, net drift with level moves, the
// trade portal's follows (with "available") and per-leg trades, price bars
// and a levels answer. Each answer is chosen by the read path's prefix.
#include <optional>
#include <string>
#include <string_view>

namespace kova::testing {

class HttpServer;

// The JSON text of the answer to `path`, or none for a path it does not serve.
std::optional<std::string> gex_fake_answer(std::string_view path);

// Serves `gex_fake_answer` on the data API fake for every "/api/" path it
// knows, and the trade portal's follows, trades, follow and unfollow on the
// portal fake (its paths without "/trade-portal"; the writes answer
// {"ok":true} and are recorded by the server).
void route_gex_answers(HttpServer& api, HttpServer& portal);

// One zqf chain row as the stream sends it (misspelled accumulated keys).
std::string gex_fake_chain_row(std::string_view expiry, double strike, bool call, double bid_volume,
                               double ask_volume, double delta);

}  // namespace kova::testing
