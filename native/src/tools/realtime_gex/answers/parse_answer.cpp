#include "native/src/tools/realtime_gex/answers/parse_answer.h"

#include <cmath>

#include <boost/json/value.hpp>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_index.h"
#include "core/chain/chain_store.h"
#include "core/greeks/greeks_board.h"
#include "core/json/fields.h"
#include "native/src/charts/level_road.h"
#include "native/src/tools/realtime_gex/model/gex_chain.h"

namespace kova::tools::realtime_gex {

namespace {

bool gex_path_starts(std::string_view path, std::string_view prefix) { return path.starts_with(prefix); }

ParsedAnswer gex_parse_stable_chain(std::string_view path, const boost::json::value& body) {
  GexStableChain chain{parse_chain_row_keys(json_field_array(body, "data"))};
  local::LocalAnswer model = local::LocalAnswer::of(std::move(chain));
  local::LocalAnswer stored = ingest_accumulated_data_answer(
      chain_store(), path, body, std::move(model),
      [](const local::LocalAnswer& held, const GreeksBoard& board) -> std::optional<local::LocalAnswer> {
        if (!held.type || *held.type != typeid(GexStableChain)) return std::nullopt;
        std::optional<GexStableChain> filled =
            gex_stable_chain_fill(*static_cast<const GexStableChain*>(held.model.get()), board);
        if (!filled) return std::nullopt;
        return local::LocalAnswer::of(std::move(*filled));
      },
      "realtime-gex");
  return PaneModel::erased(std::move(stored.model), stored.type);
}

}  // namespace

std::optional<GexStableChain> gex_stable_chain_fill(const GexStableChain& chain, const GreeksBoard& board) {
  if (!board.figures) return std::nullopt;
  const auto index = index_chain_by_contract(board);
  GexStableChain out;
  out.rows.reserve(chain.rows.size());
  for (const GexChainRow& row : chain.rows) {
    GexChainRow next = row;
    const std::optional<uint64_t> key =
        row.expiry ? chain_contract_key(*row.expiry, row.is_call ? 0 : 1, row.strike) : std::nullopt;
    const auto it = key ? index.find(*key) : index.end();
    if (it != index.end()) {
      const GreeksRow& c = *it->second;
      next.gamma = c.gamma > 1e-12 ? c.gamma : 0;
      next.volume = std::isnan(c.volume) ? row.volume : std::max(row.volume, c.volume);
      next.delta = c.delta;
      next.underlying_price = board.figures->spot;
      next.mid = c.live_mid > 0 ? c.live_mid : c.price;
    }
    out.rows.push_back(next);
  }
  return out;
}

ParsedAnswer realtime_gex_parse_answer(std::string_view path, const boost::json::value& body) {
  // The live chain starts empty; only its stream frames fill it.
  if (path.size() > 4 && path.starts_with("live:") && path.find("zqfchain") != std::string_view::npos) {
    GexZqfChain live;
    live.live = true;
    return PaneModel::make(std::move(live));
  }
  if (std::optional<ParsedAnswer> level = charts::parse_level_answer(path, body)) return std::move(*level);
  if (path.find("/overlay/follows") != std::string_view::npos || path.find("/overlay/trades") != std::string_view::npos)
    return PaneModel::make(TradePortalJson{body});
  if (gex_path_starts(path, "/api/iv-tracking/tv/spikes")) return PaneModel::make(read_iv_peaks(body));
  if (gex_path_starts(path, "/api/net-drift")) return PaneModel::make(read_net_drift(body));
  if (gex_path_starts(path, "/api/chart/layers")) return PaneModel::make(GexChartLayers{body});
  if (gex_path_starts(path, "/api/historical/")) {
    GexPriceBars bars{collect_price_bars(body)};
    if (bars.bars.empty()) return read_error(std::string(kNoPriceBars));
    return PaneModel::make(std::move(bars));
  }
  if (gex_path_starts(path, "/api/iv-tracking/tv/history")) return PaneModel::make(GexIvHistory{zip_iv_history(body)});
  if (gex_path_starts(path, "/api/iv-tracking/tv")) return PaneModel::make(read_iv_tracker(body));
  if (gex_path_starts(path, "/api/options-flow/"))
    return PaneModel::make(
        GexLargestPrints{collect_largest_prints(body, path.find("max_dte=0") != std::string_view::npos)});
  if (gex_path_starts(path, "/api/zqf2/") || path.find("source=zqf_legacy") != std::string_view::npos) {
    GexZqfChain book;
    fold_gex_chain_rows(book, json_field_array(body, "data"));
    return PaneModel::make(std::move(book));
  }
  return gex_parse_stable_chain(path, body);
}

}  // namespace kova::tools::realtime_gex
