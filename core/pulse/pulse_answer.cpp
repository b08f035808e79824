#include "core/pulse/pulse_answer.h"

#include <set>

#include <fmt/format.h>

#include "core/local/local_answer.h"
#include "core/market/market_kind.h"
#include "core/tape/tape_scan.h"
#include "core/text/market_labels.h"

namespace kova::pulse {

std::string_view member_root(std::string_view root) { return pulse_quote_root(root); }

PulseAnswer pulse_answer_of(PulseReport report, bool chain_oi_loaded) {
  PulseAnswer a;
  std::set<std::string> flagged;
  a.rows.reserve(report.rows.size());
  for (PulseRowRef& ref : report.rows) {
    const PulseRow& r = *ref;
    PulseAnswerRow row;
    row.root = std::string(member_root(r.ticker));
    row.contract = fmt::format("{}|{}|{}|{}", r.ticker, r.strike, r.expiry_text, r.put ? 'P' : 'C');
    row.class_name = std::string(underlying_class_name("", row.root));
    const Moneyness m = moneyness_bucket(r.has_price ? std::optional<double>(r.price) : std::nullopt,
                                         r.strike, r.put ? 'P' : 'C');
    row.moneyness = m.text;
    row.moneyness_bucket = std::string(m.bucket);
    if (r.side_label == "Bought" || r.side_label == "Sold" || r.side_label == "Two-sided")
      row.side = r.side_label;
    if (r.structure_label == "Single-leg" || r.structure_label == "Multi-leg" ||
        r.structure_label == "Mixed")
      row.structure = r.structure_label;
    if (r.opening_label == "Opening" || r.opening_label == "Likely opening" ||
        r.opening_label == "Indeterminate")
      row.opening = r.opening_label;
    row.direction = r.largest_side == 0 ? 1 : r.largest_side == 1 ? -1 : 0;
    if (r.open == 1) flagged.insert(row.root);
    row.round = std::move(ref);
    a.rows.push_back(std::move(row));
  }
  report.rows.clear();
  a.flagged_roots = flagged.size();
  a.chain_oi_loaded = chain_oi_loaded;
  if (report.newest_ms) a.head_text = std::to_string(*report.newest_ms);
  a.day = report.day;
  a.equities_only = report.equities_only;
  a.summary = std::move(report);
  return a;
}

void register_pulse_kind(local::LocalAnswerer& answerer, PulseSources sources) {
  answerer.register_tape_kind("pulse", [sources = std::move(sources)](const local::TapeRequest& r) {
    const auto eq = r.request.args.get("eq");
    const bool equities_only = eq && *eq == "1";
    PulseReport report;
    {
      PulseEngine& engine = pulse_engine();
      std::lock_guard lock(engine.lock);
      report = tape_pulse_report(engine.cache, r.tape, equities_only, sources);
    }
    return local::LocalAnswer::of(pulse_answer_of(std::move(report), tape::chain_oi_size() > 0));
  });
}

}  // namespace kova::pulse
