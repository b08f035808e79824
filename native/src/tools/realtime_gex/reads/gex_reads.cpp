#include "native/src/tools/realtime_gex/reads/gex_reads.h"

#include <fmt/format.h>

#include "core/chain/chain_answer.h"
#include "core/chart/etf_proxy.h"
#include "core/follow/follows.h"
#include "core/text/outside_text.h"
#include "core/text/symbol_text.h"
#include "core/ticker/canonical_ticker.h"
#include "native/src/charts/level_road.h"
#include "native/src/tools/realtime_gex/answers/gex_answers.h"
#include "native/src/tools/realtime_gex/answers/live_chain.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"
#include "native/src/tools/realtime_gex/reads/net_drift_reads.h"

namespace kova::tools::realtime_gex {

namespace {

bool gex_param_is(const ReadParams& p, std::string_view key, std::string_view value) { return p.param(key) == value; }

void gex_add_unique(std::vector<ReadRequest>& out, ReadRequest r) {
  if (!same_read_listed(out, r)) out.push_back(std::move(r));
}

void gex_remove(std::vector<ReadRequest>& out, std::string_view path, uint64_t secs) {
  std::erase_if(out, [&](const ReadRequest& r) { return r.path == path && r.refresh_secs == secs; });
}

std::string gex_largest_prints_path(const std::string& root, bool zero_dte) {
  return "/api/options-flow/flow?ticker=" + root + "&underlying=" + root +
         "&limit=40&min_premium=25000&sort_by=premium&sort_dir=desc" + (zero_dte ? "&max_dte=0" : "");
}

}  // namespace

std::vector<ReadRequest> realtime_gex_reads(const ReadParams& params, const GexClocks& clocks) {
  std::vector<ReadRequest> out;
  if (!read_path_symbol_ok(params.symbol)) return out;
  const std::string s(params.symbol);
  const std::string root = weekly_option_root(s);
  const std::string ticker = canonical_ticker(s);
  const ReadRequest chain = gex_stable_chain_read(params);
  const int64_t h = clocks.wall_s < 0 ? 0 : clocks.wall_s / 3600 * 3600;
  out.reserve(10);
  out.push_back(gex_price_bars_path(params, clocks.wall_s));
  out.push_back({"/api/iv-tracking/tv?symbol=" + s, 40});
  out.push_back(chain);
  out.push_back(gex_live_chain_request(s));
  out.push_back(gex_chain_backup_request(s));
  out.push_back({gex_largest_prints_path(root, true), 60});
  out.push_back({gex_largest_prints_path(root, false), 60});
  out.push_back({"/api/iv-tracking/tv/history?symbol=" + s + "&interval=5m&from=" + std::to_string(h - 255'600) +
                     "&to=" + std::to_string(h + 3600),
                 120});
  out.push_back({"core:greeks?symbol=" + ticker, 5});
  out.push_back({fmt::format("core:greeks?symbol={}&seed={:x}", ticker, text_fingerprint(chain.path)), 5});
  return out;
}

bool gex_own_chain_reads(const ReadParams& params, const Answers& answers, int64_t now_ms) {
  if (!params.params) return false;
  const charts::LevelRequests lr = charts::level_requests_for_pane(
      params.symbol, *params.params, params.lang == Lang::ar, answers, now_ms, params.device_levels);
  return std::holds_alternative<charts::level_state::OwnChain>(lr.state) ||
         (std::holds_alternative<charts::level_state::Waiting>(lr.state) && !gex_non_option_member(params.symbol));
}

std::optional<ReadRequest> gex_followed_trades_read(const Answers& answers) {
  const TradePortalJson* follows = ready_answer<TradePortalJson>(answers, follow::kFollowsPath);
  if (!follows) return std::nullopt;
  std::optional<follow::FollowsRead> r = follow::follows_trades_path(follow::parse_follows(follows->json));
  if (!r) return std::nullopt;
  return ReadRequest{std::move(r->path), r->refresh_secs};
}

std::vector<ReadRequest> realtime_gex_reads_with_answers(const ReadParams& params, const Answers& answers,
                                                         const GexClocks& clocks) {
  std::vector<ReadRequest> out;
  if (!read_path_symbol_ok(params.symbol) || !params.params) return out;
  const std::string s(params.symbol);
  const bool option = !gex_non_option_member(s);
  // 1-2: the level reads, then the plain reads while the pane works from its own chain.
  const charts::LevelRequests lr =
      charts::level_requests_for_pane(s, *params.params, params.lang == Lang::ar, answers, clocks.now_ms,
                                      params.device_levels);
  out = lr.reads;
  const bool own = std::holds_alternative<charts::level_state::OwnChain>(lr.state) ||
                   (std::holds_alternative<charts::level_state::Waiting>(lr.state) && option);
  const std::vector<ReadRequest> plain = realtime_gex_reads(params, clocks);
  if (own) out.insert(out.end(), plain.begin(), plain.end());
  // 3: the chart's own reads.
  if (option) {
    gex_add_unique(out, plain[0]);
    gex_add_unique(out, plain[1]);
    gex_add_unique(out, plain[7]);
    const int64_t d = gex_now_day(clocks);
    if (auto scale = chart::etf_scale_bars_path(s, d - 12)) {
      gex_add_unique(out, {std::move(scale->first), 900});
      gex_add_unique(out, {std::move(scale->second), 900});
    }
  }
  // 4: the live chain supersedes its backup once it holds a contract.
  if (live_chain_has_contracts(answers, plain[3].path)) gex_remove(out, plain[4].path, plain[4].refresh_secs);
  // 5: the tape supersedes the platform's largest prints.
  if (!gex_param_is(params, "bigflow", "off") && clocks.tape_day) {
    gex_remove(out, plain[5].path, 60);
    gex_remove(out, plain[6].path, 60);
  }
  // 6-7: the second list.
  std::vector<ReadRequest> second;
  const GexStableChain* chain = ready_answer<GexStableChain>(answers, plain[2].path);
  std::vector<std::optional<int64_t>> expiries;
  if (chain) {
    expiries.reserve(chain->rows.size());
    for (const GexChainRow& r : chain->rows) expiries.push_back(r.expiry);
  }
  const std::optional<std::string> expiry = gex_range_expiry(params.params, expiries, clocks.wall_s);
  if (std::optional<ReadRequest> flow = strike_flow_read(s, expiry, clocks)) second.push_back(std::move(*flow));
  second.push_back({"/api/chart/layers?symbol=" + (option ? s : std::string("SPY")) + "&window=2d", 45});
  for (ReadRequest& r : device_print_reads(s, expiry, clocks)) second.push_back(std::move(r));
  if (option && gex_param_is(params, "ivflags", "on"))
    second.push_back({"/api/iv-tracking/tv/spikes?symbol=" + s + "&lookback=730d", 1800});
  if (option && !gex_param_is(params, "drift", "off")) {
    for (ReadRequest& r : net_drift_session_reads(s)) second.push_back(std::move(r));
    second.push_back({"/api/net-drift?symbol=" + s + "&step=5&source=auto", 30});
  }
  for (ReadRequest& r : second) gex_add_unique(out, std::move(r));
  // 8: followed traders.
  if (gex_param_is(params, "trades", "off")) return out;
  out.push_back({std::string(follow::kFollowsPath), follow::kFollowsRefreshSecs});
  if (std::optional<ReadRequest> trades = gex_followed_trades_read(answers)) out.push_back(std::move(*trades));
  return out;
}

std::vector<ReadRequest> realtime_gex_extra_reads(const ReadParams&, const Answers& answers) {
  std::vector<ReadRequest> out;
  if (std::optional<ReadRequest> trades = gex_followed_trades_read(answers)) out.push_back(std::move(*trades));
  return out;
}

}  // namespace kova::tools::realtime_gex
