#include "core/vault/journal_block.h"

#include <bit>
#include <cstring>

#include "core/files/atomic_file.h"
#include "core/tape/journal.h"
#include "core/time/market_calendar.h"

namespace kova::vault {

namespace {

enum : uint8_t {
  kStreamOpened = 1,
  kStreamClosed,
  kServerRun,
  kConnectionLost,
  kStatusRow,
  kWatchedLists,
  kStreamGap,
  kPrintBatch,
  kStreamsClosed,
  kSegmentLink,
};

void put_varint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

uint64_t zigzag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

void put_zigzag(std::vector<uint8_t>& out, int64_t v) { put_varint(out, zigzag(v)); }

uint64_t plus_one_saturating(uint64_t v) { return v == UINT64_MAX ? v : v + 1; }

void put_opt_unsigned(std::vector<uint8_t>& out, std::optional<uint64_t> v) {
  put_varint(out, v ? plus_one_saturating(*v) : 0);
}

void put_opt_signed(std::vector<uint8_t>& out, std::optional<int64_t> v) {
  put_varint(out, v ? plus_one_saturating(zigzag(*v)) : 0);
}

void put_f64(std::vector<uint8_t>& out, double d) {
  const uint64_t u = std::bit_cast<uint64_t>(d);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void put_u64(std::vector<uint8_t>& out, uint64_t u) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void put_text(PendingBuffer& b, std::string_view text) {
  if (auto it = b.texts.find(text); it != b.texts.end()) {
    put_varint(b.bytes, it->second + 1);
    return;
  }
  put_varint(b.bytes, 0);
  put_varint(b.bytes, text.size());
  b.bytes.insert(b.bytes.end(), text.begin(), text.end());
  const uint64_t index = b.texts.size();
  b.texts.emplace(std::string(text), index);
}

void put_text_list(PendingBuffer& b, std::span<const std::string> list) {
  put_varint(b.bytes, list.size());
  for (const std::string& t : list) put_text(b, t);
}

int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void PendingBuffer::clear() {
  bytes.clear();
  texts.clear();
  time_base = 0;
  entries = 0;
}

void append_stream_opened(PendingBuffer& b, const tape::StreamSubscription& s) {
  b.bytes.push_back(kStreamOpened);
  put_text(b, s.key);
  put_text_list(b, s.tickers);
  put_f64(b.bytes, s.min_premium);
  b.bytes.push_back(s.gap_tracking ? 1 : 0);
  b.entries += 1;
}

void append_stream_closed(PendingBuffer& b, std::string_view key) {
  b.bytes.push_back(kStreamClosed);
  put_text(b, key);
  b.entries += 1;
}

void append_server_run(PendingBuffer& b, std::string_view run) {
  b.bytes.push_back(kServerRun);
  put_text(b, run);
  b.entries += 1;
}

void append_connection_lost(PendingBuffer& b) {
  b.bytes.push_back(kConnectionLost);
  b.entries += 1;
}

void append_status_row(PendingBuffer& b, std::optional<uint64_t> n) {
  b.bytes.push_back(kStatusRow);
  put_opt_unsigned(b.bytes, n);
  b.entries += 1;
}

void append_watched_lists(PendingBuffer& b, std::span<const std::string> first,
                          std::span<const std::string> second) {
  b.bytes.push_back(kWatchedLists);
  put_text_list(b, first);
  put_text_list(b, second);
  b.entries += 1;
}

void append_stream_gap_mark(PendingBuffer& b, std::string_view key) {
  b.bytes.push_back(kStreamGap);
  put_text(b, key);
  b.entries += 1;
}

void append_print_batch(PendingBuffer& b, std::string_view key, const tape::BatchInfo& info,
                        uint64_t refused, std::span<const tape::FeedPrint> prints,
                        int64_t vault_day) {
  // The vault day's span in µs: a print is of that day when its millisecond
  // falls inside.
  const int64_t from_us = tape::tape_day_epoch_us(vault_day);
  const int64_t to_us = tape::tape_day_epoch_us(vault_day + 1);
  auto of_day = [&](const tape::FeedPrint& p) {
    const int64_t ms_us = floor_div(p.time_us, 1000) * 1000;
    return ms_us >= from_us && ms_us < to_us;
  };
  uint64_t rows = 0;
  for (const tape::FeedPrint& p : prints)
    if (of_day(p)) rows += 1;
  b.bytes.push_back(kPrintBatch);
  put_text(b, key);
  uint8_t flags = info.snapshot ? 1 : 0;
  if (info.resumed) flags |= *info.resumed ? 4 : 2;
  b.bytes.push_back(flags);
  put_opt_unsigned(b.bytes, info.head_n);
  put_varint(b.bytes, info.skipped);
  if (info.min_premium) {
    b.bytes.push_back(1);
    put_f64(b.bytes, *info.min_premium);
  } else {
    b.bytes.push_back(0);
  }
  put_varint(b.bytes, refused);
  put_varint(b.bytes, rows);
  for (const tape::FeedPrint& p : prints) {
    if (!of_day(p)) continue;
    put_zigzag(b.bytes, static_cast<int64_t>(static_cast<uint64_t>(p.time_us) -
                                             static_cast<uint64_t>(b.time_base)));
    b.time_base = p.time_us;
    put_text(b, p.ticker);
    put_text(b, p.contract);
    put_opt_signed(b.bytes, p.expiry_day);
    put_f64(b.bytes, p.strike);
    b.bytes.push_back(static_cast<uint8_t>((p.right & 1) | (std::min<uint8_t>(p.side, 2) << 1)));
    put_zigzag(b.bytes, p.size);
    put_zigzag(b.bytes, p.premium_cents);
    put_f64(b.bytes, p.price);
    put_opt_signed(b.bytes, p.dte ? std::optional<int64_t>(*p.dte) : std::nullopt);
    put_zigzag(b.bytes, static_cast<int64_t>(p.oi));
    put_zigzag(b.bytes, p.trade_condition);
    put_zigzag(b.bytes, p.trade_sequence);
    put_zigzag(b.bytes, p.trade_exchange);
    put_f64(b.bytes, p.bid);
    put_f64(b.bytes, p.ask);
    put_opt_unsigned(b.bytes, p.n);
    put_u64(b.bytes, p.identity);
  }
  b.entries += 1;
}

void append_streams_closed(PendingBuffer& b) {
  b.bytes.push_back(kStreamsClosed);
  b.entries += 1;
}

void append_segment_link(PendingBuffer& b, const SegmentLink& link) {
  b.bytes.push_back(kSegmentLink);
  b.bytes.push_back(link.present ? 1 : 0);
  if (link.present) {
    put_varint(b.bytes, link.segment);
    put_varint(b.bytes, link.records);
  }
  b.entries += 1;
}

std::vector<uint8_t> frame_journal_block(std::span<const uint8_t> pending, uint64_t entries) {
  std::vector<uint8_t> out;
  out.reserve(pending.size() + 11);
  out.push_back(1);
  put_varint(out, entries);
  out.insert(out.end(), pending.begin(), pending.end());
  return out;
}

// ---- decoding ----

namespace {

struct BlockReader {
  std::span<const uint8_t> in;
  size_t at = 0;
  std::vector<std::string> texts;
  int64_t time_base = 0;
  const char* error = nullptr;

  bool failed(const char* why) {
    if (!error) error = why;
    return false;
  }
  bool byte(uint8_t& out) {
    if (at >= in.size()) return failed("short");
    out = in[at++];
    return true;
  }
  bool varint(uint64_t& out) {
    out = 0;
    for (int i = 0; i < 10; ++i) {
      uint8_t b = 0;
      if (!byte(b)) return false;
      if (i == 9) {
        if (b & 0x80) return failed("varint");
        out |= uint64_t{b & 1u} << 63;
        return true;
      }
      out |= uint64_t{b & 0x7Fu} << (7 * i);
      if (!(b & 0x80)) return true;
    }
    return true;
  }
  bool zig(int64_t& out) {
    uint64_t u = 0;
    if (!varint(u)) return false;
    out = static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
    return true;
  }
  bool opt_unsigned(std::optional<uint64_t>& out) {
    uint64_t u = 0;
    if (!varint(u)) return false;
    out = u == 0 ? std::nullopt : std::optional<uint64_t>(u - 1);
    return true;
  }
  bool opt_signed(std::optional<int64_t>& out) {
    uint64_t u = 0;
    if (!varint(u)) return false;
    if (u == 0) {
      out.reset();
    } else {
      const uint64_t z = u - 1;
      out = static_cast<int64_t>((z >> 1) ^ (~(z & 1) + 1));
    }
    return true;
  }
  bool f64(double& out) {
    uint64_t u = 0;
    if (!u64(u)) return false;
    out = std::bit_cast<double>(u);
    return true;
  }
  bool u64(uint64_t& out) {
    if (in.size() - at < 8) return failed("short");
    out = 0;
    for (int i = 0; i < 8; ++i) out |= uint64_t{in[at + i]} << (8 * i);
    at += 8;
    return true;
  }
  bool text(std::string& out) {
    uint64_t tag = 0;
    if (!varint(tag)) return false;
    if (tag != 0) {
      if (tag - 1 >= texts.size()) return failed("text");
      out = texts[tag - 1];
      return true;
    }
    uint64_t len = 0;
    if (!varint(len)) return false;
    if (len > in.size() - at) return len > (uint64_t{1} << 62) ? failed("text") : failed("short");
    std::string_view bytes(reinterpret_cast<const char*>(in.data() + at), len);
    if (!bytes_are_utf8(bytes)) return failed("text");
    at += len;
    out.assign(bytes);
    texts.push_back(out);
    return true;
  }
  bool text_list(std::vector<std::string>& out) {
    uint64_t count = 0;
    if (!varint(count)) return false;
    if (count > kMaxTextList) return failed("list");
    out.clear();
    for (uint64_t i = 0; i < count; ++i) {
      std::string t;
      if (!text(t)) return false;
      out.push_back(std::move(t));
    }
    return true;
  }

  bool print_row(tape::FeedPrint& p) {
    int64_t delta = 0;
    if (!zig(delta)) return false;
    time_base = static_cast<int64_t>(static_cast<uint64_t>(time_base) +
                                     static_cast<uint64_t>(delta));
    p.time_us = time_base;
    if (!text(p.ticker) || !text(p.contract) || !opt_signed(p.expiry_day) || !f64(p.strike))
      return false;
    uint8_t rs = 0;
    if (!byte(rs)) return false;
    if (((rs >> 1) & 3) == 3) return failed("side");
    p.right = rs & 1;
    p.side = (rs >> 1) & 3;
    std::optional<int64_t> dte;
    int64_t oi = 0, cond = 0;
    if (!zig(p.size) || !zig(p.premium_cents) || !f64(p.price) || !opt_signed(dte) || !zig(oi) ||
        !zig(cond) || !zig(p.trade_sequence) || !zig(p.trade_exchange) || !f64(p.bid) ||
        !f64(p.ask) || !opt_unsigned(p.n) || !u64(p.identity))
      return false;
    p.dte = dte ? std::optional<int32_t>(static_cast<int32_t>(*dte)) : std::nullopt;
    p.oi = static_cast<uint64_t>(oi);
    p.trade_condition = static_cast<int32_t>(cond);
    return true;
  }

  bool entry(std::vector<JournalEntry>& out) {
    uint8_t kind = 0;
    if (!byte(kind)) return false;
    switch (kind) {
      case kStreamOpened: {
        tape::StreamSubscription s;
        uint8_t flag = 0;
        if (!text(s.key) || !text_list(s.tickers) || !f64(s.min_premium) || !byte(flag))
          return false;
        s.gap_tracking = flag == 1;
        out.emplace_back(std::move(s));
        return true;
      }
      case kStreamClosed: {
        StreamClosedEntry e;
        if (!text(e.key)) return false;
        out.emplace_back(std::move(e));
        return true;
      }
      case kServerRun: {
        ServerRunEntry e;
        if (!text(e.run)) return false;
        out.emplace_back(std::move(e));
        return true;
      }
      case kConnectionLost:
        out.emplace_back(ConnectionLostEntry{});
        return true;
      case kStatusRow: {
        StatusRowEntry e;
        if (!opt_unsigned(e.n)) return false;
        out.emplace_back(e);
        return true;
      }
      case kWatchedLists: {
        WatchedListsEntry e;
        if (!text_list(e.first) || !text_list(e.second)) return false;
        out.emplace_back(std::move(e));
        return true;
      }
      case kStreamGap: {
        StreamGapEntry e;
        if (!text(e.key)) return false;
        out.emplace_back(std::move(e));
        return true;
      }
      case kPrintBatch: {
        PrintBatchEntry e;
        uint8_t flags = 0, has_min = 0;
        if (!text(e.key) || !byte(flags) || !opt_unsigned(e.info.head_n) ||
            !varint(e.info.skipped) || !byte(has_min))
          return false;
        e.info.snapshot = flags & 1;
        const unsigned r = (flags >> 1) & 3;
        if (r == 1) e.info.resumed = false;
        if (r >= 2) e.info.resumed = true;
        if (has_min != 0) {
          double m = 0;
          if (!f64(m)) return false;
          e.info.min_premium = m;
        }
        uint64_t rows = 0;
        if (!varint(e.refused) || !varint(rows)) return false;
        if (rows > kMaxBatchRows) return failed("frame");
        // A row takes at least 53 bytes: a count beyond what is left is short.
        if (rows > (in.size() - at) / 53) return failed("short");
        e.prints.resize(rows);
        for (tape::FeedPrint& p : e.prints)
          if (!print_row(p)) return false;
        out.emplace_back(std::move(e));
        return true;
      }
      case kStreamsClosed:
        out.emplace_back(StreamsClosedEntry{});
        return true;
      case kSegmentLink: {
        SegmentLink l;
        uint8_t present = 0;
        if (!byte(present)) return false;
        l.present = present != 0;
        if (l.present) {
          uint64_t seg = 0, rec = 0;
          if (!varint(seg) || !varint(rec)) return false;
          l.segment = static_cast<uint32_t>(seg);
          l.records = static_cast<uint32_t>(rec);
        }
        out.emplace_back(l);
        return true;
      }
      default:
        return failed("entry");
    }
  }
};

}  // namespace

tl::expected<std::vector<JournalEntry>, std::string> decode_journal_block(
    std::span<const uint8_t> block) {
  if (block.empty()) return tl::unexpected(std::string("short"));
  if (block[0] != 1) return tl::unexpected(std::string("format"));
  BlockReader r{block, 1};
  uint64_t count = 0;
  std::vector<JournalEntry> out;
  if (r.varint(count)) {
    for (uint64_t i = 0; i < count; ++i)
      if (!r.entry(out)) break;
  }
  if (r.error) return tl::unexpected(std::string(r.error));
  if (r.at != block.size()) return tl::unexpected(std::string("trailing"));
  return out;
}

void apply_journal_entry(tape::TapeContext& ctx, JournalEntry& entry) {
  struct Apply {
    tape::TapeContext& ctx;
    void operator()(tape::StreamSubscription& s) { tape::open_tape_stream(ctx, s); }
    void operator()(StreamClosedEntry& e) { tape::close_tape_stream(ctx, e.key); }
    void operator()(ServerRunEntry& e) { tape::note_server_run(ctx, e.run); }
    void operator()(ConnectionLostEntry&) { tape::note_connection_lost(ctx); }
    void operator()(StatusRowEntry& e) { tape::note_status_row(ctx, e.n); }
    void operator()(WatchedListsEntry& e) { tape::set_watched_tickers(ctx, e.first, e.second); }
    void operator()(StreamGapEntry& e) { tape::mark_stream_gap(ctx, e.key); }
    void operator()(PrintBatchEntry& e) {
      tape::start_tape_day(ctx, e.key, e.prints, e.info, e.refused);
    }
    void operator()(StreamsClosedEntry&) { tape::close_replayed_streams(ctx); }
    void operator()(SegmentLink&) {}
  };
  std::visit(Apply{ctx}, entry);
}

}  // namespace kova::vault
