#include "core/levels/consolidation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/chain/timestamp_text.h"
#include "core/family/families.h"
#include "core/levels/level_format.h"
#include "core/levels/level_groups.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova {

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

int64_t consolidation_floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The UTC ms of `seconds_of_day` New York time on day `day` (the offset of
// 14:30 UTC that day, after any switch of the night).
int64_t ny_time_on_day_ms(int64_t day, int64_t seconds_of_day) {
  return day * kMsPerDay - ny_utc_offset(day * 86'400 + 52'200) * 1000 + seconds_of_day * 1000;
}

std::string first_chars(const std::string& s, size_t n) {
  if (s.size() <= n) return s;
  while (n > 0 && !is_char_boundary(s, n)) --n;
  return s.substr(0, n);
}

LevelsResult refusal(std::string text) { return fail(std::move(text), ErrorKind::refused); }

}  // namespace

std::optional<int64_t> parse_utc_datetime_ms(std::string_view text) {
  if (text.size() < 19) return std::nullopt;
  const auto ms = timestamp_text_ms(text);
  if (!ms) return std::nullopt;
  return consolidation_floor_div(*ms, 1000) * 1000;
}

std::string format_utc_datetime(int64_t ms) {
  const int64_t secs = consolidation_floor_div(ms, 1000);
  const int64_t day = consolidation_floor_div(secs, 86'400);
  const int64_t sod = secs - day * 86'400;
  return fmt::format("{}T{:02}:{:02}:{:02}", day_text(day), sod / 3600, sod / 60 % 60, sod % 60);
}

ConsolidationInput input_from_family_book(const FamilyBook& book, double spot, std::optional<std::string> built_on,
                                          std::optional<std::string> close_date, std::optional<int64_t> time_ms,
                                          int64_t now_ms, const LiveIvMap* live_iv) {
  std::vector<std::optional<int64_t>> days;
  days.reserve(book.expiries.size());
  for (const std::string& e : book.expiries) days.push_back(parse_date_epoch_day(e));
  const int64_t today = consolidation_floor_div(now_ms, kMsPerDay);
  const bool morning_cut = book.root == "SPX" || book.root == "NDX" || book.root == "RUT";
  ConsolidationInput in;
  in.id = "rth:" + book.root;
  in.kind = "rth";
  in.symbol = book.root;
  in.price_of = book.root;
  in.spot = spot;
  in.contract_size = book.mult > 0 ? book.mult : 100;
  in.built_on = std::move(built_on);
  in.close_date = std::move(close_date);
  in.time_ms = time_ms;
  in.rows.reserve(book.contracts.size());
  for (const FamilyBookContract& c : book.contracts) {
    if (c.expiry_index >= days.size() || !days[c.expiry_index]) continue;
    const int64_t expiry = *days[c.expiry_index];
    const int64_t dte = expiry - today;
    if (dte < 0 || dte > 45 || !(c.strike > 0)) continue;
    const int64_t cut = morning_cut ? ny_time_on_day_ms(expiry, 9 * 3600 + 1800)
                                    : ny_time_on_day_ms(expiry, is_us_half_day(expiry) ? 13 * 3600 : 16 * 3600);
    if (now_ms >= cut) continue;
    std::optional<double> vol;
    if (live_iv && !live_iv->empty()) {
      const LiveIvKey key{expiry, static_cast<int64_t>(std::llround(c.strike * 1000)), c.is_put};
      if (auto it = live_iv->find(key); it != live_iv->end() && std::isfinite(it->second) && it->second > 0)
        vol = it->second;
    }
    if (!vol && c.has_iv) vol = c.iv;
    double gamma = 0;
    if (vol) {
      const double sigma = *vol < 5 ? *vol : *vol / 100;
      if (sigma > 0 && spot > 0) {
        const double years = std::max<double>(static_cast<double>(dte), 0.5) / 365;
        const double s = sigma * std::sqrt(years);
        const double d1 = (std::log(spot / c.strike) + sigma * sigma * years / 2) / s;
        gamma = std::exp(-d1 * d1 / 2) / (s * 2.5066282746310002 * spot);
      }
    }
    in.rows.push_back(ChainOptionRow{c.is_put ? "P" : "C", c.strike, expiry, gamma,
                                     static_cast<double>(c.open_interest), 0});
  }
  return in;
}

ConsolidationInput input_from_futures_chain(std::string_view root, const MergedFuturesChain& chain) {
  ConsolidationInput in;
  in.id = "futures:" + std::string(root);
  in.kind = "futures";
  in.symbol = std::string(root);
  in.price_of = chain.front.value_or("");
  in.rows = chain.rows;
  in.spot = chain.spot;
  in.contract_size = chain.multiplier > 0 ? chain.multiplier : 1.0;
  in.settle = chain.settle;
  in.settle_date = chain.settle_date;
  if (chain.latest_ts) in.time_ms = parse_utc_datetime_ms(*chain.latest_ts);
  in.stale = chain.stale;
  return in;
}

std::optional<CloseReference> close_reference(const ConsolidationInput& input) {
  if (input.built_on == "close" && input.spot > 0 && input.close_date)
    return CloseReference{input.spot, first_chars(*input.close_date, 10)};
  if (input.kind == "futures" && input.settle && *input.settle > 0 && input.settle_date)
    return CloseReference{*input.settle, first_chars(*input.settle_date, 10)};
  return std::nullopt;
}

std::vector<ChainOptionRow> convert_member_rows(std::span<const ChainOptionRow> rows, double ratio,
                                                double member_contract_size, double anchor_contract_size,
                                                std::span<const double> anchor_strikes, double step) {
  std::vector<ChainOptionRow> out;
  if (!(ratio > 0)) return out;
  const double factor = anchor_contract_size > 0 ? member_contract_size / (anchor_contract_size * ratio) : 0;
  const auto clean = [](double v) { return std::isnan(v) ? 0.0 : std::max(v, 0.0); };
  out.reserve(rows.size());
  for (const ChainOptionRow& r : rows) {
    if (!std::isfinite(r.strike) || !(r.strike > 0)) continue;
    const double u = ratio * r.strike;
    double strike = 0;
    if (step <= 0) {
      strike = round_to(u, 4);
    } else {
      std::optional<double> nearest;
      const auto it = std::lower_bound(anchor_strikes.begin(), anchor_strikes.end(), u);
      if (it != anchor_strikes.begin()) nearest = *(it - 1);
      if (it != anchor_strikes.end() && (!nearest || std::fabs(*it - u) < std::fabs(*nearest - u))) nearest = *it;
      if (nearest && std::fabs(*nearest - u) <= step * 0.5 + 1e-9) {
        strike = *nearest;
      } else {
        strike = round_to(step * std::nearbyint(u / step), 6);
      }
    }
    ChainOptionRow c = r;
    c.strike = strike;
    c.gamma = (std::isfinite(r.gamma) ? r.gamma : 0) / ratio;
    c.open_interest = clean(r.open_interest) * factor;
    c.volume = clean(r.volume) * factor;
    out.push_back(std::move(c));
  }
  return out;
}

LevelsResult consolidate_chains(std::string_view target_kind, std::string_view target_symbol,
                                std::span<const ConsolidationInput> inputs, std::string_view set, int64_t now_ms) {
  const int64_t today = consolidation_floor_div(now_ms, kMsPerDay);
  std::vector<const ConsolidationInput*> usable;
  const ConsolidationInput* anchor = nullptr;
  for (const ConsolidationInput& in : inputs) {
    if (in.rows.empty() || !(in.spot > 0)) continue;
    usable.push_back(&in);
    if (!anchor && in.kind == target_kind && in.symbol == target_symbol) anchor = &in;
  }
  if (!anchor) return refusal(std::string(kBasisNoRowsText));

  std::vector<double> anchor_strikes;
  for (const ChainOptionRow& r : anchor->rows)
    if (std::isfinite(r.strike) && r.strike > 0) anchor_strikes.push_back(r.strike);
  std::sort(anchor_strikes.begin(), anchor_strikes.end());
  anchor_strikes.erase(std::unique(anchor_strikes.begin(), anchor_strikes.end()), anchor_strikes.end());
  double step = 0;
  if (anchor_strikes.size() >= 2) {
    std::vector<double> near;
    for (double k : anchor_strikes)
      if (std::fabs(k / anchor->spot - 1) <= 0.05) near.push_back(k);
    if (near.size() < 3) near = anchor_strikes;
    std::map<double, size_t> spacing;
    for (size_t i = 1; i < near.size(); ++i) spacing[round_to(near[i] - near[i - 1], 6)] += 1;
    size_t best = 0;
    for (const auto& [gap, n] : spacing) {
      if (n > best) {  // ascending: the smaller spacing keeps a tie
        best = n;
        step = gap;
      }
    }
  }

  std::vector<ChainOptionRow> merged;
  std::vector<LevelMember> members;
  std::vector<std::optional<double>> member_net;
  std::optional<int64_t> data_time;
  bool stale = false;
  for (const ConsolidationInput* in : usable) {
    double ratio = 1;
    std::string mapped_on = "live";
    std::vector<ChainOptionRow> rows;
    if (in == anchor) {
      rows = in->rows;
    } else {
      const double live_ratio = anchor->spot / in->spot;
      ratio = live_ratio;
      const bool anchor_close = anchor->built_on == "close";
      const bool member_close = in->built_on == "close";
      if (anchor_close != member_close && (anchor->kind == "futures" || in->kind == "futures")) {
        const auto a = close_reference(*anchor);
        const auto b = close_reference(*in);
        if (a && b && a->date == b->date && live_ratio > 0) {
          const double close_ratio = a->price / b->price;
          const double q = close_ratio / live_ratio;
          if (q > 0.88 && q < 1.12) {
            ratio = close_ratio;
            mapped_on = "close";
          }
        }
      }
      const std::vector<ChainOptionRow> near = rows_near_spot(in->rows, in->spot);
      rows = convert_member_rows(near, ratio, in->contract_size, anchor->contract_size, anchor_strikes, step);
    }
    merged.insert(merged.end(), rows.begin(), rows.end());
    std::optional<double> own_net;
    for (LevelGroup& g : level_groups_by_expiry(rows, anchor->spot, anchor->contract_size, "all", today)) {
      if (g.dte == "all") {
        own_net = g.net_gex.value_or(0);
        break;
      }
    }
    member_net.push_back(own_net);
    LevelMember m;
    m.spot = round_to(in->spot, 4);
    m.ratio_to_chart = round_to(ratio, 6);
    m.id = in->id;
    m.kind = in->kind;
    m.symbol = in->symbol;
    m.price_of = in->price_of;
    m.built_on = in->built_on;
    m.close_date = in->close_date;
    m.mapped_on = mapped_on;
    m.stale = in->stale;
    members.push_back(std::move(m));
    if (in->time_ms) data_time = data_time ? std::min(*data_time, *in->time_ms) : *in->time_ms;
    stale = stale || in->stale;
  }

  std::vector<LevelGroup> groups = level_groups_by_expiry(merged, anchor->spot, anchor->contract_size, set, today);
  if (groups.empty()) return refusal(std::string(kNoLevelsText));

  const int64_t when = data_time.value_or(now_ms);
  LevelsAnswer answer;
  answer.as_of = first_chars(format_utc_datetime(when), 19) + "+00:00";
  answer.age_sec = round_to(static_cast<double>(std::max<int64_t>(0, now_ms - when)) / 1000.0, 1);
  answer.contract_size = anchor->contract_size;
  answer.mode = "consolidated";
  answer.source_symbol = std::string(target_symbol);
  answer.price_of = anchor->price_of;
  answer.groups = std::move(groups);
  answer.built_on = anchor->built_on;
  answer.close_date = anchor->close_date;
  answer.walls_rule = "gamma";
  answer.spot = round_to(anchor->spot, 4);
  answer.stale = stale;
  double total = 0;
  for (const auto& n : member_net) total += std::fabs(n.value_or(0));
  if (total != 0) {
    for (size_t i = 0; i < members.size(); ++i) members[i].share = round_to(std::fabs(member_net[i].value_or(0)) / total, 4);
  }
  answer.members = std::move(members);
  return answer;
}

LevelsResult consolidate_family_group(const FuturesGroup& group, std::span<const ConsolidationInput> inputs,
                                      std::string_view set, int64_t now_ms) {
  const auto waiting = [](std::string_view name) {
    return refusal(fmt::format("Waiting for the {} member of the consolidation…", name));
  };
  std::vector<std::pair<std::string_view, std::string_view>> needed;  // (symbol, kind)
  for (std::string_view alias : group.aliases) needed.emplace_back(alias, "rth");
  needed.emplace_back(group.futures_root, "futures");
  if (inputs.empty()) return waiting(needed.front().first);
  for (const auto& [symbol, kind] : needed) {
    const bool present = std::any_of(inputs.begin(), inputs.end(), [&](const ConsolidationInput& in) {
      return in.kind == kind && in.symbol == symbol && !in.rows.empty() && in.spot > 0;
    });
    if (!present) return waiting(symbol);
  }
  std::vector<ConsolidationInput> list;
  for (std::string_view alias : group.aliases)
    for (const ConsolidationInput& in : inputs)
      if (in.kind == "rth" && in.symbol == alias) list.push_back(in);
  for (const ConsolidationInput& in : inputs)
    if (in.kind == "futures" && in.symbol == group.futures_root) list.push_back(in);
  return consolidate_chains(group.session, group.symbol, list, set, now_ms);
}

LevelsResult consolidate_futures_only(std::string_view symbol, const MergedFuturesChain& chain, std::string_view set,
                                      int64_t now_ms) {
  const std::optional<std::string_view> root = futures_only_root(symbol);
  if (!root) return refusal("This consolidation has members this device does not compute.");
  if (chain.mismatch_note) return refusal(*chain.mismatch_note);
  if (!chain.rows.empty() && chain.spot > 0) {
    const ConsolidationInput input = input_from_futures_chain(*root, chain);
    return consolidate_chains("futures", *root, std::span(&input, 1), set, now_ms);
  }
  return refusal(std::string(kBasisNoRowsText));
}

}  // namespace kova
