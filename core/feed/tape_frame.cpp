#include "core/feed/tape_frame.h"

#include "core/feed/inflate.h"

namespace kova::feed {

namespace {

// `v` (below 10^8) as eight decimal digits with leading zeros.
void tape_eight_digits(char* out, uint64_t v) {
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

FeedResult<ContractEntry> tape_read_contract_entry(ByteCursor& c, const TapeDictionary& dict) {
  auto v = read_varint(c);
  if (!v) return tl::unexpected(v.error());
  if (*v >= (1ull << 33)) return feed_fail("ticker id");
  const uint64_t ticker = *v >> 1;
  if (ticker >= dict.tickers.size()) return feed_fail("unknown ticker");
  ContractEntry e;
  e.ticker_index = static_cast<uint32_t>(ticker);
  if (*v & 1) {
    auto contract = read_varint_text(c);
    if (!contract) return tl::unexpected(contract.error());
    auto expiry = read_varint_text(c);
    if (!expiry) return tl::unexpected(expiry.error());
    auto right = read_varint_text(c);
    if (!right) return tl::unexpected(right.error());
    auto strike = read_f64_le(c);
    if (!strike) return tl::unexpected(strike.error());
    e.contract.assign(*contract);
    e.expiry.assign(*expiry);
    e.right.assign(*right);
    e.strike = *strike;
    return e;
  }
  auto ex = read_varint(c);
  if (!ex) return tl::unexpected(ex.error());
  auto k = read_varint(c);
  if (!k) return tl::unexpected(k.error());
  if (*k > 199'999'999 || *ex > 99'999'999) return feed_fail("contract entry");
  char expiry[8];
  tape_eight_digits(expiry, *ex);
  e.expiry.assign(expiry, 8);
  const char right = (*k & 1) ? 'P' : 'C';
  e.right.assign(1, right);
  const uint64_t thousandths = *k >> 1;
  e.strike = static_cast<double>(thousandths) / 1000.0;
  const std::string& name = dict.tickers[ticker];
  e.contract = name;
  if (e.contract.size() < 6) e.contract.append(6 - e.contract.size(), ' ');
  e.contract.append(e.expiry, 2, 6);
  e.contract.push_back(right);
  char strike[8];
  tape_eight_digits(strike, thousandths);
  e.contract.append(strike, 8);
  return e;
}

}  // namespace

namespace {

// Gives the compact prints decoded so far their own FeedPrints: the entries
// they name are about to be replaced.
void tape_pin_compact_prints(DecodedTapeFrame& out, const TapeDictionary& dict) {
  std::vector<tape::CompactPrint> named;
  named.reserve(out.compact.size());
  for (const tape::CompactPrint& c : out.compact)
    if (c.entry != tape::CompactPrint::kOwnPrint) named.push_back(c);
  std::vector<tape::FeedPrint> made, spare;
  PrintSlots slots{made, spare};
  expand_compact_prints(named, dict, out.own, PrintTexts::full, slots);
  slots.finish();
  size_t k = 0;
  for (tape::CompactPrint& c : out.compact) {
    if (c.entry == tape::CompactPrint::kOwnPrint) continue;
    c.entry = tape::CompactPrint::kOwnPrint;
    c.own = static_cast<uint32_t>(out.own.size());
    out.own.push_back(std::move(made[k++]));
  }
}

// `out`, when given, holds compact prints that must not outlive the entries
// they name.
FeedResult<void> tape_read_dictionary_entries(ByteCursor& c, TapeDictionary& dict, DecodedTapeFrame* out) {
  auto pin = [&] {
    if (out && !out->compact.empty()) tape_pin_compact_prints(*out, dict);
  };
  // Entries replaced in place invalidate the facts worked out for them.
  ByteCursor peek = c;
  if (auto ts = read_varint(peek); ts && *ts < dict.tickers.size()) {
    pin();
    forget_contract_facts(dict, 0);
  }
  auto tickers = apply_entry_table_update(
      dict.tickers, c,
      [](ByteCursor& cc) -> FeedResult<std::string> {
        auto t = read_varint_text(cc);
        if (!t) return tl::unexpected(t.error());
        return std::string(*t);
      },
      "ticker entries out of order", 0, false);
  if (!tickers) return tickers;
  ByteCursor peek_contracts = c;
  if (auto cs = read_varint(peek_contracts); cs && *cs < dict.facts.size()) {
    pin();
    forget_contract_facts(dict, *cs);
  }
  auto placed = apply_entry_table_update(
      dict.contracts, c, [&dict](ByteCursor& cc) { return tape_read_contract_entry(cc, dict); },
      "contract entries out of order", 0, false);
  refresh_contract_facts(dict);
  return placed;
}

}  // namespace

FeedResult<void> read_dictionary_entries(ByteCursor& c, TapeDictionary& dict) {
  return tape_read_dictionary_entries(c, dict, nullptr);
}

FeedResult<DecodedTapeFrame> decode_tape_frame(std::span<const uint8_t> frame, TapeDictionary& dict) {
  DecodedTapeFrame out;
  auto r = decode_tape_frame_into(frame, dict, out);
  if (!r) return tl::unexpected(r.error());
  return out;
}

namespace {

FeedResult<void> tape_decode_frame_rows(std::span<const uint8_t> frame, TapeDictionary& dict,
                                        DecodedTapeFrame& out);

}  // namespace

FeedResult<void> decode_tape_frame_compact(std::span<const uint8_t> frame, TapeDictionary& dict,
                                           DecodedTapeFrame& out) {
  out.compact.clear();
  out.own.clear();
  return tape_decode_frame_rows(frame, dict, out);
}

void expand_tape_frame(DecodedTapeFrame& out, const TapeDictionary& dict, PrintTexts texts) {
  // The last frame's prints are overwritten in place: their texts keep their room.
  PrintSlots slots{out.prints, out.spare};
  expand_compact_prints(out.compact, dict, out.own, texts, slots);
  slots.finish();
}

FeedResult<void> decode_tape_frame_into(std::span<const uint8_t> frame, TapeDictionary& dict,
                                        DecodedTapeFrame& out) {
  auto r = decode_tape_frame_compact(frame, dict, out);
  // A failed frame's prints are dropped, as its compact prints are.
  if (!r) out.compact.clear();
  expand_tape_frame(out, dict, PrintTexts::full);
  return r;
}

namespace {

FeedResult<void> tape_decode_frame_rows(std::span<const uint8_t> frame, TapeDictionary& dict,
                                        DecodedTapeFrame& out) {
  out.info = {};
  out.refused = 0;
  ByteCursor c(frame);
  auto head = read_bin1_record(c);
  if (!head) return tl::unexpected(head.error());
  if (head->new_generation) {
    dict.generation = head->generation;
    dict.tickers.clear();
    dict.contracts.clear();
    forget_contract_facts(dict, 0);
  } else if (dict.generation != head->generation) {
    return feed_fail("another dictionary generation");
  }
  std::vector<uint8_t> inflated;
  while (!c.at_end()) {
    auto len = read_varint(c);
    if (!len) return tl::unexpected(len.error());
    if (*len > c.left()) return feed_fail("short");
    if (*len == 0) return feed_fail("empty block");
    const uint8_t flags = c.data[c.pos];
    ByteCursor body(c.data + c.pos + 1, *len - 1);
    c.pos += *len;
    if (flags & 0x01) {
      auto ok = inflate_raw(body.rest(), kBlockInflateCap, 4 * body.len, inflated);
      if (!ok) return tl::unexpected(ok.error());
      body = ByteCursor(inflated.data(), inflated.size());
    }
    auto rh = read_block_row_header(body);
    if (!rh) return tl::unexpected(rh.error());
    if (flags & 0x04) {
      auto d = tape_read_dictionary_entries(body, dict, &out);
      if (!d) return tl::unexpected(d.error());
    }
    auto rows = decode_bin2_rows(body, *rh, flags, dict, CompactRows{out.compact, out.own}, out.refused);
    if (!rows) return tl::unexpected(rows.error());
  }
  out.info.snapshot = head->flag0;
  if (head->flag0) {
    out.info.head_n = head->second;
    out.info.min_premium = 0.0;
  }
  out.info.skipped = head->third;
  if (head->tri_state != 2) out.info.resumed = head->tri_state == 1;
  return {};
}

}  // namespace

}  // namespace kova::feed
