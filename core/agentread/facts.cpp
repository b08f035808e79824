#include "core/agentread/facts.h"

#include <algorithm>
#include <cmath>

#include <boost/json.hpp>

#include "core/greeks/greeks_board.h"
#include "core/market/coverage_notes.h"
#include "core/tape/tape_scan.h"
#include "core/tapeq/grid.h"
#include "core/tapeq/prints.h"
#include "core/tapeq/window_totals.h"
#include "core/time/market_calendar.h"

namespace kova::agentread {

namespace {

boost::json::value ny_hhmm_or_null(const std::optional<int64_t>& ms) {
  if (!ms) return nullptr;
  return boost::json::value(fmt_hhmm_ny(*ms));
}

boost::json::value opt_finite(const std::optional<double>& x) {
  if (!x || !std::isfinite(*x)) return nullptr;
  return *x;
}

boost::json::value cents_whole(uint64_t cents) { return whole_dollars(static_cast<double>(cents) / 100.0); }

FlowTotals flow_totals_of(const std::array<uint64_t, 6>& size, const std::array<uint64_t, 6>& premium,
                          uint64_t prints) {
  return FlowTotals{size, premium, prints};
}

boost::json::object prints_rate_record(const tapeq::PaceAnswer& pace) {
  boost::json::object o;
  o["prints"] = pace.prints;
  o["contracts"] = pace.contracts;
  o["premium"] = finite_or_null(pace.premium);
  o["prints_per_min"] = finite_or_null(pace.prints_per_minute);
  o["premium_per_min"] = finite_or_null(pace.premium_per_minute);
  return o;
}

boost::json::object ticker_totals_facts(const tapeq::TickerTotalsAnswer& a, int64_t now_ms) {
  boost::json::object o;
  o["from_ny"] = fmt_hhmm_ny(a.window_from_ms);
  o["to_ny"] = fmt_hhmm_ny(a.window_to_ms);
  o["totals"] = bought_contracts_json(flow_totals_of(a.size, a.premium, a.prints));
  o["exact"] = a.exact;
  o["contracts"] = a.contracts;
  o["coverage"] = coverage_note_json(a.coverage, now_ms);
  boost::json::array by_expiry;
  for (size_t i = 0; i < a.expiries.size() && i < 12; ++i) {
    const auto& row = a.expiries[i];
    boost::json::object e;
    e["expiry"] = row.expiry;
    e["totals"] = bought_contracts_json(flow_totals_of(row.size, row.premium, row.prints));
    by_expiry.push_back(std::move(e));
  }
  o["by_expiry"] = std::move(by_expiry);
  return o;
}

boost::json::object pace_facts(const tapeq::PaceAnswer& a, int64_t now_ms) {
  boost::json::object o;
  o["window_s"] = a.window_secs;
  o["now"] = prints_rate_record(a);
  // The tape keeps no profile of earlier sessions: the usual activity is known
  // only as a premium rate.
  if (a.usual_known && a.usual) {
    boost::json::object normal;
    normal["premium_per_min"] = finite_or_null(*a.usual);
    o["normal"] = std::move(normal);
  } else {
    o["normal"] = nullptr;
  }
  o["sessions_known"] = 0;
  o["coverage"] = coverage_note_json(a.coverage, now_ms);
  return o;
}

constexpr std::array<std::string_view, 9> kGridMetricNames = {
    "contracts",      "premium",      "bought",      "sold",  "net_contracts",
    "bought_premium", "sold_premium", "net_premium", "prints"};

boost::json::object strike_grid_facts(const tapeq::StrikeGrid& g, int64_t now_ms) {
  boost::json::object o;
  const auto m = static_cast<size_t>(g.measure);
  o["metric"] = m < kGridMetricNames.size() ? kGridMetricNames[m] : std::string_view("net_premium");
  o["from_ny"] = fmt_hhmm_ny(g.start_ms);
  o["to_ny"] = fmt_hhmm_ny(g.end_ms);
  o["rows_total"] = g.rows.size();
  std::vector<size_t> order(g.rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto weight = [&](size_t i) { return std::fabs(g.rows[i].call) + std::fabs(g.rows[i].put); };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::strong_order(weight(a), weight(b)) > 0;
  });
  boost::json::array rows;
  for (size_t i = 0; i < order.size() && i < 60; ++i) {
    const auto& r = g.rows[order[i]];
    boost::json::object row;
    row["expiry"] = r.expiry;
    row["strike"] = finite_or_null(r.strike);
    row["call"] = two_decimals(r.call);
    row["put"] = two_decimals(r.put);
    rows.push_back(std::move(row));
  }
  o["largest_rows"] = std::move(rows);
  o["coverage"] = coverage_note_json(g.coverage, now_ms);
  return o;
}

boost::json::object reference_facts(const tapeq::ReferenceAnswer& a, int64_t now_ms) {
  boost::json::object o;
  o["now"] = level_fact_record(a.level);
  o["expiry_used"] = a.expiry ? boost::json::value(*a.expiry) : boost::json::value(nullptr);
  o["step_s"] = a.bucket_secs;
  o["last_points"] = reference_points_json(a.series, 30);
  o["note"] = "a model level from option prices (put-call parity), not a quote";
  o["coverage"] = coverage_note_json(a.coverage, now_ms);
  return o;
}

boost::json::value secondary_json(const std::optional<SecondaryMarker>& m) {
  if (!m) return nullptr;
  boost::json::object o;
  o["kind"] = m->kind == MarkerKind::next ? "next" : "across";
  o["strike"] = finite_or_null(m->strike);
  o["ratio"] = opt_finite(m->ratio);
  return o;
}

}  // namespace

boost::json::value whole_dollars(double dollars) {
  const double r = std::round(dollars);
  if (!std::isfinite(r)) return nullptr;
  if (r >= -9.0e15 && r <= 9.0e15) return static_cast<int64_t>(r);
  return r;
}

boost::json::value two_decimals(double x) {
  const double r = std::round(x * 100) / 100;
  if (!std::isfinite(r)) return nullptr;
  return r;
}

boost::json::value finite_or_null(double x) {
  if (!std::isfinite(x)) return nullptr;
  return x;
}

boost::json::object coverage_note_json(const tape::TapeCoverage& c, int64_t now_ms) {
  boost::json::object o;
  o["complete"] = c.complete;
  o["floor_usd"] = opt_finite(c.floor_usd);
  o["missed"] = c.missed;
  o["newest_print_ny"] = ny_hhmm_or_null(c.newest_print);
  o["since_ny"] = ny_hhmm_or_null(c.since);
  o["skipped"] = c.skipped;
  o["text"] = tape_coverage_note(c, now_ms, false).text;
  return o;
}

boost::json::object flow_bars_json(const tapeq::BarsAnswer& a, int64_t now_ms) {
  boost::json::object o;
  o["bars_held"] = a.bars.size();
  o["coverage"] = coverage_note_json(a.coverage, now_ms);
  boost::json::array last;
  const size_t from = a.bars.size() > 30 ? a.bars.size() - 30 : 0;
  for (size_t i = from; i < a.bars.size(); ++i) {
    const tapeq::TapeBar& b = a.bars[i];
    boost::json::object bar;
    bar["call_bought_usd"] = cents_whole(b.premium[0]);
    bar["call_sold_usd"] = cents_whole(b.premium[1]);
    bar["put_bought_usd"] = cents_whole(b.premium[3]);
    bar["put_sold_usd"] = cents_whole(b.premium[4]);
    bar["prints"] = b.prints;
    bar["t"] = b.start_ms;
    bar["t_ny"] = fmt_hhmm_ny(b.start_ms);
    last.push_back(std::move(bar));
  }
  o["last_bars"] = std::move(last);
  o["step_s"] = a.step_secs;
  return o;
}

boost::json::object contracts_bought_fact(const FlowTotals& t, bool put) {
  const size_t at = put ? 3 : 0;
  boost::json::object o;
  o["bought_usd"] = cents_whole(t.premium[at]);
  o["sold_usd"] = cents_whole(t.premium[at + 1]);
  o["mid_usd"] = cents_whole(t.premium[at + 2]);
  o["net_usd"] = whole_dollars((static_cast<double>(t.premium[at]) - static_cast<double>(t.premium[at + 1])) / 100.0);
  o["contracts_bought"] = t.size[at];
  o["contracts_sold"] = t.size[at + 1];
  o["contracts_mid"] = t.size[at + 2];
  return o;
}

boost::json::object bought_contracts_json(const FlowTotals& t) {
  boost::json::object o;
  o["calls"] = contracts_bought_fact(t, false);
  o["puts"] = contracts_bought_fact(t, true);
  o["prints"] = t.prints;
  return o;
}

boost::json::object level_fact_record(const tape::RefLevel& level) {
  boost::json::object o;
  o["state"] = level.state == tape::RefState::computed ? "fresh"
               : level.state == tape::RefState::held   ? "held"
                                                       : "none";
  o["level"] = level.has_level ? finite_or_null(level.level) : boost::json::value(nullptr);
  o["age_secs"] = level.age_s;
  o["expiry_day"] = level.has_expiry ? boost::json::value(level.expiry) : boost::json::value(nullptr);
  o["strike"] = level.has_strike ? finite_or_null(level.strike) : boost::json::value(nullptr);
  o["strikes_used"] = level.strikes_used;
  return o;
}

boost::json::array reference_points_json(const std::vector<tapeq::ReferenceStep>& points, size_t n) {
  boost::json::array out;
  const size_t from = points.size() > n ? points.size() - n : 0;
  for (size_t i = from; i < points.size(); ++i) {
    boost::json::object p;
    p["t_ny"] = fmt_hhmm_ny(points[i].start_ms);
    p["level"] = points[i].has_level ? two_decimals(points[i].level_usd) : boost::json::value(nullptr);
    out.push_back(std::move(p));
  }
  return out;
}

boost::json::value second_bars_json(const std::optional<tapeq::BarsAnswer>& bars, int64_t now_ms) {
  if (!bars || bars->bars.empty()) return nullptr;
  return flow_bars_json(*bars, now_ms);
}

boost::json::object agent_facts_gamma_levels(const GreeksBoard& board, size_t n, int64_t now_ms) {
  boost::json::object o;
  if (!board.figures) {
    o["live"] = false;
    o["why"] = board.message;
    o["symbol"] = board.symbol;
    return o;
  }
  const BoardFigures& f = *board.figures;
  const std::optional<GammaLevelSet>& set = f.level_set;
  const std::optional<GammaProfile>& engine = f.profile;
  o["symbol"] = board.symbol;
  o["live"] = true;
  o["price"] = two_decimals(f.spot);
  o["price_kind"] = board.price_source;
  const int64_t ago_ms = std::max<int64_t>(0, now_ms - board.built_at_ms);
  o["computed_ago_s"] = std::round(static_cast<double>(ago_ms) / 100.0) / 10.0;
  o["call_wall"] = set ? opt_finite(set->call_wall) : boost::json::value(nullptr);
  o["put_wall"] = set ? opt_finite(set->put_wall) : boost::json::value(nullptr);
  o["gamma_flip"] = set ? opt_finite(set->zero_gamma) : boost::json::value(nullptr);
  o["net_gex_bn"] = set ? finite_or_null(set->net_gex_bn) : boost::json::value(nullptr);
  o["regime"] = set ? boost::json::value(set->regime) : boost::json::value(nullptr);
  o["call_wall_secondary"] = set ? secondary_json(set->call_wall_secondary) : boost::json::value(nullptr);
  o["put_wall_secondary"] = set ? secondary_json(set->put_wall_secondary) : boost::json::value(nullptr);
  boost::json::object le;
  const auto eng = [&](const std::optional<double> GammaProfile::*field) {
    return engine ? opt_finite((*engine).*field) : boost::json::value(nullptr);
  };
  le["gamma_flip_strike"] = eng(&GammaProfile::gamma_flip_strike);
  le["zero_gamma"] = o["gamma_flip"];
  le["zero_gamma_cumulative_strike"] = eng(&GammaProfile::zero_gamma_cumulative_strike);
  le["call_wall"] = eng(&GammaProfile::call_wall);
  le["put_wall"] = eng(&GammaProfile::put_wall);
  le["call_oi_max"] = eng(&GammaProfile::call_oi_max);
  le["put_oi_max"] = eng(&GammaProfile::put_oi_max);
  le["walls_rule"] = "gamma";
  le["volume_gamma_flip"] = eng(&GammaProfile::vgf);
  o["level_engine"] = std::move(le);
  boost::json::object ex;
  ex["delta"] = whole_dollars(f.dex);
  ex["vanna_per_vol_pt"] = whole_dollars(f.vex);
  ex["charm_per_day"] = whole_dollars(f.cex);
  o["exposures_usd"] = std::move(ex);
  o["contracts"] = f.rows.size();
  boost::json::array expiries;
  for (size_t i = 0; i < f.expiries.size() && i < 12; ++i) expiries.push_back(boost::json::value(day_text(f.expiries[i])));
  o["expiries"] = std::move(expiries);
  boost::json::object iv;
  iv["quote"] = f.source_counts[0];
  iv["trade"] = f.source_counts[1];
  iv["smile"] = f.source_counts[2];
  iv["snapshot"] = f.source_counts[3];
  iv["none"] = f.source_counts[4];
  o["iv_sources"] = std::move(iv);
  boost::json::array strikes;
  if (set) {
    std::vector<const StrikeGexRow*> rows;
    rows.reserve(set->rows.size());
    for (const auto& r : set->rows) rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(), [&](const StrikeGexRow* a, const StrikeGexRow* b) {
      return std::fabs(a->strike - f.spot) < std::fabs(b->strike - f.spot);
    });
    if (rows.size() > n) rows.resize(n);
    std::stable_sort(rows.begin(), rows.end(), [](const StrikeGexRow* a, const StrikeGexRow* b) {
      return std::strong_order(a->strike, b->strike) < 0;
    });
    for (const StrikeGexRow* r : rows) {
      boost::json::object s;
      s["strike"] = finite_or_null(r->strike);
      s["call_gex"] = whole_dollars(r->call_gex);
      s["put_gex"] = whole_dollars(r->put_gex);
      s["net_gex"] = whole_dollars(r->net_gex);
      strikes.push_back(std::move(s));
    }
  }
  o["gex_by_strike"] = std::move(strikes);
  boost::json::object units;
  units["gex"] = "dealer gamma exposure, dollars per 1 % move (calls +, puts \u2212)";
  units["open_interest"] = "the last close's";
  o["units"] = std::move(units);
  return o;
}

std::string agent_ticker_root(std::string_view ticker) {
  if (ticker == "SPXW") return "SPX";
  if (ticker == "NDXP") return "NDX";
  if (ticker == "RUTW") return "RUT";
  if (ticker == "VIXW") return "VIX";
  return std::string(ticker);
}

boost::json::object agent_facts_flow(const tape::ScanResult& scan, int64_t now_ms) {
  boost::json::object o;
  boost::json::array rows;
  for (size_t i = 0; i < scan.rows.size() && i < 40; ++i) {
    const tape::ScanRow& r = scan.rows[i];
    boost::json::object row;
    row["ticker"] = agent_ticker_root(r.ticker ? std::string_view(*r.ticker) : std::string_view());
    row["expiry"] = r.expiry_text;
    row["strike"] = finite_or_null(r.strike);
    row["right"] = r.right == 1 ? "P" : "C";
    row["premium_last_min_usd"] = whole_dollars(r.premium_last_min_usd);
    row["premium_window_usd"] = whole_dollars(r.premium_window_usd);
    row["bought_window_usd"] = whole_dollars(r.bought_window_usd);
    row["sold_window_usd"] = whole_dollars(r.sold_window_usd);
    row["contracts_window"] = r.contracts_window;
    row["day_premium_usd"] = whole_dollars(r.day_premium_usd);
    row["day_volume"] = r.day_volume;
    row["open_interest"] = r.has_open_interest ? boost::json::value(r.open_interest) : boost::json::value(nullptr);
    row["vol_oi"] = r.has_open_interest ? two_decimals(r.vol_oi) : boost::json::value(nullptr);
    row["burst"] = two_decimals(r.burst);
    row["relvol"] = two_decimals(r.relvol);
    row["sweeps"] = r.sweeps;
    row["sweep_premium_usd"] = whole_dollars(r.sweep_premium_usd);
    boost::json::object flags;
    flags["vol_oi"] = r.flags.vol_oi;
    flags["burst"] = r.flags.burst;
    flags["sweep"] = r.flags.sweep;
    flags["imbalance"] = r.flags.imbalance;
    flags["relvol"] = r.flags.relvol;
    row["flags"] = std::move(flags);
    row["last_ny"] = fmt_hhmm_ny(r.last_print);
    rows.push_back(std::move(row));
  }
  o["rows"] = std::move(rows);
  o["rows_total"] = scan.rows.size();
  o["contracts_in_stretch"] = scan.contracts_in_stretch;
  o["qualified"] = scan.qualified;
  o["chain_oi_loaded"] = scan.chain_oi_loaded;
  o["coverage"] = coverage_note_json(scan.coverage, now_ms);
  o["as_of_ny"] = ny_hhmm_or_null(scan.as_of);
  return o;
}

std::optional<boost::json::value> agent_parts_from_answers(const void* model, const std::type_info& type,
                                                           int64_t now_ms) {
  if (model == nullptr) return std::nullopt;
  const auto is = [&](const std::type_info& t) { return type == t; };
  if (is(typeid(tapeq::PrintsAnswer)) || is(typeid(tapeq::TopPrints)))
    return boost::json::value(
        "(prints: never given to an agent; largest_prints_summary states the largest as facts)");
  if (is(typeid(GreeksBoard)))
    return agent_facts_gamma_levels(*static_cast<const GreeksBoard*>(model), 30, now_ms);
  if (is(typeid(tapeq::TickerTotalsAnswer)))
    return ticker_totals_facts(*static_cast<const tapeq::TickerTotalsAnswer*>(model), now_ms);
  if (is(typeid(tapeq::PaceAnswer))) return pace_facts(*static_cast<const tapeq::PaceAnswer*>(model), now_ms);
  if (is(typeid(tapeq::StrikeGrid)))
    return strike_grid_facts(*static_cast<const tapeq::StrikeGrid*>(model), now_ms);
  if (is(typeid(tapeq::BarsAnswer)))
    return flow_bars_json(*static_cast<const tapeq::BarsAnswer*>(model), now_ms);
  if (is(typeid(std::optional<tapeq::BarsAnswer>)))
    return second_bars_json(*static_cast<const std::optional<tapeq::BarsAnswer>*>(model), now_ms);
  if (is(typeid(tape::ScanResult))) return agent_facts_flow(*static_cast<const tape::ScanResult*>(model), now_ms);
  if (is(typeid(tapeq::ReferenceAnswer)))
    return reference_facts(*static_cast<const tapeq::ReferenceAnswer*>(model), now_ms);
  return std::nullopt;
}

}  // namespace kova::agentread

#include "core/ticker/canonical_ticker.h"

namespace kova::agentread {

boost::json::object agent_read_device_greeks(std::string_view pane_name, const GreeksBoard* board,
                                             const std::optional<std::string>& error, int64_t now_ms) {
  boost::json::object out;
  out["pane"] = pane_name;
  if (board) {
    out["live_greeks"] = agent_facts_gamma_levels(*board, 40, now_ms);
  } else {
    boost::json::object why;
    why["live"] = false;
    why["why"] = error ? *error : std::string("not worked out yet");
    out["live_greeks"] = std::move(why);
  }
  out["note"] =
      "The pane draws these figures on the device's live greeks (the platform's formulas on the live price and the "
      "tape's quotes; open interest of the last close).";
  return out;
}

std::string device_greeks_path(std::string_view symbol) { return "core:greeks?symbol=" + canonical_ticker(symbol); }

}  // namespace kova::agentread
