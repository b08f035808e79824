#include "core/feed/bin2_rows.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/base/hash.h"
#include "core/base/round.h"
#include "core/tape/raw_row.h"
#include "core/time/date_text.h"
#include "core/time/int_math.h"
#include "core/time/market_calendar.h"

namespace kova::feed {

using tape::RawField;
using tape::RawRow;
using tape::RowValue;

namespace {

constexpr double kPow10[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};

RowValue bin2_json_row_value(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::string:
      return std::string(v.get_string());
    case boost::json::kind::int64:
      if (v.get_int64() < 0) return v.get_int64();
      return static_cast<uint64_t>(v.get_int64());
    case boost::json::kind::uint64:
      return v.get_uint64();
    case boost::json::kind::double_:
      return v.get_double();
    case boost::json::kind::null:
      return std::monostate{};
    default:
      return tape::RowOther{};
  }
}

// A JSON object text from the raw column; none when it is not JSON or not an
// object.
std::optional<boost::json::object> bin2_read_object(ByteCursor& raw, FeedError& err,
                                                    const char* refusal) {
  auto text = read_varint_text(raw);
  if (!text) {
    err = text.error();
    return std::nullopt;
  }
  boost::json::error_code ec;
  boost::json::value v = boost::json::parse(*text, ec);
  if (ec || !v.is_object()) {
    err = FeedError{refusal};
    return std::nullopt;
  }
  return std::move(v.get_object());
}

void bin2_append_print(const RawRow& row, CompactRows& out, uint64_t& skipped) {
  if (auto p = tape::raw_row_to_print(row)) {
    tape::CompactPrint& c = out.prints.emplace_back();
    c.entry = tape::CompactPrint::kOwnPrint;
    c.own = static_cast<uint32_t>(out.own.size());
    out.own.push_back(std::move(*p));
  } else {
    ++skipped;
  }
}

RowValue bin2_signed_value(int64_t v) {
  if (v < 0) return v;
  return static_cast<uint64_t>(v);
}

// "YYYY-MM-DDThh:mm:ss.ffffffZ" for 0 <= time_us < year 10000, by hand.
constexpr int64_t kBin2LastTimeUs = 253'402'300'800'000'000;

// The calendar facts of a run of prints: the civil date changes only with
// the UTC day and the New York day only on a whole UTC hour (its offsets and
// their changes are whole hours), so each is worked out once per day or hour met.
struct Bin2DayCache {
  int64_t utc_day = -1;
  char date_text[11] = {};  // "YYYY-MM-DDT" of `utc_day`
  int64_t utc_hour = -1;
  int64_t ny_day = 0;

  static void two_digits(char* at, unsigned v) {
    at[0] = static_cast<char>('0' + v / 10);
    at[1] = static_cast<char>('0' + v % 10);
  }
  // `day` is at least 0 and before year 10000.
  const char* date_text_of(int64_t day) {
    if (day != utc_day) {
      const CivilDate cd = civil_from_days(day);
      const unsigned y = static_cast<unsigned>(cd.year);
      two_digits(date_text, y / 100);
      two_digits(date_text + 2, y % 100);
      date_text[4] = '-';
      two_digits(date_text + 5, static_cast<unsigned>(cd.month));
      date_text[7] = '-';
      two_digits(date_text + 8, static_cast<unsigned>(cd.day));
      date_text[10] = 'T';
      utc_day = day;
    }
    return date_text;
  }
  // `time_us` is at least 0.
  int64_t ny_day_of(int64_t time_us) {
    const int64_t hour = time_us / 3'600'000'000;
    if (hour != utc_hour) {
      ny_day = ny_day_from_ms(time_us / 1000);
      utc_hour = hour;
    }
    return ny_day;
  }
};

// The 27 bytes of the text into `out`.
void bin2_format_time(char* out, int64_t time_us, Bin2DayCache& days) {
  const int64_t day = time_us / 86'400'000'000;
  const int64_t rem = time_us % 86'400'000'000;
  std::memcpy(out, days.date_text_of(day), 11);
  const unsigned secs = static_cast<unsigned>(rem / 1'000'000);
  Bin2DayCache::two_digits(out + 11, secs / 3600);
  out[13] = ':';
  Bin2DayCache::two_digits(out + 14, secs / 60 % 60);
  out[16] = ':';
  Bin2DayCache::two_digits(out + 17, secs % 60);
  out[19] = '.';
  unsigned micros = static_cast<unsigned>(rem % 1'000'000);
  for (int i = 25; i >= 20; --i) {
    out[i] = static_cast<char>('0' + micros % 10);
    micros /= 10;
  }
  out[26] = 'Z';
}

// A double made from an integer (so already whole) back to 64 bits,
// saturating at the ends.
int64_t bin2_whole_saturating(double x) {
  if (x >= 9.223372036854775807e18) return INT64_MAX;
  if (x <= -9.223372036854775808e18) return INT64_MIN;
  return static_cast<int64_t>(x);
}

}  // namespace

namespace {

// Printable ASCII other than the space: bytes that white-space trimming and
// removal leave alone and whose upper case is a plain ASCII step.
bool bin2_plain_byte(char c) { return c > 0x20 && c < 0x7f; }

char bin2_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The facts of an entry whose texts are printable ASCII, worked out directly:
// the same results as the row conversion (trimming and white-space removal
// only ever drop the space there, upper case is the ASCII step). False when
// a text holds anything else; the caller then takes the row conversion.
bool bin2_plain_facts(const std::string& ticker, const ContractEntry& e, ContractFacts& f) {
  if (ticker.empty() || e.right.empty() || !bin2_plain_byte(e.right[0])) return false;
  for (char c : ticker)
    if (!bin2_plain_byte(c)) return false;
  for (char c : e.contract)
    if (c != ' ' && !bin2_plain_byte(c)) return false;
  const char r = e.right[0];
  // Right texts such as "P " end in white space; only the first letter counts.
  for (char c : e.right)
    if (!bin2_plain_byte(c) && c != ' ') return false;
  if (ticker.size() > 12) return true;  // unusable, as the conversion says
  if (r != 'P' && r != 'p' && r != 'C' && r != 'c') return true;
  f.usable = true;
  f.ticker.resize(ticker.size());
  std::transform(ticker.begin(), ticker.end(), f.ticker.begin(), bin2_upper);
  f.contract.clear();
  f.contract.reserve(e.contract.size());
  for (char c : e.contract)
    if (c != ' ') f.contract.push_back(bin2_upper(c));
  f.right = (r == 'P' || r == 'p') ? 1 : 0;
  f.strike = std::isfinite(e.strike) && e.strike > 0 ? e.strike : 0;
  f.expiry_day = parse_date_epoch_day(e.expiry);
  return true;
}

// The identity's first parts, the same for every print of the contract.
void bin2_identity_prefix(ContractFacts& f) {
  if (!f.usable) return;
  f.identity = SipHasher13();
  f.identity.write(f.contract);
  f.identity.write_u8(0xff);
  f.identity.write(f.ticker);
  f.identity.write_u8(0xff);
}

}  // namespace

void forget_contract_facts(TapeDictionary& dict, size_t from) {
  if (dict.facts.size() > from) dict.facts.resize(from);
  if (dict.briefs.size() > from) dict.briefs.resize(from);
}

void refresh_contract_facts(TapeDictionary& dict) {
  if (dict.facts.size() > dict.contracts.size()) dict.facts.resize(dict.contracts.size());
  // Briefs are of the facts held: any beyond them belong to replaced entries.
  if (dict.briefs.size() > dict.facts.size()) dict.briefs.resize(dict.facts.size());
  dict.facts.reserve(dict.contracts.capacity());
  dict.briefs.reserve(dict.contracts.capacity());
  const size_t first_new = dict.facts.size();
  // The checks and normal forms of the row conversion itself, on a probe row,
  // so that both can never drift apart. One probe serves every entry.
  RawRow probe;
  while (dict.facts.size() < dict.contracts.size()) {
    const ContractEntry& e = dict.contracts[dict.facts.size()];
    ContractFacts& f = dict.facts.emplace_back();
    f.ticker_index = e.ticker_index;
    if (e.ticker_index >= dict.tickers.size()) continue;
    if (bin2_plain_facts(dict.tickers[e.ticker_index], e, f)) {
      bin2_identity_prefix(f);
      continue;
    }
    probe[RawField::ticker] = dict.tickers[e.ticker_index];
    probe[RawField::contract] = e.contract;
    probe[RawField::expiry] = e.expiry;
    probe[RawField::strike] = e.strike;
    probe[RawField::option_type] = e.right;
    if (auto c = tape::raw_row_contract(probe)) {
      f.usable = true;
      f.ticker = std::move(c->ticker);
      f.contract = std::move(c->contract);
      f.right = c->right;
      f.strike = c->strike;
      f.expiry_day = c->expiry_day;
      bin2_identity_prefix(f);
    }
  }
  for (size_t i = first_new; i < dict.facts.size(); ++i) {
    const ContractFacts& f = dict.facts[i];
    const bool known_ticker = f.ticker_index < dict.tickers.size() && f.ticker_index < (1u << 30);
    dict.briefs.push_back(known_ticker ? f.ticker_index << 2 | (f.usable ? kBriefUsable : 0) |
                                             (f.expiry_day ? kBriefExpiry : 0)
                                       : kNoBrief);
  }
}

std::string iso_utc_micros_text(int64_t time_us) {
  const int64_t day = time_math::floor_div(time_us, 86'400'000'000);
  const int64_t rem = time_us - day * 86'400'000'000;
  const CivilDate cd = civil_from_days(day);
  const long long y = cd.year;
  const unsigned m = static_cast<unsigned>(cd.month), d = static_cast<unsigned>(cd.day);
  const int64_t secs = rem / 1'000'000;
  const int64_t micros = rem % 1'000'000;
  char buf[48];
  const int n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%06lldZ",
                              static_cast<long long>(y), m, d, static_cast<long long>(secs / 3600),
                              static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60),
                              static_cast<long long>(micros));
  return std::string(buf, static_cast<size_t>(n));
}

namespace {

// A row's contract entry is one of a dictionary far larger than the caches,
// met in no useful order: its brief and its mark would each be a wait on
// memory. The contract column is read ahead of the rows, and what the coming
// rows touch is fetched `kFar` rows early. The rows then take the indexes
// read ahead (each with the place where it ends) instead of reading them a
// second time. A bad value ends the read ahead; from there the rows read the
// column themselves and meet the error where they always did.
class Bin2FetchAhead {
 public:
  Bin2FetchAhead(const ByteCursor& contracts, const TapeDictionary& dict) : ahead_(contracts), dict_(dict) {
    for (uint32_t i = 0; i < kFar; ++i) step();
  }
  // The next contract index of `contracts`, the rows' own cursor over the
  // same column (at the start of the oldest value read ahead).
  [[gnu::always_inline]] FeedResult<uint64_t> next(ByteCursor& contracts) {
    if (taken_ == made_) {
      auto v = read_varint(contracts);
      step();
      return v;
    }
    const size_t k = taken_++ % kFar;
    contracts.pos = ends_[k];
    const uint64_t v = values_[k];
    step();
    return v;
  }

 private:
  static constexpr uint32_t kFar = 16;

  [[gnu::always_inline]] void step() {
    if (ahead_.pos >= ahead_.len) return;
    auto v = read_varint(ahead_);
    if (!v) {
      ahead_.pos = ahead_.len;
      return;
    }
    const size_t k = made_++ % kFar;
    values_[k] = *v;
    ends_[k] = ahead_.pos;
    if (*v < dict_.briefs.size()) {
      __builtin_prefetch(&dict_.briefs[*v]);
      if (*v < dict_.scratch.marks.size()) __builtin_prefetch(&dict_.scratch.marks[*v], 1);
    }
  }

  ByteCursor ahead_;
  const TapeDictionary& dict_;
  uint64_t values_[kFar];
  uint64_t ends_[kFar];
  uint64_t made_ = 0;   // values read ahead
  uint64_t taken_ = 0;  // of them, taken by the rows
};

}  // namespace

FeedResult<BlockRowHeader> read_block_row_header(ByteCursor& c) {
  BlockRowHeader h;
  uint64_t* fields[4] = {&h.base_n, &h.row_count, &h.base_time, &h.base_counter};
  for (uint64_t* f : fields) {
    auto v = read_varint(c);
    if (!v) return tl::unexpected(v.error());
    *f = *v;
  }
  return h;
}

FeedResult<double> read_scaled_number(ByteCursor& num, ByteCursor& raw) {
  auto v = read_varint(num);
  if (!v) return tl::unexpected(v.error());
  if (*v == 7) return read_f64_le(raw);
  const unsigned scale = *v & 7;
  if (scale == 7) return feed_fail("scale");
  return static_cast<double>(*v >> 3) / kPow10[scale];
}

FeedResult<void> decode_bin2_rows(ByteCursor& block, const BlockRowHeader& header,
                                  uint8_t block_flags, const TapeDictionary& dict,
                                  CompactRows out, uint64_t& skipped) {
  ByteCursor col[16];
  for (auto& cc : col) {
    auto n = read_varint(block);
    if (!n) return tl::unexpected(n.error());
    if (*n > block.left()) return feed_fail("short");
    cc = ByteCursor(block.data + block.pos, *n);
    block.pos += *n;
  }
  if (header.row_count == 0) return {};

  // Every row reads at least its flags byte, so a count beyond column 0 is
  // bounded by the data: never reserve from the wire count alone.
  out.prints.reserve(out.prints.size() + static_cast<size_t>(std::min<uint64_t>(header.row_count, col[0].len)));

  uint64_t running_n = header.base_n;
  int64_t running_time = static_cast<int64_t>(header.base_time);
  int64_t running_seq = 0;
  // The block's marks by contract and spots by ticker: slots stamped with
  // this block's number count, any other stamp reads as absent.
  Bin2RowScratch& scratch = dict.scratch;
  if (++scratch.block == 0) {
    for (auto& m : scratch.marks) m.block = 0;
    for (auto& sp : scratch.spots) sp.block = 0;
    scratch.block = 1;
  }
  const uint32_t block_stamp = scratch.block;
  if (scratch.marks.size() < dict.contracts.size()) scratch.marks.resize(dict.contracts.size());
  if (scratch.spots.size() < dict.tickers.size()) scratch.spots.resize(dict.tickers.size());
  ByteCursor& raw = col[15];
  const bool explicit_n = block_flags & 0x02;
  Bin2FetchAhead ahead(col[1], dict);

  for (uint64_t i = 0; i < header.row_count; ++i) {
    uint64_t n;
    if (explicit_n) {
      auto d = read_varint(col[14]);
      if (!d) return tl::unexpected(d.error());
      running_n += *d;
      n = running_n;
    } else {
      n = header.base_n + i;
    }
    auto flags_r = read_varint(col[0]);
    if (!flags_r) return tl::unexpected(flags_r.error());
    const uint64_t flags = *flags_r;

    if (flags & 0x4000) {
      FeedError err;
      auto obj = bin2_read_object(raw, err, "raw row");
      if (!obj) return tl::unexpected(err);
      bin2_append_print(tape::read_raw_print_row(boost::json::value(std::move(*obj))), out, skipped);
      continue;
    }

    auto ci = ahead.next(col[1]);
    if (!ci) return tl::unexpected(ci.error());
    if (*ci >= dict.contracts.size()) return feed_fail("unknown contract");
    // The brief carries what a plain row needs; the entry is read only by
    // rows that take the row conversion.
    const uint32_t brief = *ci < dict.briefs.size() ? dict.briefs[*ci] : kNoBrief;
    const bool has_facts = brief != kNoBrief;
    const uint32_t ticker_index = has_facts ? brief >> 2 : dict.contracts[*ci].ticker_index;

    // A ticker index beyond the list is refused below, after the row's reads.
    Bin2RowScratch::Spot no_spot;
    Bin2RowScratch::Spot& spot = ticker_index < scratch.spots.size() ? scratch.spots[ticker_index] : no_spot;
    if (flags & 0x10) {
      if (spot.block != block_stamp || !spot.held) return feed_fail("no spot to repeat");
    } else {
      auto s1 = read_scaled_number(col[12], raw);
      if (!s1) return tl::unexpected(s1.error());
      if (flags & 0x2000) {
        auto s2 = read_scaled_number(col[12], raw);
        if (!s2) return tl::unexpected(s2.error());
        spot = {block_stamp, false};
      } else {
        spot = {block_stamp, true};
      }
    }
    if (!(flags & 0x20)) {
      auto cd = read_zigzag_varint(col[13]);
      if (!cd) return tl::unexpected(cd.error());
    }
    Bin2RowScratch::Mark& mark = scratch.marks[*ci];
    if (mark.block == block_stamp) {
      running_time = mark.time;
      running_seq = mark.sequence;
    }
    auto td = read_zigzag_varint(col[2]);
    if (!td) return tl::unexpected(td.error());
    // Wrapping arithmetic: hostile deltas must not be undefined behaviour.
    if (flags & 0x40)
      running_time = static_cast<int64_t>(
          (static_cast<uint64_t>(time_math::floor_div(running_time, 1000)) + static_cast<uint64_t>(*td)) *
          1000u);
    else
      running_time = static_cast<int64_t>(static_cast<uint64_t>(running_time) + static_cast<uint64_t>(*td));
    auto sd = read_zigzag_varint(col[3]);
    if (!sd) return tl::unexpected(sd.error());
    running_seq = static_cast<int64_t>(static_cast<uint64_t>(running_seq) + static_cast<uint64_t>(*sd));
    mark = {block_stamp, running_time, running_seq};

    double price, bid, ask;
    uint64_t price_cents = 0;
    if (flags & 0x200) {
      auto p = read_f64_le(raw);
      if (!p) return tl::unexpected(p.error());
      auto b = read_f64_le(raw);
      if (!b) return tl::unexpected(b.error());
      auto a = read_f64_le(raw);
      if (!a) return tl::unexpected(a.error());
      price = *p;
      bid = *b;
      ask = *a;
    } else {
      auto c = read_varint(col[4]);
      if (!c) return tl::unexpected(c.error());
      auto bo = read_zigzag_varint(col[5]);
      if (!bo) return tl::unexpected(bo.error());
      auto ao = read_zigzag_varint(col[6]);
      if (!ao) return tl::unexpected(ao.error());
      price_cents = *c;
      const auto cents = static_cast<int64_t>(*c);
      price = static_cast<double>(*c) / 100.0;
      bid = static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(cents) - static_cast<uint64_t>(*bo))) / 100.0;
      ask = static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(cents) + static_cast<uint64_t>(*ao))) / 100.0;
    }
    std::optional<double> raw_premium;
    if (flags & 0x400) {
      auto p = read_f64_le(raw);
      if (!p) return tl::unexpected(p.error());
      raw_premium = *p;
    }
    std::optional<boost::json::object> extras;
    if (flags & 0x80) {
      FeedError err;
      extras = bin2_read_object(raw, err, "extras");
      if (!extras) return tl::unexpected(err);
    }
    auto dte = read_zigzag_varint(col[7]);
    if (!dte) return tl::unexpected(dte.error());
    auto size = read_varint(col[8]);
    if (!size) return tl::unexpected(size.error());
    auto oi = read_varint(col[9]);
    if (!oi) return tl::unexpected(oi.error());
    auto cond = read_varint(col[10]);
    if (!cond) return tl::unexpected(cond.error());
    auto exch = read_varint(col[11]);
    if (!exch) return tl::unexpected(exch.error());
    const double premium = raw_premium ? *raw_premium : static_cast<double>(price_cents * *size);
    if (ticker_index >= dict.tickers.size()) return feed_fail("unknown ticker");

    if (!(flags & 0x80) && has_facts && running_time >= 0 && running_time < kBin2LastTimeUs) {
      // The row conversion's rules applied directly to the decoded numbers.
      const double size_d = static_cast<double>(*size);
      if (!(brief & kBriefUsable) || !(size_d >= 1.0 && size_d < 1'000'000'000.0) || !std::isfinite(premium) ||
          premium < 0 || !(premium < 10'000'000'000'000.0)) {
        ++skipped;
        continue;
      } else {
        // Every field is given here: the print is written once, not cleared first.
        const double n_d = static_cast<double>(n);
        const double oi_d = static_cast<double>(*oi);
        // The size is a whole number below 10^9 and the premium below 10^15
        // cents here, so both round exactly as std::round would.
        out.prints.push_back(tape::CompactPrint{
            .time_us = running_time,
            .size = static_cast<int64_t>(*size),
            .premium_cents = static_cast<int64_t>(round_nonnegative(premium * 100.0)),
            .trade_sequence = bin2_whole_saturating(static_cast<double>(running_seq)),
            .trade_exchange = bin2_whole_saturating(static_cast<double>(*exch)),
            .n = n_d >= 1 && n_d < 9'000'000'000'000'000.0 ? static_cast<uint64_t>(n_d) : 0,
            .oi = oi_d > 0 ? static_cast<uint64_t>(bin2_whole_saturating(oi_d)) : 0,
            .price = std::isfinite(price) ? price : 0,
            .bid = std::isfinite(bid) && bid > 0 ? bid : 0,
            .ask = std::isfinite(ask) && ask > 0 ? ask : 0,
            .entry = static_cast<uint32_t>(*ci),
            .own = 0,
            // An entry's expiry gives the days to expiry when the print is made.
            .dte = !(brief & kBriefExpiry) && *dte > 0 && *dte < 100'000 ? static_cast<int32_t>(*dte)
                                                                        : tape::CompactPrint::kNoDte,
            .trade_condition = *cond >= 2147483647u ? 2147483647 : static_cast<int32_t>(*cond),
            .side = static_cast<uint8_t>((flags & 3) == 1 ? 0 : (flags & 3) == 0 ? 1 : 2),
        });
        continue;
      }
    }

    const ContractEntry& entry = dict.contracts[*ci];
    RawRow row;
    row[RawField::timestamp] = iso_utc_micros_text(running_time);
    row[RawField::ticker] = dict.tickers[entry.ticker_index];
    row[RawField::contract] = entry.contract;
    row[RawField::expiry] = entry.expiry;
    row[RawField::strike] = entry.strike;
    row[RawField::option_type] = entry.right;
    static const char* const kSides[4] = {"Bid", "Ask", "Mid", nullptr};
    if (const char* side = kSides[flags & 3]) {
      row[RawField::side] = std::string(side);
    } else if (extras) {
      if (auto it = extras->find("side"); it != extras->end())
        row[RawField::side] = bin2_json_row_value(it->value());
    }
    row[RawField::size] = *size;
    row[RawField::price] = price;
    row[RawField::premium] = premium;
    row[RawField::dte] = bin2_signed_value(*dte);
    row[RawField::oi] = *oi;
    row[RawField::bid] = bid;
    row[RawField::ask] = ask;
    row[RawField::trade_condition] = *cond;
    row[RawField::trade_sequence] = bin2_signed_value(running_seq);
    row[RawField::trade_exchange] = *exch;
    row[RawField::n] = n;
    bin2_append_print(row, out, skipped);
  }
  return {};
}

void expand_compact_prints(std::span<const tape::CompactPrint> prints, const TapeDictionary& dict,
                           std::span<const tape::FeedPrint> own, PrintTexts texts, PrintSlots& out) {
  out.reserve(prints.size());
  Bin2DayCache days;
  // The entries' facts, and then their texts, are fetched ahead as the rows'
  // were: the dictionary is far larger than the caches.
  constexpr size_t kFar = 16, kNear = 8;
  const size_t facts = dict.facts.size();
  auto facts_of = [&](size_t i) -> const ContractFacts* {
    if (i >= prints.size() || prints[i].entry >= facts) return nullptr;
    return &dict.facts[prints[i].entry];
  };
  for (size_t i = 0; i < prints.size(); ++i) {
    if (const ContractFacts* f = facts_of(i + kFar)) {
      __builtin_prefetch(f);
      __builtin_prefetch(reinterpret_cast<const char*>(f) + sizeof(ContractFacts) - 1);
    }
    if (const ContractFacts* f = facts_of(i + kNear)) {
      __builtin_prefetch(f->ticker.data());
      if (texts == PrintTexts::full) __builtin_prefetch(f->contract.data());
    }
    const tape::CompactPrint& c = prints[i];
    tape::FeedPrint& p = out.next();
    if (c.entry == tape::CompactPrint::kOwnPrint) {
      p = own[c.own];
      if (texts == PrintTexts::for_ingest) {
        p.contract.clear();
        p.identity = 0;
      }
      continue;
    }
    // A reused slot: every field is written.
    const ContractFacts& f = dict.facts[c.entry];
    p.time_us = c.time_us;
    p.ticker = f.ticker;
    p.right = f.right;
    p.size = c.size;
    p.premium_cents = c.premium_cents;
    p.expiry_day = f.expiry_day;
    if (f.expiry_day) {
      const int64_t today = days.ny_day_of(c.time_us);
      p.dte = static_cast<int32_t>(std::clamp<int64_t>(*f.expiry_day - today, 0, 100'000));
    } else if (c.dte != tape::CompactPrint::kNoDte) {
      p.dte = c.dte;
    } else {
      p.dte.reset();
    }
    p.side = c.side;
    p.trade_sequence = c.trade_sequence;
    p.trade_exchange = c.trade_exchange;
    p.strike = f.strike;
    p.price = c.price;
    p.oi = c.oi;
    p.trade_condition = c.trade_condition;
    p.bid = c.bid;
    p.ask = c.ask;
    if (c.n)
      p.n = c.n;
    else
      p.n.reset();
    if (texts == PrintTexts::for_ingest) {
      p.contract.clear();
      p.identity = 0;
      continue;
    }
    p.contract = f.contract;
    char ts[27];
    bin2_format_time(ts, c.time_us, days);
    SipHasher13 h = f.identity;
    h.write_u64(static_cast<uint64_t>(p.trade_sequence));
    h.write_u64(static_cast<uint64_t>(p.trade_exchange));
    h.write(std::string_view(ts, sizeof ts));
    h.write_u8(0xff);
    p.identity = h.finish();
  }
}

}  // namespace kova::feed
