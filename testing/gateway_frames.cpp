#include "testing/gateway_frames.h"

#include <unordered_map>

#include "core/feed/feed_writer.h"
#include "core/json/json.h"

namespace kova::testing {

TapeFrameEncoder::TapeFrameEncoder(const SyntheticDay& day, TapeWireFormat format, bool deflate)
    : day_(day), format_(format), deflate_(deflate) {}

std::string TapeFrameEncoder::encode(std::span<const SyntheticPrint> prints, const TapeFrameFacts& f) {
  if (format_ == TapeWireFormat::json) {
    std::string s = "{\"head_n\":";
    json::append_uint(s, f.head_n);
    if (f.resumed) s += std::string(",\"resumed\":") + (*f.resumed ? "true" : "false");
    s += ",\"rows\":[";
    for (size_t i = 0; i < prints.size(); ++i) {
      if (i) s.push_back(',');
      s += synthetic_json_row(day_, prints[i]);
    }
    s += "],\"skipped\":";
    json::append_uint(s, f.skipped);
    s += f.snapshot ? ",\"snapshot\":true}" : ",\"snapshot\":false}";
    return s;
  }

  feed::ByteWriter frame;
  feed::Bin1Header h;
  h.snapshot = f.snapshot;
  h.resumed = f.resumed ? (*f.resumed ? 1 : 0) : 2;
  h.head_n = f.head_n;
  h.skipped = f.skipped;
  h.text = f.sub_id;
  if (fresh_) {
    fresh_ = false;
    ++generation_;
    h.new_generation = true;
    tickers_.clear();
    contracts_.clear();
  }
  h.generation = generation_;
  feed::write_bin1_header(frame, h);
  if (prints.empty()) return frame.str();

  feed::Bin2BlockWriter b;
  b.deflate = deflate_;
  b.explicit_n = true;
  b.base_n = prints.front().n;
  b.base_time = static_cast<uint64_t>(prints.front().time_us);
  // New dictionary entries of this block.
  std::vector<uint32_t> new_tickers;
  std::vector<std::pair<const SyntheticPrint*, uint32_t>> new_contracts;
  const uint32_t tickers_before = static_cast<uint32_t>(tickers_.size());
  const uint32_t contracts_before = static_cast<uint32_t>(contracts_.size());
  for (const SyntheticPrint& p : prints) {
    if (p.repeated) continue;
    if (tickers_.emplace(p.ticker, static_cast<uint32_t>(tickers_.size())).second) new_tickers.push_back(p.ticker);
    auto key = std::make_tuple(p.ticker, p.expiry_ymd, p.strike_milli, p.put);
    auto [it, fresh] = contracts_.emplace(key, static_cast<uint32_t>(contracts_.size()));
    if (fresh) new_contracts.emplace_back(&p, tickers_[p.ticker]);
  }
  if (!new_tickers.empty() || !new_contracts.empty()) {
    b.dictionary.varint(tickers_before);
    b.dictionary.varint(new_tickers.size());
    for (uint32_t t : new_tickers) b.dictionary.text(day_.tickers[t]);
    b.dictionary.varint(contracts_before);
    b.dictionary.varint(new_contracts.size());
    for (auto [p, ti] : new_contracts) {
      if (format_ == TapeWireFormat::bin_compact) {
        b.dictionary.varint(static_cast<uint64_t>(ti) << 1);
        b.dictionary.varint(p->expiry_ymd);
        b.dictionary.varint(p->strike_milli << 1 | (p->put ? 1 : 0));
      } else {
        b.dictionary.varint(static_cast<uint64_t>(ti) << 1 | 1);
        b.dictionary.text(synthetic_contract(day_, *p));
        b.dictionary.text(synthetic_expiry(*p));
        b.dictionary.text(p->put ? "P" : "C");
        b.dictionary.f64(static_cast<double>(p->strike_milli) / 1000.0);
      }
    }
  }

  uint64_t running_n = b.base_n;
  int64_t running_time = prints.front().time_us;
  int64_t running_seq = 0;
  std::unordered_map<uint32_t, std::pair<int64_t, int64_t>> marks;
  std::unordered_map<uint32_t, bool> spot_known;
  for (const SyntheticPrint& p : prints) {
    ++b.row_count;
    if (p.repeated || p.n < running_n) {
      b.col[14].varint(0);
      b.col[0].varint(0x4000);
      b.col[15].text(synthetic_json_row(day_, p));
      continue;
    }
    b.col[14].varint(p.n - running_n);
    running_n = p.n;
    const uint32_t ci = contracts_[std::make_tuple(p.ticker, p.expiry_ymd, p.strike_milli, p.put)];
    const uint32_t ti = tickers_[p.ticker];
    uint64_t flags = p.side | 0x20;
    if (spot_known[ti]) flags |= 0x10;
    b.col[0].varint(flags);
    b.col[1].varint(ci);
    if (!spot_known[ti]) {
      b.col[12].varint(static_cast<uint64_t>(100 + ti) << 3 | 2);
      spot_known[ti] = true;
    }
    if (auto it = marks.find(ci); it != marks.end()) {
      running_time = it->second.first;
      running_seq = it->second.second;
    }
    b.col[2].zigzag(p.time_us - running_time);
    b.col[3].zigzag(p.sequence - running_seq);
    running_time = p.time_us;
    running_seq = p.sequence;
    marks[ci] = {running_time, running_seq};
    b.col[4].varint(p.price_cents);
    b.col[5].zigzag(static_cast<int64_t>(p.price_cents) - p.bid_cents);
    b.col[6].zigzag(p.ask_cents - static_cast<int64_t>(p.price_cents));
    b.col[7].zigzag(p.dte);
    b.col[8].varint(p.size);
    b.col[9].varint(p.oi);
    b.col[10].varint(p.condition);
    b.col[11].varint(p.exchange);
  }
  frame.raw(b.finish());
  return frame.str();
}

}  // namespace kova::testing
