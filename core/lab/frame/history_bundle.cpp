#include "core/lab/frame/history_bundle.h"

#include <algorithm>
#include <array>

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include "core/json/json.h"
#include "core/lab/lab_digest.h"
#include "core/text/query_text.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"

namespace kova::lab {

namespace {

constexpr std::string_view kBarsFields = "ts,open,high,low,close,volume,vwap,quality,known_at";
constexpr std::string_view kOptionsFields =
    "ts,bucket,dte,spot,atm_iv,rr_25d,bf_25d,net_gex,gamma_flip,call_wall,put_wall,net_dex,net_vanna,net_charm,"
    "known_at";
constexpr std::string_view kFlowFields =
    "ts,net_premium,bought_premium,sold_premium,call_premium,put_premium,total_premium,known_at";
// Indexed bars, options, flow.
constexpr std::array<int16_t, 3> kFirstHeldDay = {19360, 20059, 20780};

std::string_view bucket_word(OptionsBucket b) {
  switch (b) {
    case OptionsBucket::front: return "front";
    case OptionsBucket::week: return "week";
    case OptionsBucket::month: return "month";
  }
  return "front";
}

const boost::json::value* bundle_member(const boost::json::value& v, std::string_view key) {
  const boost::json::object* o = v.if_object();
  return o ? o->if_contains(key) : nullptr;
}

std::string bundle_text(const boost::json::value& v, std::string_view key) {
  const boost::json::value* m = bundle_member(v, key);
  return m && m->is_string() ? std::string(m->get_string()) : std::string();
}

// The refusal's reason: "reason" when it is a text, else "error" when that is.
std::string refusal_reason(const boost::json::value& body) {
  const boost::json::value* r = bundle_member(body, "reason");
  if (r && r->is_string()) return std::string(r->get_string());
  return bundle_text(body, "error");
}

bool allowance_spent(const HistoryAnswer& a) {
  return a.status == 429 || refusal_reason(a.body) == "daily_allowance_used";
}

ChunkFailure refusal_failure(const HistoryAnswer& a) {
  const std::string message = bundle_text(a.body, "message_en");
  if (allowance_spent(a))
    return {message.empty() ? "The daily history allowance is used up; it resets at 00:00 UTC." : message};
  if (bundle_text(a.body, "error") == "out_of_scope") return {message};
  std::string why = message;
  if (why.empty()) {
    const boost::json::value* e = bundle_member(a.body, "error");
    why = e && e->is_string() ? std::string(e->get_string()) : "no reason";
  }
  return {fmt::format("the platform answered {}: {}", a.status, why)};
}

// A chunk record read back from the store, or nothing when it is not JSON.
std::optional<HistoryChunk> chunk_from_record(std::string_view bytes) {
  auto v = json::parse_strict(bytes);
  if (!v) return std::nullopt;
  HistoryChunk c;
  c.table = read_page_table(*v);
  const boost::json::value* partial = bundle_member(*v, "partial");
  c.partial = !(partial && partial->is_bool()) || partial->get_bool();
  const boost::json::value* pulled = bundle_member(*v, "pulled_ms");
  if (pulled && pulled->is_int64()) c.pulled_ms = pulled->get_int64();
  return c;
}

}  // namespace

int BundlePart::rank() const {
  switch (kind) {
    case Kind::bars: return 0;
    case Kind::options: return 1 + static_cast<int>(bucket);
    case Kind::flow: return 4;
  }
  return 0;
}

std::string bundle_part_name(BundlePart p) {
  switch (p.kind) {
    case BundlePart::Kind::bars: return "Bars";
    case BundlePart::Kind::flow: return "Flow";
    case BundlePart::Kind::options: break;
  }
  static constexpr std::string_view kBucket[] = {"Front", "Week", "Month"};
  return fmt::format("Options({})", kBucket[static_cast<int>(p.bucket)]);
}

std::string_view chunk_dataset(BundlePart p) {
  static constexpr std::string_view kNames[] = {"bars", "options/front", "options/week", "options/month", "flow"};
  return kNames[p.rank()];
}

std::string_view bundle_fields(BundlePart p) {
  switch (p.kind) {
    case BundlePart::Kind::bars: return kBarsFields;
    case BundlePart::Kind::options: return kOptionsFields;
    case BundlePart::Kind::flow: return kFlowFields;
  }
  return kBarsFields;
}

int64_t first_bundle_day(BundlePart p) { return kFirstHeldDay[static_cast<std::size_t>(p.kind)]; }

std::vector<std::pair<int64_t, int64_t>> month_chunks(int64_t first_day, int64_t last_day) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (int64_t a = first_day; a <= last_day;) {
    const CivilDate d = civil_from_days(a);
    const int64_t next = d.month == 12 ? days_from_civil(d.year + 1, 1, 1) : days_from_civil(d.year, d.month + 1, 1);
    out.emplace_back(a, std::min(next - 1, last_day));
    a = next;
  }
  return out;
}

std::vector<BundlePart> study_bundle_parts(const std::vector<DataBlock>& datasets) {
  std::vector<BundlePart> parts{BundlePart::bars()};
  for (DataBlock d : datasets) {
    switch (d) {
      case DataBlock::bars: break;
      case DataBlock::front: parts.push_back(BundlePart::options(OptionsBucket::front)); break;
      case DataBlock::week: parts.push_back(BundlePart::options(OptionsBucket::week)); break;
      case DataBlock::month: parts.push_back(BundlePart::options(OptionsBucket::month)); break;
      case DataBlock::flow: parts.push_back(BundlePart::flow()); break;
    }
  }
  return parts;
}

std::vector<BundleChunk> plan_bundle_chunks(std::string_view symbol, int64_t first_day, int64_t last_day,
                                            const std::vector<BundlePart>& parts) {
  std::vector<BundleChunk> plan;
  for (BundlePart p : parts)
    for (auto [a, b] : month_chunks(std::max(first_day, first_bundle_day(p)), last_day))
      plan.push_back({std::string(symbol), a, b, p});
  return plan;
}

std::string history_chunk_key(const BundleChunk& c) {
  return fmt::format("v1|{}|{}|{}|{}|{}", c.symbol, chunk_dataset(c.part), day_text(c.first_day),
                     day_text(c.last_day), bundle_fields(c.part));
}

std::string study_frame_key(std::string_view symbol, int64_t first_day, int64_t last_day,
                            const std::vector<BundlePart>& parts) {
  std::string list;
  for (BundlePart p : parts) {
    if (!list.empty()) list += ", ";
    list += bundle_part_name(p);
  }
  return fmt::format("{}|{}|{}|[{}]", symbol, first_day, last_day, list);
}

std::string history_page_path(const BundleChunk& c, uint64_t offset) {
  std::string fields;
  std::string_view rest = bundle_fields(c.part);
  while (true) {
    const std::size_t comma = rest.find(',');
    fields += percent_encode_query(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    fields += ',';
    rest.remove_prefix(comma + 1);
  }
  const std::string_view dataset = c.part.kind == BundlePart::Kind::bars      ? "bars"
                                   : c.part.kind == BundlePart::Kind::options ? "options"
                                                                              : "flow";
  std::string path = fmt::format("/api/backtest/data?symbol={}&dataset={}&from={}&to={}&fields={}&limit={}&offset={}",
                                 percent_encode_query(c.symbol), dataset, percent_encode_query(day_text(c.first_day)),
                                 percent_encode_query(day_text(c.last_day)), fields, kHistoryPageRows, offset);
  if (c.part.kind == BundlePart::Kind::options) path += fmt::format("&bucket={}", bucket_word(c.part.bucket));
  return path;
}

void append_page_rows(PageTable& table, PageTable other) {
  if (table.columns.empty()) {
    table = std::move(other);
    return;
  }
  std::vector<std::ptrdiff_t> from(table.columns.size(), -1);
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    auto it = std::find(other.columns.begin(), other.columns.end(), table.columns[c]);
    if (it != other.columns.end()) from[c] = it - other.columns.begin();
  }
  table.rows.reserve(table.rows.size() + other.rows.size());
  for (boost::json::array& row : other.rows) {
    boost::json::array out;
    out.reserve(from.size());
    for (std::ptrdiff_t f : from)
      out.push_back(f >= 0 && static_cast<std::size_t>(f) < row.size() ? std::move(row[static_cast<std::size_t>(f)])
                                                                         : boost::json::value(nullptr));
    table.rows.push_back(std::move(out));
  }
}

void PartHistory::append(std::shared_ptr<const HistoryChunk> chunk) {
  if (columns.empty()) {
    if (chunk->table.columns.empty()) return;
    columns = chunk->table.columns;
  }
  chunks.push_back(std::move(chunk));
}

PageTable PartHistory::table() const {
  PageTable t;
  for (const auto& c : chunks) append_page_rows(t, c->table);
  return t;
}

bool chunk_is_stale(const HistoryChunk& chunk, int64_t now_ms) {
  return chunk.partial && now_ms - chunk.pulled_ms >= kPartialChunkMaxAgeMs;
}

tl::expected<HistoryChunk, ChunkFailure> download_chunk(LabHost& host, const BundleChunk& chunk,
                                                        const std::atomic<bool>& cancel) {
  HistoryChunk out;
  out.pulled_ms = host.wall_clock_ms();
  uint64_t offset = 0;
  int followed = 0;
  for (;;) {
    if (cancel.load()) return tl::unexpected(ChunkFailure{"cancelled", true});
    auto answer = host.lab_history_get(history_page_path(chunk, offset));
    if (!answer) return tl::unexpected(ChunkFailure{answer.error()});
    const boost::json::value* ok = bundle_member(answer->body, "ok");
    if (!(ok && ok->is_bool() && ok->get_bool())) {
      if (!allowance_spent(*answer) && refusal_reason(answer->body) == "dates_not_held") {
        // Days the platform does not hold yet may come later: a chunk that
        // reaches today is kept as partial and asked for again after 12 hours.
        HistoryChunk empty;
        empty.pulled_ms = out.pulled_ms;
        empty.partial = chunk.last_day >= ny_day_minute(out.pulled_ms).day;
        return empty;
      }
      return tl::unexpected(refusal_failure(*answer));
    }
    const boost::json::value* meta = bundle_member(answer->body, "meta");
    if (meta) {
      const boost::json::value* clamped = bundle_member(*meta, "clamped_to_held");
      if (clamped && clamped->is_bool() && clamped->get_bool()) {
        out.partial = true;
        if (const boost::json::value* held = bundle_member(*meta, "held"))
          if (const boost::json::value* to = bundle_member(*held, "to"); to && to->is_string())
            if (auto d = parse_ymd_date(to->get_string())) out.partial = *d < chunk.last_day;
      }
    }
    append_page_rows(out.table, read_page_table(answer->body));
    const boost::json::value* next = meta ? bundle_member(*meta, "next_offset") : nullptr;
    uint64_t next_offset = 0;
    bool more = false;
    if (next && next->is_int64() && next->get_int64() >= 0) {
      next_offset = static_cast<uint64_t>(next->get_int64());
      more = next_offset > offset;
    } else if (next && next->is_uint64()) {
      next_offset = next->get_uint64();
      more = next_offset > offset;
    }
    if (!more) return out;
    if (++followed >= kMaxChunkPages) return tl::unexpected(ChunkFailure{"the platform kept sending pages; stopped at 40"});
    offset = next_offset;
  }
}

LabResult<PulledHistory> pull_study_history(LabState& lab, const std::vector<BundleChunk>& plan, uint64_t months,
                                            const LabProgress& progress, const std::atomic<bool>& cancel) {
  PulledHistory out;
  LabDigest fingerprint;
  const uint64_t n = plan.size();
  for (uint64_t i = 0; i < n; ++i) {
    const BundleChunk& chunk = plan[i];
    const uint64_t done = std::min(i * months / std::max<uint64_t>(n, 1), months);
    if (progress)
      progress(i, n, fmt::format("downloading history: {} of {} months ({} parts)", done, months, n),
               fmt::format("تنزيل التاريخ: {} من {} شهراً", done, months));
    const int64_t now = lab.host().wall_clock_ms();
    const std::string key = history_chunk_key(chunk);
    std::shared_ptr<const HistoryChunk> kept;
    {
      LabBook book = lock_lab_book(lab);
      if (auto it = book->chunks.find(key); it != book->chunks.end() && !chunk_is_stale(*it->second, now))
        kept = it->second;
      if (!kept && book->history_store)
        if (auto bytes = book->history_store->read_lab_record(key))
          if (auto c = chunk_from_record(*bytes); c && !chunk_is_stale(*c, now)) {
            const auto digest = lab_sha256(history_chunk_json(*c));
            std::copy_n(digest.begin(), 8, c->record_digest.begin());
            kept = std::make_shared<const HistoryChunk>(std::move(*c));
          }
    }
    if (!kept) {
      auto fresh = download_chunk(lab.host(), chunk, cancel);
      if (!fresh) {
        if (fresh.error().cancelled) return lab_fail("cancelled");
        return lab_fail(fmt::format("{} (chunk {} of {}: {} {} to {}; the parts already downloaded are kept, so "
                                    "asking again continues from here)",
                                    fresh.error().text, i + 1, n, chunk_dataset(chunk.part),
                                    day_text(chunk.first_day), day_text(chunk.last_day)));
      }
      const std::string record = history_chunk_json(*fresh);
      const auto digest = lab_sha256(record);
      std::copy_n(digest.begin(), 8, fresh->record_digest.begin());
      kept = std::make_shared<const HistoryChunk>(std::move(*fresh));
      LabBook book = lock_lab_book(lab);
      if (book->history_store) {
        book->history_store->write_lab_record(key, record);  // a failed write only costs a later download
      } else {
        if (book->chunks.size() >= kMaxMemoryChunks) book->chunks.clear();
        book->chunks[key] = kept;
      }
    }
    fingerprint.update(key);
    fingerprint.update(std::string_view(reinterpret_cast<const char*>(kept->record_digest.data()), 8));
    out.parts[chunk.part].append(std::move(kept));
  }
  const auto d = fingerprint.finish();
  for (int b = 0; b < 8; ++b) out.fingerprint += fmt::format("{:02x}", d[b]);
  return out;
}

}  // namespace kova::lab
