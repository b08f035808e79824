#include "native/src/charts/option_chain.h"

#include <algorithm>
#include <cstdio>

#include <boost/json/value.hpp>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_store.h"
#include "core/greeks/greeks_board.h"
#include "core/text/outside_text.h"
#include "core/text/symbol_text.h"
#include "core/ticker/canonical_ticker.h"
#include "native/src/shell/pane_view_kit.h"
#include "native/src/ui/param_widgets.h"

namespace kova::charts {

namespace option_chain_detail {

std::string hex_lower(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace option_chain_detail

std::string_view chain_source_choice(const PaneParams& params) {
  const std::string_view c = pane_view::param_text(params, "csrc");
  if (c == "legacy") return "legacy";
  if (c == "zqf2") return "zqf2";
  return "stable";
}

std::optional<ReadRequest> chain_read_path(const ReadParams& params) {
  namespace d = option_chain_detail;
  if (!read_path_symbol_ok(params.symbol)) return std::nullopt;
  const PaneParams& p = pane_view::params_or_empty(params.params);
  const std::string root = weekly_option_root(params.symbol);
  std::string_view range = pane_view::param_text(p, "range");
  if (range != "0dte" && range != "weekly" && range != "monthly" && range != "this-week") range = "weekly";
  std::string_view strikes = pane_view::param_text(p, "strikes");
  if (strikes != "20" && strikes != "40" && strikes != "60") strikes = "20";
  const std::string_view source = chain_source_choice(p);
  if (source == "legacy") return ReadRequest{"/api/accumulated-data?source=zqf_legacy&underlyings=" + root, 30};
  if (source == "zqf2")
    return ReadRequest{"/api/zqf2/accumulated-data?underlyings=" + root + "&strike_range=" + std::string(strikes), 10};
  return ReadRequest{"/api/accumulated-data?source=stable&underlyings=" + root + "&strike_range=" +
                         std::string(strikes) + "&expiry_range=" + std::string(range),
                     60};
}

std::vector<ReadRequest> vsg_greeks_reads(const ReadParams& params) {
  const std::optional<ReadRequest> chain = chain_read_path(params);
  if (!chain) return {};
  const std::string ticker = canonical_ticker(params.symbol);
  return {{"core:greeks?symbol=" + ticker, 5},
          {"core:greeks?symbol=" + ticker + "&seed=" + option_chain_detail::hex_lower(text_fingerprint(chain->path)),
           5}};
}

PaneModel chain_answer_model(std::string_view path, const boost::json::value& body, std::string_view tool_id) {
  local::LocalAnswer model = local::LocalAnswer::of(read_chain_rows(body));
  model = ingest_accumulated_data_answer(chain_store(), path, body, std::move(model), &chain_live_refresh, tool_id);
  return PaneModel::erased(model.model, model.type);
}

ChainShown vsg_chain_answer(const ViewCtx& ctx, const OptionChainModel* platform_chain) {
  ChainShown out{platform_chain, nullptr, false};
  const std::vector<ReadRequest> reads = vsg_greeks_reads(ctx.read_params());
  if (reads.size() != 2) return out;
  const GreeksBoard* board = ready_answer<GreeksBoard>(ctx.answers(), reads[0].path);
  if (!board) return out;
  out.board = board;
  if (!board_has_figures(*board)) return out;
  if (const OptionChainModel* live = ready_answer<OptionChainModel>(ctx.answers(), reads[1].path)) {
    out.chain = live;
    out.live = true;
  }
  return out;
}

std::string vsg_expiry_param(const PaneParams& params, const std::vector<std::string>& expiries) {
  const std::string_view e = pane_view::param_text(params, "exp");
  if (!e.empty() && std::find(expiries.begin(), expiries.end(), e) != expiries.end()) return std::string(e);
  return "all";
}

ToolElement vsg_expiry_picker(const ViewCtx& ctx, const std::vector<std::string>& expiries) {
  const bool ar = ctx.lang == Lang::ar;
  std::vector<ui::ValueLabel> options;
  options.reserve(expiries.size() + 1);
  options.push_back({"all", ar ? "كل الاستحقاقات" : "All expiries"});
  for (const std::string& e : expiries) options.push_back({e, e});
  const PaneParams& p = pane_view::view_params(ctx);
  // The current value is the checked one, so a stale `exp` shows "All".
  PaneParams shown = p;
  shown["exp"] = vsg_expiry_param(p, expiries);
  return ui::param_pick_list<PaneMsg>(shown, ar, "exp", "all", options, [](std::string k, std::string v) {
    return PaneMsg{PaneMsg::SetParam{std::move(k), std::move(v)}};
  });
}

ChainClickContext vsg_side_choice(const ViewCtx& ctx, std::string_view expiry_filter) {
  ChainClickContext out;
  out.symbol = std::string(ctx.symbol);
  if (expiry_filter != "all") out.expiry = std::string(expiry_filter);
  const std::string_view side = ctx.params ? pane_view::param_text(*ctx.params, "side") : std::string_view{};
  if (side == "C" || side == "P") out.side = std::string(side);
  return out;
}

ChainStatusLine vsg_chain_status_line(Lang lang, const OptionChainModel& chain, const GreeksBoard* board, bool live,
                                      int64_t now_ms, const std::optional<chainnote::FreshnessQuote>& quote) {
  const bool ar = lang == Lang::ar;
  ChainStatusLine out;
  out.marks = chainnote::chain_freshness_marks(chain.summary, now_ms, quote);
  out.status = chainnote::chain_status_text(board, live, out.marks, ar);
  const std::string suffix = chain.partial ? (ar ? " · تحميل الاستحقاقات" : " · loading expiries") : "";
  constexpr ui::Color kGrey = ui::Color::rgb8(149, 152, 161);
  constexpr ui::Color kOrange = ui::Color::rgb8(255, 152, 0);
  std::string time;
  if (live) {
    if (out.marks.time) time = chainnote::format_stamp_ny(*out.marks.time, now_ms);
    else if (chain.timestamp.size() >= 16) time = chain.timestamp.substr(11, 5);
    out.colour = kGrey;
  } else {
    time = chainnote::chain_freshness_badge(out.marks, ar);
    out.colour = out.marks.warnings.empty() ? kGrey : kOrange;
  }
  out.text = time + suffix;
  return out;
}

}  // namespace kova::charts
