#include "core/tape/cover.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kova::tape {

CoverageSpan gap_span(uint64_t code, uint64_t value) {
  CoverageSpan s;
  s.kind = CoverageKind::gap;
  s.word0 = code;
  s.word1 = value;
  return s;
}

CoverageSpan left_out_span(uint64_t rows, double floor_dollars) {
  CoverageSpan s;
  s.kind = CoverageKind::left_out;
  s.word0 = rows;
  s.word1 = std::bit_cast<uint64_t>(floor_dollars);
  return s;
}

CoverageSpan skipped_span(uint64_t rows) {
  CoverageSpan s;
  s.kind = CoverageKind::skipped;
  s.word0 = rows;
  return s;
}

double left_out_floor(const CoverageSpan& span) { return std::bit_cast<double>(span.word1); }

uint64_t add_coverage(CoverageList& list, int64_t a, int64_t b, CoverageSpan span) {
  span.start = std::min(a, b);
  span.end = std::max(a, b);
  if (span.kind == CoverageKind::left_out && !list.spans.empty()) {
    CoverageSpan& last = list.spans.back();
    if (last.kind == CoverageKind::left_out && span.start - last.end <= 5'000'000) {
      last.word0 += span.word0;
      const double mine = left_out_floor(last), theirs = left_out_floor(span);
      if (std::isnan(mine) || (!std::isnan(theirs) && theirs > mine)) last.word1 = span.word1;
      last.end = std::max(last.end, span.end);
      last.start = std::min(last.start, span.start);
      return last.id;
    }
  }
  if (list.spans.size() >= kMaxCoverageSpans) {
    CoverageSpan& second = list.spans[1];
    const int64_t start = std::min(list.spans[0].start, second.start);
    const int64_t end = std::max(list.spans[0].end, second.end);
    const uint64_t id = second.id;
    second = gap_span(kGapUnknown, 0);
    second.start = start;
    second.end = end;
    second.id = id;
    list.spans.erase(list.spans.begin());
  }
  span.id = list.next_id++;
  list.spans.push_back(span);
  return span.id;
}

CoverageSpan* find_coverage(CoverageList& list, uint64_t id) {
  auto it = std::lower_bound(list.spans.begin(), list.spans.end(), id,
                             [](const CoverageSpan& s, uint64_t v) { return s.id < v; });
  return it != list.spans.end() && it->id == id ? &*it : nullptr;
}

StreamStatus* newest_open_status(std::vector<StreamStatus>& statuses, std::string_view stream) {
  for (auto it = statuses.rbegin(); it != statuses.rend(); ++it)
    if (it->stream == stream && it->state != StatusState::closed) return &*it;
  return nullptr;
}

StreamStatus* find_status(std::vector<StreamStatus>& statuses, uint64_t id) {
  for (auto& s : statuses)
    if (s.id == id) return &s;
  return nullptr;
}

void close_stream_status(std::vector<StreamStatus>& statuses, std::string_view stream,
                         int64_t now) {
  StreamStatus* s = newest_open_status(statuses, stream);
  if (!s) return;
  switch (s->state) {
    case StatusState::live:
      s->live_spans.emplace_back(s->value1, std::max(s->value1, now));
      break;
    case StatusState::interrupted:
      s->live_spans.emplace_back(s->value1, s->value2);
      break;
    case StatusState::snapshot_complete:
    case StatusState::snapshot_missing:
    case StatusState::other:
      add_coverage(s->coverage, s->value2, std::max(s->value2, now),
                   gap_span(static_cast<uint64_t>(s->state), static_cast<uint64_t>(s->value1)));
      break;
    default:
      break;
  }
  s->state = StatusState::closed;
}

}  // namespace kova::tape
