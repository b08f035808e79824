#include "core/tape/tape_coverage.h"

#include <algorithm>
#include <limits>

#include "core/time/int_math.h"

namespace kova::tape {

namespace {

struct CoverInterval {
  int64_t start;
  int64_t end;
  int64_t floor_cents;
};

int64_t sat_add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}
int64_t sat_sub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? INT64_MAX : INT64_MIN;
  return r;
}
int64_t sat_mul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
  return r;
}

int64_t cover_ms(int64_t us) { return time_math::floor_div(us, 1000); }

// The gap record a coverage span stands for.
CoverageGap gap_of_span(const CoverageSpan& s) {
  CoverageGap g;
  g.start_ms = s.start;  // µs until converted at the end
  g.end_ms = s.end;
  switch (s.kind) {
    case CoverageKind::gap:
      g.kind = 1;
      g.a = s.word0 == kGapMissingRows ? 1 : 0;
      g.b = s.word1;
      break;
    case CoverageKind::left_out:
      g.kind = 2;
      g.a = s.word0;
      g.b = s.word1;
      break;
    case CoverageKind::skipped:
      g.kind = 3;
      g.a = s.word0;
      break;
  }
  return g;
}

bool status_applies(const StreamStatus& s, std::string_view ticker) {
  if (!s.tickers) return true;
  if (ticker.empty()) return false;
  return std::binary_search(s.tickers->begin(), s.tickers->end(), ticker,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

void collect_spans(const CoverageList& list, std::vector<CoverageGap>& out) {
  for (const auto& span : list.spans) {
    CoverageGap g = gap_of_span(span);
    if (g.kind == 1 && g.a == 1 && g.b == 0) continue;  // made good
    out.push_back(g);
  }
}

}  // namespace

int64_t tape_ms_from_offset(int64_t epoch_us, uint64_t offset) {
  return time_math::floor_div(sat_add(epoch_us, static_cast<int64_t>(std::min(offset, kOffsetCap))),
                              1000);
}

uint64_t tape_offset_from_ms(int64_t epoch_us, int64_t ms) {
  const int64_t r = sat_sub(sat_mul(ms, 1000), epoch_us);
  if (r <= 0) return 0;
  return std::min(static_cast<uint64_t>(r), kOffsetCap);
}

HeldSpan held_span_of(const TickerData& d) {
  HeldSpan h;
  h.newest = d.newest_us;
  h.held_from = d.trimmed_before_us;
  h.state = d.print_count > 0 || d.stored_prints > 0 ? 1 : 0;
  return h;
}

HeldSpan ticker_facts(const TickerTape& ticker) {
  auto lock = lock_ticker(ticker);
  return held_span_of(ticker.data);
}

TapeCoverage coverage_from_log(const StatusBook& log, std::string_view ticker, int64_t from_us,
                               int64_t to_us, int64_t newest_us) {
  TapeCoverage out;
  const int64_t end = std::min(to_us, newest_us);
  const int64_t top = std::max(from_us, end);

  std::vector<CoverInterval> intervals;
  std::vector<CoverageGap> gaps;
  for (const auto& s : log.statuses) {
    if (!status_applies(s, ticker)) continue;
    const int64_t floor = std::max<int64_t>(s.premium_floor_cents, 0);
    for (const auto& [a, b] : s.live_spans) intervals.push_back({a, b, floor});
    if (s.state == StatusState::live)
      intervals.push_back({s.value1, INT64_MAX, floor});
    else if (s.state == StatusState::interrupted)
      intervals.push_back({s.value1, s.value2, floor});
    collect_spans(s.coverage, gaps);
  }
  const SummaryCover& live = log.summary_cover;
  if (live.state != 2) intervals.push_back({live.from_us, live.to_us, live.floor_cents});
  collect_spans(log.lost_rows, gaps);

  std::optional<int64_t> coverage_start;
  for (const auto& i : intervals)
    coverage_start = coverage_start ? std::min(*coverage_start, i.start) : i.start;
  if (coverage_start) out.since = cover_ms(*coverage_start);

  std::vector<int64_t> points{from_us, top};
  for (const auto& i : intervals) {
    if (i.start > from_us && i.start < top) points.push_back(i.start);
    if (i.end > from_us && i.end < top) points.push_back(i.end);
  }
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());

  std::vector<std::pair<int64_t, int64_t>> uncovered;
  int64_t floor_found = 0;
  for (size_t p = 0; p + 1 < points.size(); ++p) {
    const int64_t a = points[p], b = points[p + 1];
    std::optional<int64_t> least;
    for (const auto& i : intervals)
      if (i.start <= a && i.end >= b) least = least ? std::min(*least, i.floor_cents) : i.floor_cents;
    if (!least) {
      if (!uncovered.empty() && uncovered.back().second == a)
        uncovered.back().second = b;
      else
        uncovered.emplace_back(a, b);
    } else if (*least > 0 && *least > floor_found) {
      floor_found = *least;
    }
  }
  if (from_us >= end) {
    const bool held = std::any_of(intervals.begin(), intervals.end(), [&](const CoverInterval& i) {
      return i.start <= from_us && from_us <= i.end;
    });
    uncovered.clear();
    if (!held) uncovered.emplace_back(from_us, from_us);
  }
  for (const auto& [a, b] : uncovered) {
    CoverageGap g;
    g.start_ms = a;
    g.end_ms = b;
    if (!intervals.empty() && coverage_start && *coverage_start < b) {
      const bool described = std::any_of(gaps.begin(), gaps.end(), [&](const CoverageGap& r) {
        return r.kind == 1 && r.start_ms <= b && r.end_ms >= a;
      });
      if (described) continue;
      g.kind = 1;
    }
    gaps.push_back(g);
  }

  std::vector<CoverageGap> kept;
  for (const auto& g : gaps) {
    bool keep;
    if (from_us < end)
      keep = g.start_ms != g.end_ms ? g.start_ms < top && g.end_ms > from_us
                                    : from_us <= g.start_ms && g.start_ms <= top;
    else
      keep = g.start_ms <= top && g.end_ms >= from_us;
    if (keep) kept.push_back(g);
  }
  std::sort(kept.begin(), kept.end(), [](const CoverageGap& x, const CoverageGap& y) {
    return std::pair(x.start_ms, x.end_ms) < std::pair(y.start_ms, y.end_ms);
  });
  bool not_recorded = false;
  for (const auto& g : kept) {
    if (g.kind == 2) out.skipped += g.a;
    if (g.kind == 3) out.missed += g.a;
    if (g.kind == 1 && g.a == 1) out.missed += g.b;
    if (g.kind == 0) not_recorded = true;
  }
  out.gap_total = kept.size();
  for (size_t i = 0; i < kept.size() && i < kMaxListedGaps; ++i) {
    CoverageGap g = kept[i];
    g.start_ms = cover_ms(g.start_ms);
    g.end_ms = cover_ms(g.end_ms);
    out.gaps.push_back(g);
  }
  if (floor_found > 0) out.floor_usd = static_cast<double>(floor_found) / 100.0;
  if (live.state != 2 && live.from_us < std::max(sat_add(from_us, 1), top) &&
      live.to_us >= from_us) {
    DaySummaryCover d;
    d.floor_positive = live.floor_cents > 0;
    d.floor_usd = static_cast<double>(live.floor_cents) / 100.0;
    d.from_ms = cover_ms(live.from_us);
    d.to_ms = cover_ms(live.to_us);
    d.kind = live.state == 1 ? 1 : 0;
    out.day_summary = d;
  }
  out.complete = out.since.has_value() && !out.floor_usd && kept.empty();
  out.filling = live.waiting && not_recorded;
  return out;
}

TapeCoverage tape_window_coverage(const TapeStore& store, std::string_view ticker, uint64_t from,
                                  uint64_t to, std::optional<HeldSpan> span,
                                  bool add_leading_gaps) {
  const int64_t epoch = store.epoch_us.load();
  const int64_t newest = store.newest_us.load();
  TapeCoverage out;
  {
    std::lock_guard lock(store.status_lock);
    out = coverage_from_log(store.status, ticker,
                            sat_add(epoch, static_cast<int64_t>(std::min(from, kOffsetCap))),
                            sat_add(epoch, static_cast<int64_t>(std::min(to, kOffsetCap - 1))),
                            newest);
  }
  auto append = [&](uint32_t kind, int64_t a, int64_t b) {
    CoverageGap g;
    g.kind = kind;
    g.start_ms = a;
    g.end_ms = b;
    if (out.gaps.size() < kMaxListedGaps) out.gaps.push_back(g);
    ++out.gap_total;
    out.complete = false;
  };
  if (span && span->state != 2) {
    if (span->state == 1) out.newest_print = tape_ms_from_offset(epoch, span->newest);
    if (span->held_from != 0) {
      out.held_from = tape_ms_from_offset(epoch, span->held_from);
      if (add_leading_gaps && from < span->held_from)
        append(4, tape_ms_from_offset(epoch, from), tape_ms_from_offset(epoch, span->held_from));
    }
  } else if (ticker.empty() && store.day.load() != kNoDay) {
    out.newest_print = time_math::floor_div(newest, 1000);
  }
  if (add_leading_gaps) {
    std::optional<uint64_t> live_from;
    if (!ticker.empty()) {
      if (auto t = tape_ticker_entry(store, ticker)) live_from = t->summary_to_us.load();
    } else {
      uint64_t largest = 0;
      for (const auto& t : tape_all_tickers(store)) largest = std::max(largest, t->summary_to_us.load());
      live_from = largest;
    }
    if (live_from && from < *live_from)
      append(5, tape_ms_from_offset(epoch, from),
             tape_ms_from_offset(epoch, std::min(*live_from, std::max(from, to))));
  }
  return out;
}

TapeCoverage tape_ticker_coverage(const TapeStore& store, std::string_view ticker, int64_t from_ms,
                                  int64_t to_ms) {
  std::optional<HeldSpan> facts;
  if (auto t = tape_ticker_entry(store, ticker)) facts = ticker_facts(*t);
  const int64_t epoch = store.epoch_us.load();
  return tape_window_coverage(store, ticker, tape_offset_from_ms(epoch, from_ms),
                              tape_offset_from_ms(epoch, to_ms), facts, false);
}

std::vector<TickerRowsView> tickers_with_rows_since(const std::vector<SharedTicker>& tickers,
                                                    uint64_t since) {
  std::vector<TickerRowsView> out;
  for (const auto& t : tickers) {
    ChunkRange rows;
    {
      auto lock = lock_ticker(*t);
      rows = chunk_rows_between(t->data, since, UINT64_MAX);
    }
    if (!rows.chunks.empty()) out.push_back({t->name, std::move(rows)});
  }
  return out;
}

}  // namespace kova::tape
