#include "core/summary/apply_summary.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/tape/tape_event.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::summary {

namespace {

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kDayUs = 86'400'000'000;
constexpr int64_t kMinuteUsApply = 60'000'000;

int64_t times_1000(int64_t v) {
  if (v > INT64_MAX / 1000) return INT64_MAX;
  if (v < INT64_MIN / 1000) return INT64_MIN;
  return v * 1000;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

struct AfterHead {
  std::array<uint64_t, 3> size{};
  std::array<int64_t, 3> premium{};
  uint64_t prints = 0;
};

uint64_t pair_key(uint64_t a, uint64_t b) { return a << 32 | b; }

uint32_t clamp_u32(int64_t v) {
  return v <= 0 ? 0 : v >= int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(v);
}

int64_t cents_of_floor(double floor) {
  const double c = std::round(std::max(floor, 0.0) * 100.0);
  if (!(c < 9.2e18)) return INT64_MAX;
  return static_cast<int64_t>(c);
}

}  // namespace

std::optional<std::pair<uint16_t, tape::SharedTicker>> ticker_for_name(tape::TapeContext& ctx,
                                                                       std::string_view name) {
  const auto index = tape::tape_ticker_index(ctx, name);
  if (!index) return std::nullopt;
  std::shared_lock g(ctx.store->map_lock);
  if (*index >= ctx.store->tickers.size()) return std::nullopt;
  return std::make_pair(*index, ctx.store->tickers[*index]);
}

void begin_capture(tape::TapeContext& ctx, std::string_view run) {
  if (!ctx.capture || ctx.capture->run != run || ctx.capture->overflowed) {
    tape::Capture c;
    c.run = std::string(run);
    c.held_n = ctx.largest_snapshot_head;
    ctx.capture = std::move(c);
  }
  {
    std::lock_guard g(ctx.store->status_lock);
    ctx.store->status.summary_cover.waiting = true;
  }
  ctx.store->revision.fetch_add(1);
}

void abandon_capture(tape::TapeContext& ctx, std::string_view reason) {
  ctx.capture.reset();
  {
    std::lock_guard g(ctx.store->status_lock);
    ctx.store->status.summary_cover.waiting = false;
  }
  tape::log_tape_event(*ctx.store, tape::CaptureAbandonedEvent{std::string(reason)});
  ctx.store->revision.fetch_add(1);
}

tl::expected<SummaryApplied, std::string> apply_day_summary(tape::TapeContext& ctx,
                                                            const DaySummary& s,
                                                            SummaryDay which) {
  using R = tl::unexpected<std::string>;
  tape::TapeStore& store = *ctx.store;
  const bool previous = which == SummaryDay::previous;
  const Header& h = s.header;
  // 1-5: the checks.
  std::string run;
  {
    std::lock_guard g(store.run_lock);
    run = store.run.run_id;
  }
  if (h.epoch != run) return R("it was built by another run of the server");
  if (previous) {
    if (h.which != "previous") return R("it is not the previous day's summary");
    if (!ctx.resume_mark || ctx.resume_mark->run != run || ctx.resume_mark->n <= h.head_n)
      return R("today's summary is not applied yet");
    if (ctx.previous_applied && *ctx.previous_applied == run) return R("it was applied already");
  } else if (ctx.capture) {
    if (ctx.capture->overflowed || ctx.capture->run != run) {
      ctx.capture.reset();
      return R("too much arrived while it was built");
    }
    if (h.head_n < ctx.capture->held_n) return R("it is older than the prints already held");
  }
  const auto day = parse_date_epoch_day(h.day);
  if (!day) return R("it names no day");
  const int64_t end_ms = h.built_ms > 0 ? h.built_ms : *day * kDayMs + (kDayMs - 1);
  int64_t target = *day;
  const int64_t held_day = store.day.load();
  std::optional<tape::Capture> capture;
  if (previous) {
    if (held_day != *day) return R("it is of another day than the one held");
  } else {
    const int64_t d = ny_day_from_ms(end_ms);
    if (*day != d && *day != d + 1) return R("it is of another day");
    if (held_day != tape::kNoDay && held_day > d) return R("it is of an earlier day than the one held");
    target = d;
    capture = std::move(ctx.capture);
    ctx.capture.reset();
  }

  // 6. A day reset also drops the gap records, whose statuses and spans the
  // reset removed.
  if (held_day == tape::kNoDay || held_day < target) {
    tape::reset_tape_day(store, target);
    ctx.trim_mark = 0;
    ctx.resume_mark.reset();
    for (auto& [k, st] : ctx.streams) st.gaps.clear();
  }

  // 7. Times.
  const int64_t epoch = store.epoch_us.load();
  int64_t cover_ms = *day * kDayMs;
  if (h.from_ms && *h.from_ms > 0) cover_ms = std::max(cover_ms, *h.from_ms);
  else if (!h.complete && h.since_ms) cover_ms = std::max(cover_ms, *h.since_ms);
  const int64_t start_us = std::max(times_1000(cover_ms), epoch);
  int64_t end_us = previous ? times_1000(std::min(std::max<int64_t>(end_ms, 0), (*day + 1) * kDayMs))
                            : std::max(times_1000(end_ms), store.newest_us.load());
  end_us = std::max(end_us, start_us);
  const uint64_t rel_start = static_cast<uint64_t>(std::max<int64_t>(0, start_us - epoch));
  const uint64_t rel_end = static_cast<uint64_t>(std::max<int64_t>(0, end_us - epoch));

  // 8. Prints held after the summary's head.
  std::unordered_map<uint64_t, AfterHead> after_contract;
  std::unordered_map<uint64_t, int64_t> after_minute;
  if (capture) {
    for (const tape::CaptureRow& p : capture->rows) {
      if (p.n <= h.head_n || p.side > 2) continue;
      AfterHead& a = after_contract[pair_key(p.ticker_index, p.contract_index)];
      a.size[p.side] = std::min<uint64_t>(a.size[p.side] + p.size, UINT32_MAX);
      a.premium[p.side] = tape::add_wrapping(a.premium[p.side], p.premium);
      a.prints += 1;
      if (p.side < 2) {
        const uint16_t minute = static_cast<uint16_t>(p.time_us / kMinuteUsApply);
        after_minute[pair_key(p.ticker_index, uint64_t{minute} << 8 | (p.right * 2u + p.side))] +=
            p.premium;
      }
    }
  }

  SummaryApplied out;
  out.head_n = h.head_n;
  out.start_ms = start_us >= 0 ? start_us / 1000 : -((-start_us + 999) / 1000);

  // 9. Contracts, grouped by root in entry order.
  std::vector<std::vector<uint32_t>> by_root(s.roots.size());
  for (uint32_t i = 0; i < s.contract_entries.size(); ++i) {
    const auto& e = s.contract_entries[i];
    if (!e || e->root >= s.roots.size()) {
      out.skipped_contracts += 1;
      continue;
    }
    by_root[e->root].push_back(i);
  }
  static constexpr TotalColumn kSizeCol[3] = {ask_size, bid_size, mid_size};
  static constexpr TotalColumn kPremCol[3] = {ask_prem, bid_prem, mid_prem};
  for (size_t root = 0; root < by_root.size(); ++root) {
    if (by_root[root].empty()) continue;
    const std::string name = upper_ascii(s.roots[root]);
    auto ticker = name.empty() || name.size() > 12 ? std::nullopt : ticker_for_name(ctx, name);
    if (!ticker) {
      out.skipped_contracts += by_root[root].size();
      continue;
    }
    const uint16_t pos = ticker->first;
    tape::TickerTape& t = *ticker->second;
    auto lock = tape::lock_ticker(t);
    tape::TickerData& d = t.data;
    const size_t keys_before = d.contract_stats.size();
    const uint64_t count_before = d.print_count;
    std::vector<tape::ContractDelta> deltas;
    for (uint32_t i : by_root[root]) {
      const uint64_t key = s.contract_entries[i]->key;
      const unsigned r = (key >> 32) & 1;
      const uint32_t c = tape::intern_contract(d, key);
      if (c == d.contract_stats.size()) d.contract_stats.emplace_back();
      tape::ContractStats& cs = d.contract_stats[c];
      // What the tape holds already is kept out of the deltas, for the
      // previous day too: after a vault replay the tape may hold that day's
      // prints, which the summary counts as well.
      const auto it = after_contract.find(pair_key(pos, c));
      const AfterHead after = it == after_contract.end() ? AfterHead{} : it->second;
      tape::ContractDelta delta;
      delta.contract_index = c;
      bool any = false;
      for (int side = 0; side < 3; ++side) {
        const int64_t size = int64_t{s.totals[kSizeCol[side]][i]} +
                             static_cast<int64_t>(after.size[side]) - cs.size_by_side[side];
        const int64_t prem = int64_t{s.totals[kPremCol[side]][i]} * 100 + after.premium[side] -
                             cs.premium_by_side[side];
        delta.size[side] = clamp_u32(size);
        delta.premium[side] = static_cast<uint64_t>(std::max<int64_t>(0, prem));
        any = any || delta.size[side] != 0 || delta.premium[side] != 0;
      }
      delta.prints = clamp_u32(int64_t{s.totals[prints][i]} + static_cast<int64_t>(after.prints) -
                               int64_t{cs.prints});
      if (!any && delta.prints == 0) continue;
      auto& ex = d.expiries[tape::contract_expiry(key)];
      for (int side = 0; side < 3; ++side) {
        const int64_t p = static_cast<int64_t>(delta.premium[side]);
        cs.premium_by_side[side] = tape::add_wrapping(cs.premium_by_side[side], p);
        cs.size_by_side[side] = tape::add_saturating(cs.size_by_side[side], delta.size[side]);
        const size_t slot = r * 3 + static_cast<size_t>(side);
        d.size_by_right_side[slot] += delta.size[side];
        d.premium_by_right_side[slot] += delta.premium[side];
        ex.size[slot] += delta.size[side];
        ex.premium[slot] += delta.premium[side];
      }
      cs.prints = tape::add_saturating(cs.prints, delta.prints);
      cs.first_us = std::min(cs.first_us, rel_start);
      cs.last_us = std::max(cs.last_us, rel_start);
      d.print_count += delta.prints;
      d.unstored_prints += delta.prints;
      ex.prints += delta.prints;
      deltas.push_back(delta);
      out.contracts += 1;
      out.prints += delta.prints;
    }
    store.counters.new_contracts += d.contract_stats.size() - keys_before;
    if (!deltas.empty()) {
      d.first_us = count_before == 0 ? rel_start : std::min(d.first_us, rel_start);
      if (!d.summary_part) d.summary_part = tape::SummaryPart{{}, rel_start, rel_end};
      d.summary_part->from_us = std::min(d.summary_part->from_us, rel_start);
      d.summary_part->to_us = std::max(d.summary_part->to_us, rel_end);
      d.summary_part->deltas.insert(d.summary_part->deltas.end(), deltas.begin(), deltas.end());
      t.summary_to_us = d.summary_part->to_us;
      tape::refresh_ticker_memory(store, t);
      t.revision.fetch_add(1);
      tape::mark_ticker_changed(ctx.changed_tickers, t);
    }
  }

  // 10. The minute table.
  static constexpr std::pair<unsigned, unsigned> kMinuteSlots[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  size_t row = 0;
  const size_t names = std::min(s.minute_names.size(), s.minute_counts.size());
  for (size_t j = 0; j < names; ++j) {
    const size_t first = row;
    const size_t count = std::min<size_t>(s.minute_counts[j], s.minute_of_day.size() - row);
    row += count;
    const std::string name = upper_ascii(s.minute_names[j]);
    auto ticker = name.empty() || name.size() > 12 ? std::nullopt : ticker_for_name(ctx, name);
    if (!ticker) continue;
    const uint16_t pos = ticker->first;
    tape::TickerTape& t = *ticker->second;
    auto lock = tape::lock_ticker(t);
    bool changed = false;
    for (size_t w = first; w < first + count; ++w) {
      const int64_t rel = int64_t{s.minute_of_day[w]} * kMinuteUsApply + *day * kDayUs - epoch;
      if (static_cast<uint64_t>(rel) >= static_cast<uint64_t>(kDayUs)) continue;
      const uint16_t m = static_cast<uint16_t>(rel / kMinuteUsApply);
      for (int col = 0; col < 4; ++col) {
        const auto [right, side] = kMinuteSlots[col];
        const size_t slot_index = right * 3 + side;
        tape::FlowSlot& slot = tape::minute_slot(t.data, m);
        int64_t v = int64_t{s.minute_values[col][w]} * 100;
        int64_t held = slot.premium[slot_index];
        if (!previous) {
          const auto it = after_minute.find(pair_key(pos, uint64_t{m} << 8 | (right * 2 + side)));
          if (it != after_minute.end()) v += it->second;
        }
        v = std::max<int64_t>(0, v - held);
        if (v > 0) {
          slot.premium[slot_index] = tape::add_wrapping(slot.premium[slot_index], v);
          changed = true;
        }
      }
      out.minute_rows += 1;
    }
    if (changed) {
      tape::refresh_ticker_memory(store, t);
      t.revision.fetch_add(1);
      tape::mark_ticker_changed(ctx.changed_tickers, t);
    }
  }

  // 11. What the summaries cover.
  {
    const int64_t f = cents_of_floor(h.floor);
    std::lock_guard g(store.status_lock);
    tape::SummaryCover& c = store.status.summary_cover;
    if (c.state == 2) {
      c.from_us = start_us;
      c.to_us = end_us;
      c.floor_cents = f;
    } else if (c.floor_cents == f) {
      c.from_us = std::min(c.from_us, start_us);
      c.to_us = std::max(c.to_us, end_us);
    } else {
      c.from_us = start_us;
      c.to_us = end_us;
      c.floor_cents = f;
    }
    c.state = h.complete ? 1 : 0;
    c.waiting = false;
  }

  if (previous) {
    ctx.previous_applied = run;
    store.counters.prints_applied += out.prints;
    store.counters.summary_prints += out.prints;
    return out;
  }

  // 13. Today.
  tape::raise_newest(store, end_us);
  std::vector<std::pair<std::string, uint64_t>> rows_by_stream;
  {
    std::lock_guard g(store.status_lock);
    for (auto& [key, st] : ctx.streams) {
      if (!st.subscription.gap_tracking) continue;
      st.last_row = std::max(st.last_row, h.head_n);
      for (tape::GapRecord& gap : st.gaps) {
        if (gap.first > h.head_n || gap.first > gap.last) continue;
        const uint64_t filled = std::min(gap.last, h.head_n) - gap.first + 1;
        if (gap.taken && gap.status_id != 0) {
          tape::StreamStatus* status = tape::find_status(store.status.statuses, gap.status_id);
          tape::CoverageSpan* span =
              status ? tape::find_coverage(status->coverage, gap.span_id) : nullptr;
          if (span && span->kind == tape::CoverageKind::gap &&
              span->word0 == tape::kGapMissingRows)
            span->word1 -= std::min(span->word1, filled);
        }
        const uint64_t missing = store.counters.missing_rows.load();
        store.counters.missing_rows.store(missing - std::min(missing, filled));
        gap.first += filled;
      }
      std::erase_if(st.gaps, [](const tape::GapRecord& g) { return g.first > g.last; });
      rows_by_stream.emplace_back(key, st.last_row);
    }
  }
  {
    std::lock_guard g(store.run_lock);
    for (auto& [key, n] : rows_by_stream) store.run.last_rows[key] = n;
  }
  ctx.resume_mark =
      tape::ResumeMark{run, ctx.resume_mark ? std::max(ctx.resume_mark->n, h.head_n) : h.head_n};
  store.counters.prints_applied += out.prints;
  store.counters.summary_prints += out.prints;
  if (store.memory_total() > store.memory_budget.load()) tape::refresh_tape_aggregates(ctx);
  if (ctx.first_snapshot_head && *ctx.first_snapshot_head > h.head_n) out.refill_from = h.head_n + 1;
  return out;
}

}  // namespace kova::summary
