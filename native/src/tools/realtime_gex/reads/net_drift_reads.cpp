#include "native/src/tools/realtime_gex/reads/net_drift_reads.h"

#include <map>
#include <utility>

#include "core/tapeq/bars.h"
#include "core/text/query_text.h"
#include "core/text/symbol_text.h"
#include "core/time/market_calendar.h"
#include "native/src/shell/pane_view_kit.h"

namespace kova::tools::realtime_gex {

namespace {

bool drift_legacy(const PaneParams* params) { return pane_view::param_text(params, "hist") == "legacy"; }

}  // namespace

std::string normalize_session_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (out.size() == 10) break;
    if ((c >= '0' && c <= '9') || c == '-') out += c;
  }
  return out;
}

bool net_drift_session_is_live(const PaneParams* params, std::optional<int64_t> tape_day) {
  if (!tape_day) return false;
  const std::string session = normalize_session_text(pane_view::param_text(params, "session"));
  return session.empty() || session == day_text(*tape_day);
}

std::vector<std::string> net_drift_symbol_variants(std::string_view symbol) {
  while (!symbol.empty() && symbol.front() == '$') symbol.remove_prefix(1);
  if (const size_t x = symbol.find(".X"); x != std::string_view::npos) symbol = symbol.substr(0, x);
  const std::string u = to_upper_text(symbol);
  const std::string root = u == "SPX" ? "SPXW" : u == "NDX" ? "NDXP" : u == "RUT" ? "RUTW" : u;
  const std::string base = u == "SPXW" ? "SPX" : u == "NDXP" ? "NDX" : u == "RUTW" ? "RUT" : u == "VIXW" ? "VIX" : u;
  if (root == base) return {root};
  return {root, base};
}

std::vector<ReadRequest> net_drift_session_reads(std::string_view symbol) {
  std::vector<ReadRequest> out;
  for (const std::string& v : net_drift_symbol_variants(symbol)) out.push_back({"core:minute_bars?symbol=" + v, 5});
  return out;
}

ReadRequest net_drift_sessions_read(const PaneParams* params, std::string_view symbol) {
  const std::string_view base = drift_legacy(params) ? "/api/zqf-flow" : "/api/zqf2/flow";
  return {std::string(base) + "/sessions?underlying=" + percent_encode_query(symbol) + "&days=25", 300};
}

ReadRequest net_drift_history_read(const PaneParams* params, std::string_view symbol,
                                   std::optional<int64_t> tape_day) {
  const std::string_view base = drift_legacy(params) ? "/api/zqf-flow/drift" : "/api/zqf2/flow/drift";
  const std::string session = normalize_session_text(pane_view::param_text(params, "session"));
  std::string path = std::string(base) + "?underlying=" + percent_encode_query(symbol);
  uint64_t secs = 30;
  if (!session.empty()) {
    path += "&session=" + session;
    if (!tape_day || session != day_text(*tape_day)) secs = 600;
  }
  return {std::move(path), secs};
}

std::vector<DriftPoint> net_drift_window_sum(const std::vector<const tapeq::BarsAnswer*>& answers, int64_t start_ms,
                                             int64_t end_ms) {
  std::map<int64_t, std::pair<int64_t, int64_t>> cents;
  for (const tapeq::BarsAnswer* a : answers) {
    if (!a) continue;
    for (const tapeq::TapeBar& b : a->bars) {
      if (b.start_ms < start_ms || b.start_ms >= end_ms) continue;
      auto& slot = cents[b.start_ms];
      slot.first += static_cast<int64_t>(b.premium[0]) - static_cast<int64_t>(b.premium[1]);
      slot.second += static_cast<int64_t>(b.premium[3]) - static_cast<int64_t>(b.premium[4]);
    }
  }
  std::vector<DriftPoint> out;
  out.reserve(cents.size());
  double calls = 0, puts = 0;
  for (const auto& [t, c] : cents) {
    calls += static_cast<double>(c.first) / 100.0;
    puts += static_cast<double>(c.second) / 100.0;
    out.push_back({static_cast<double>(t), calls, puts});
  }
  return out;
}

}  // namespace kova::tools::realtime_gex
