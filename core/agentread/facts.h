#pragma once
// The device's figures as agents read them: fixed-key JSON objects of tape
// coverage, flow bars and totals, the gamma board and the options flow scan,
// and the dispatch that turns a device answer's model into its facts. Times
// are New York wall-clock "HH:MM", dollars whole (halves away from zero),
// numbers that are not finite null; single prints are never given. Pure: the
// wall-clock time is an argument.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <typeinfo>
#include <vector>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "core/tape/refs.h"
#include "core/tape/tape_coverage.h"
#include "core/tapeq/bars.h"
#include "core/tapeq/reference.h"

namespace kova {
struct GreeksBoard;
}
namespace kova::tape {
struct ScanResult;
}

namespace kova::agentread {

// Halves away from zero; null when not finite.
boost::json::value whole_dollars(double dollars);
// x × 100 rounded (halves away from zero) / 100; null when not finite.
boost::json::value two_decimals(double x);
// A number as held; null when not finite.
boost::json::value finite_or_null(double x);

// Six-slot totals: call bought, sold, mid, put bought, sold, mid; premiums in cents.
struct FlowTotals {
  std::array<uint64_t, 6> size{};
  std::array<uint64_t, 6> premium{};
  uint64_t prints = 0;
};

boost::json::object coverage_note_json(const tape::TapeCoverage& coverage, int64_t now_ms);
boost::json::object flow_bars_json(const tapeq::BarsAnswer& bars, int64_t now_ms);
// `put` false: the calls.
boost::json::object contracts_bought_fact(const FlowTotals& totals, bool put);
boost::json::object bought_contracts_json(const FlowTotals& totals);

boost::json::object level_fact_record(const tape::RefLevel& level);
boost::json::array reference_points_json(const std::vector<tapeq::ReferenceStep>& points, size_t n);
// Null when there are no bars.
boost::json::value second_bars_json(const std::optional<tapeq::BarsAnswer>& bars, int64_t now_ms);

// The gamma board with the `n` strikes nearest its price.
boost::json::object agent_facts_gamma_levels(const GreeksBoard& board, size_t n, int64_t now_ms);
// The options flow scan: 40 rows at most.
boost::json::object agent_facts_flow(const tape::ScanResult& scan, int64_t now_ms);

// "SPXW" as "SPX", "NDXP" as "NDX", "RUTW" as "RUT", "VIXW" as "VIX" (exactly
// four characters, as they are); any other text unchanged.
std::string agent_ticker_root(std::string_view ticker);

// The facts of a device answer's model of dynamic type `type`; none for a
// kind agents are not given.
std::optional<boost::json::value> agent_parts_from_answers(const void* model, const std::type_info& type,
                                                           int64_t now_ms);

}  // namespace kova::agentread

namespace kova::agentread {

// The pane's own agent read for tools drawn on the device's board: the
// board's facts with 40 strikes when it is ready, else why not.
// `board` null with `error` none: the read has no answer yet.
boost::json::object agent_read_device_greeks(std::string_view pane_name, const GreeksBoard* board,
                                             const std::optional<std::string>& error, int64_t now_ms);

// "core:greeks?symbol=" and the canonical ticker of `symbol`.
std::string device_greeks_path(std::string_view symbol);

}  // namespace kova::agentread
