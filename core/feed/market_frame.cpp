#include "core/feed/market_frame.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/feed/bin2_rows.h"
#include "core/feed/inflate.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "core/text/utf8.h"

namespace kova::feed {

Bin2StreamState* Bin2Streams::state(const std::string& key) {
  auto it = states_.find(key);
  return it == states_.end() ? nullptr : &it->second;
}

std::optional<Bin2StreamState> Bin2Streams::insert(const std::string& key, Bin2StreamState state) {
  auto [it, fresh] = states_.try_emplace(key);
  std::optional<Bin2StreamState> old;
  if (!fresh) old = std::move(it->second);
  it->second = std::move(state);
  return old;
}

std::optional<std::string> Bin2Streams::oldest() const {
  const std::string* best = nullptr;
  uint64_t use = 0;
  for (const auto& [k, s] : states_)
    if (!best || s.last_use < use) {
      best = &k;
      use = s.last_use;
    }
  if (!best) return std::nullopt;
  return *best;
}

std::optional<Bin2StreamState> Bin2Streams::remove(const std::string& key) {
  auto it = states_.find(key);
  if (it == states_.end()) return std::nullopt;
  std::optional<Bin2StreamState> out = std::move(it->second);
  states_.erase(it);
  return out;
}

FeedResult<double> read_bin2_number(ByteCursor& c) {
  auto v = read_varint(c);
  if (!v) return tl::unexpected(v.error());
  if (*v == 7) return read_f64_le(c);
  const unsigned scale = *v & 7;
  if (scale == 7) return feed_fail("number");
  static constexpr double kPow[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  return static_cast<double>(*v >> 3) / kPow[scale];
}

FeedResult<std::vector<std::string>> read_text_list(ByteCursor& c, uint64_t count) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(std::min<uint64_t>(count, 1000)));
  for (uint64_t i = 0; i < count; ++i) {
    auto t = read_varint_text(c);
    if (!t) return tl::unexpected(t.error());
    out.emplace_back(*t);
  }
  return out;
}

namespace {

boost::json::value market_num(double d) {
  if (!std::isfinite(d)) return nullptr;
  return d;
}


const char* market_sentiment(double x) {
  if (x > 10) return "Very Bullish";
  if (x > 5) return "Bullish";
  if (x < -10) return "Very Bearish";
  if (x < -5) return "Bearish";
  return "Neutral";
}

const char* market_direction(double lo_side, double hi_side) {
  if (lo_side < hi_side) return "Bullish";
  if (lo_side > hi_side) return "Bearish";
  return "Neutral";
}

}  // namespace

std::string trim_decimal_zeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  while (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string chain_strike_text(double k) {
  char buf[64];
  if (std::isfinite(k) && std::trunc(k) == k && std::fabs(k) < 1e18) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(k));
    return buf;
  }
  if (std::isfinite(k) && k != 0) {
    std::snprintf(buf, sizeof buf, "%.5e", k);
    std::string sci(buf);
    const size_t e_at = sci.find('e');
    int e = 0;
    if (e_at != std::string::npos) e = std::atoi(sci.c_str() + e_at + 1);
    if (e < -4 || e > 5) {
      std::string out = trim_decimal_zeros(sci.substr(0, e_at));
      std::snprintf(buf, sizeof buf, "e%c%02d", e < 0 ? '-' : '+', std::abs(e));
      return out + buf;
    }
    std::snprintf(buf, sizeof buf, "%.*f", 5 - e, k);
    return trim_decimal_zeros(buf);
  }
  std::snprintf(buf, sizeof buf, "%g", k);
  return buf;
}

boost::json::value build_legacy_chain_row(const ChainRowValues& r, int64_t today) {
  const ChainContractEntry& c = *r.contract;
  const double* T = r.totals;
  const double* B = r.baselines;
  const double L = r.last, U = r.underlying, OI = r.open_interest, K = c.strike;
  const double BV = std::max(0.0, T[0] - B[0]);
  const double AV = std::max(0.0, T[1] - B[1]);
  const double VOL = std::max(0.0, T[2] - B[2]) + BV + AV;

  // Expiry: the first ten characters when they are a YYYY-MM-DD date.
  const std::string_view first10 = utf8_first_chars(c.expiry, 10);
  std::optional<int64_t> day;
  if (first10.size() == 10 && first10[4] == '-' && first10[7] == '-')
    day = parse_date_epoch_day(first10);
  std::string yymmdd, mmddyy;
  if (day) {
    char ymd[32];
    const CivilDate cd = civil_from_days(*day);
    const long long y = cd.year;
    const unsigned m = static_cast<unsigned>(cd.month), d = static_cast<unsigned>(cd.day);
    std::snprintf(ymd, sizeof ymd, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    const std::string text(ymd);
    yymmdd = text.substr(2, 2) + text.substr(5, 2) + text.substr(8, 2);
    mmddyy = text.substr(5, 2) + "/" + text.substr(8, 2) + "/" + text.substr(2, 2);
  } else {
    yymmdd = std::string(first10);
    mmddyy = std::string(first10);
  }
  const bool call = !c.option_type.empty() && (c.option_type[0] == 'c' || c.option_type[0] == 'C');
  const char* letter = call ? "C" : "P";
  int64_t days_left = day ? *day - today : 0;
  if (days_left < 1) days_left = 0;

  const double bid_prem = BV * L * 100, ask_prem = AV * L * 100;
  const double bid_acc = T[0] * L * 100, ask_acc = T[1] * L * 100;
  const double S = (BV + AV) == 0 ? 0 : (AV - BV) / (BV + AV) * 100;
  const double A = (T[0] + T[1]) == 0 ? 0 : (T[1] - T[0]) / (T[0] + T[1]) * 100;
  const double vol_oi = OI == 0 ? 0 : VOL / OI;
  double vol_oi4 = 0;
  if (OI != 0) {
    char b[64];
    std::snprintf(b, sizeof b, "%.4f", vol_oi);
    vol_oi4 = std::strtod(b, nullptr);
  }
  const char* money;
  if (U <= 0 || std::fabs(K - U) / U * 100 <= 5.25)
    money = "ATM";
  else
    money = K < U ? "ITM" : "OTM";
  std::string underlying = c.root == "SPX" ? "$SPX.X" : c.root == "SPXW" ? "$SPXW.X" : c.root;

  boost::json::object o;
  o.reserve(72);
  o["Symbol"] = c.root + " " + yymmdd + letter + chain_strike_text(K);
  o["Underlying"] = underlying;
  o["Option Type"] = letter;
  o["Side"] = letter;
  o["Strike"] = market_num(K);
  o["Expiry Date"] = mmddyy;
  o["Days Left"] = days_left;
  o["Days left"] = static_cast<double>(days_left);
  o["Bid Count"] = market_num(std::max(0.0, T[3] - B[3]));
  o["Ask Count"] = market_num(std::max(0.0, T[4] - B[4]));
  o["Trades"] = market_num(std::max(0.0, T[5] - B[5]));
  o["Bid Volume"] = market_num(BV);
  o["Ask Volume"] = market_num(AV);
  o["Bid Count accumelated"] = market_num(T[3]);
  o["Ask Count accumelated"] = market_num(T[4]);
  o["Trades accumelated"] = market_num(T[5]);
  o["Bid Volume accumelated"] = market_num(T[0]);
  o["Ask Volume accumelated"] = market_num(T[1]);
  o["Last"] = market_num(L);
  o["Mid"] = market_num(L);
  o["Open Interest"] = market_num(OI);
  o["Open Interest Dollar"] = market_num(L * OI * 100);
  o["Volume"] = market_num(VOL);
  o["Total Volume"] = market_num(VOL);
  o["Vol/OI"] = market_num(vol_oi);
  o["Vol/Open Interest"] = market_num(vol_oi4);
  o["Fresh Volume %"] = market_num(OI == 0 ? 0 : VOL / OI * 100);
  o["Implied Volatility"] = 99900;
  o["Band (IV %)"] = 99900;
  o["Band (IV Indicator)"] = 99900;
  o["Underlying Price"] = market_num(U);
  o["Empty Field"] = "";
  o["Bid Volume Premium"] = market_num(bid_prem);
  o["Bid Vol Premium"] = market_num(bid_prem);
  o["Ask Volume Premium"] = market_num(ask_prem);
  o["Ask Vol Premium"] = market_num(ask_prem);
  o["Bid Accumulated Premium"] = market_num(bid_acc);
  o["Bid Acc Premium"] = market_num(bid_acc);
  o["Ask Accumulated Premium"] = market_num(ask_acc);
  o["Ask Acc Premium"] = market_num(ask_acc);
  o["Total Premium"] = market_num(VOL * L * 100);
  o["Overall Premium"] = market_num(VOL * L * 100);
  o["Delta ( ask - bid )"] = market_num(AV - BV);
  o["Volume Delta"] = market_num(AV - BV);
  o["Delta Premium"] = market_num(ask_prem - bid_prem);
  o["Delta accumelated"] = market_num(T[1] - T[0]);
  o["Delta ACC"] = market_num(T[1] - T[0]);
  o["Delta Accumulated Premium"] = market_num(ask_acc - bid_acc);
  o["Delta Acc Premium"] = market_num(ask_acc - bid_acc);
  o["Brennic (Volume Concentration)"] = market_num(S);
  o["Brennic (Buy/Sell %)"] = market_num(S);
  o["Tolvane (Count %)"] = market_num(S);
  o["Tolvane (Count Indicator)"] = market_num(S);
  o["Direction"] = market_direction(BV, AV);
  o["Direction accumelated"] = market_direction(T[0], T[1]);
  o["Direction ACC"] = market_direction(T[0], T[1]);
  o["Sentiment"] = market_sentiment(S);
  o["Sentiment accumelated"] = market_sentiment(A);
  o["Sentiment ACC"] = market_sentiment(A);
  o["Moneyness"] = money;
  o["MoneynessCategory"] = money;
  for (const char* k : {"Delta", "Gamma", "Theta", "Vega", "Rho", "Theoretical Value", "KOVA Gap",
                        "Pimora (Gamma %)", "Pimora (Gamma Indicator)"})
    o[k] = 0;
  o["Lambda"] = 0.0;
  return o;
}

FeedResult<boost::json::value> decode_bin2_chain_row(ByteCursor& body, Bin2StreamState& state,
                                                     const std::string& key, bool snapshot,
                                                     int64_t today) {
  auto cf = read_byte(body);
  if (!cf) return tl::unexpected(cf.error());
  boost::json::object msg;
  msg["ch"] = "zqf";
  msg["id"] = key;
  if (snapshot) {
    msg["snapshot"] = true;
    msg["since"] = nullptr;
  }
  if (*cf & 0x01) {
    auto since = read_varint(body);
    if (!since) return tl::unexpected(since.error());
    msg["since"] = *since;
  }
  if (*cf & 0x02) msg["complete"] = static_cast<bool>(*cf & 0x04);
  auto upd = apply_entry_table_update(
      state.chain_contracts, body,
      [](ByteCursor& c) -> FeedResult<ChainContractEntry> {
        ChainContractEntry e;
        auto root = read_varint_text(c);
        if (!root) return tl::unexpected(root.error());
        auto expiry = read_varint_text(c);
        if (!expiry) return tl::unexpected(expiry.error());
        auto type = read_varint_text(c);
        if (!type) return tl::unexpected(type.error());
        auto strike = read_bin2_number(c);
        if (!strike) return tl::unexpected(strike.error());
        e.root.assign(*root);
        e.expiry.assign(*expiry);
        e.option_type.assign(*type);
        e.strike = *strike;
        return e;
      },
      "entries out of order", kMaxTableEntries, true);
  if (!upd) return tl::unexpected(upd.error());
  auto count = read_varint(body);
  if (!count) return tl::unexpected(count.error());
  boost::json::array rows;
  rows.reserve(static_cast<size_t>(std::min<uint64_t>(*count, 4096)));
  for (uint64_t i = 0; i < *count; ++i) {
    auto ci = read_varint(body);
    if (!ci) return tl::unexpected(ci.error());
    if (*ci >= state.chain_contracts.size()) return feed_fail("contract");
    auto rf = read_varint(body);
    if (!rf) return tl::unexpected(rf.error());
    ChainRowValues r;
    r.contract = &state.chain_contracts[*ci];
    const bool raw = *rf & 0x02;
    for (double& t : r.totals) {
      if (raw) {
        auto v = read_f64_le(body);
        if (!v) return tl::unexpected(v.error());
        t = *v;
      } else {
        auto v = read_varint(body);
        if (!v) return tl::unexpected(v.error());
        t = static_cast<double>(*v);
      }
    }
    if (*rf & 0x01) {
      for (int k = 0; k < 6; ++k) {
        if (raw) {
          auto v = read_f64_le(body);
          if (!v) return tl::unexpected(v.error());
          r.baselines[k] = *v;
        } else {
          auto d = read_zigzag_varint(body);
          if (!d) return tl::unexpected(d.error());
          r.baselines[k] = r.totals[k] - static_cast<double>(*d);
        }
      }
    }
    auto last = read_bin2_number(body);
    if (!last) return tl::unexpected(last.error());
    auto und = read_bin2_number(body);
    if (!und) return tl::unexpected(und.error());
    r.last = *last;
    r.underlying = *und;
    if (raw) {
      auto v = read_f64_le(body);
      if (!v) return tl::unexpected(v.error());
      r.open_interest = *v;
    } else {
      auto v = read_varint(body);
      if (!v) return tl::unexpected(v.error());
      r.open_interest = static_cast<double>(*v);
    }
    rows.push_back(build_legacy_chain_row(r, today));
  }
  auto gone_count = read_varint(body);
  if (!gone_count) return tl::unexpected(gone_count.error());
  auto gone = read_text_list(body, *gone_count);
  if (!gone) return tl::unexpected(gone.error());
  msg["rows"] = std::move(rows);
  if (!gone->empty()) {
    boost::json::array g;
    for (auto& t : *gone) g.emplace_back(t);
    msg["gone"] = std::move(g);
  }
  return boost::json::value(std::move(msg));
}

namespace {

enum class QuoteType : uint8_t { F, I, S, B };
struct QuoteColumn {
  const char* key;
  QuoteType type;
};
constexpr QuoteColumn kQuoteColumns[17] = {
    {"price", QuoteType::F},      {"bid", QuoteType::F},          {"ask", QuoteType::F},
    {"t", QuoteType::I},          {"age_ms", QuoteType::I},       {"source", QuoteType::S},
    {"live", QuoteType::B},       {"delayed", QuoteType::B},      {"stale", QuoteType::B},
    {"kind", QuoteType::S},       {"prev_close", QuoteType::F},   {"change", QuoteType::F},
    {"change_pct", QuoteType::F}, {"change_basis", QuoteType::S}, {"reference", QuoteType::F},
    {"reference_t", QuoteType::I}, {"contract", QuoteType::S}};

}  // namespace

FeedResult<boost::json::value> decode_bin2_quotes(ByteCursor& body, Bin2StreamState& state,
                                                  const std::string& key, bool snapshot) {
  if (snapshot) {
    auto n = read_varint(body);
    if (!n) return tl::unexpected(n.error());
    auto symbols = read_text_list(body, std::min<uint64_t>(*n, 1000));
    if (!symbols) return tl::unexpected(symbols.error());
    state.quote_symbols = std::move(*symbols);
  }
  auto r = read_varint(body);
  if (!r) return tl::unexpected(r.error());
  boost::json::array rows;
  rows.reserve(static_cast<size_t>(std::min<uint64_t>(*r, 1000)));
  for (uint64_t i = 0; i < *r; ++i) {
    auto si = read_varint(body);
    if (!si) return tl::unexpected(si.error());
    if (*si >= state.quote_symbols.size()) return feed_fail("symbol");
    auto present = read_varint(body);
    if (!present) return tl::unexpected(present.error());
    auto nulls = read_varint(body);
    if (!nulls) return tl::unexpected(nulls.error());
    boost::json::object row;
    row["symbol"] = state.quote_symbols[*si];
    for (int k = 0; k < 17; ++k) {
      if (!(*present & (1ull << k))) continue;
      const QuoteColumn& col = kQuoteColumns[k];
      if (*nulls & (1ull << k)) {
        row[col.key] = nullptr;
        continue;
      }
      switch (col.type) {
        case QuoteType::F: {
          auto v = read_bin2_number(body);
          if (!v) return tl::unexpected(v.error());
          row[col.key] = market_num(*v);
          break;
        }
        case QuoteType::I: {
          auto v = read_zigzag_varint(body);
          if (!v) return tl::unexpected(v.error());
          row[col.key] = *v;
          break;
        }
        case QuoteType::S: {
          auto v = read_varint_text(body);
          if (!v) return tl::unexpected(v.error());
          row[col.key] = *v;
          break;
        }
        case QuoteType::B: {
          auto v = read_byte(body);
          if (!v) return tl::unexpected(v.error());
          row[col.key] = *v != 0;
          break;
        }
      }
    }
    if (*present & (1ull << 17)) {
      auto text = read_varint_text(body);
      if (!text) return tl::unexpected(text.error());
      boost::json::error_code ec;
      boost::json::value extras = boost::json::parse(*text, ec);
      if (!ec && extras.is_object())
        for (auto& kv : extras.get_object()) row[kv.key()] = kv.value();
    }
    rows.push_back(std::move(row));
  }
  boost::json::object bars;
  if (snapshot) {
    auto g = read_varint(body);
    if (!g) return tl::unexpected(g.error());
    for (uint64_t gi = 0; gi < *g; ++gi) {
      auto si = read_varint(body);
      if (!si) return tl::unexpected(si.error());
      if (*si >= state.quote_symbols.size()) return feed_fail("symbol");
      auto m = read_varint(body);
      if (!m) return tl::unexpected(m.error());
      boost::json::array list;
      list.reserve(static_cast<size_t>(std::min<uint64_t>(*m, 5000)));
      int64_t minute = 0;
      for (uint64_t b = 0; b < *m; ++b) {
        auto d = read_zigzag_varint(body);
        if (!d) return tl::unexpected(d.error());
        minute = static_cast<int64_t>(static_cast<uint64_t>(minute) + static_cast<uint64_t>(*d));
        boost::json::array bar;
        bar.reserve(5);
        bar.emplace_back(static_cast<int64_t>(static_cast<uint64_t>(minute) * 60'000u));
        for (int q = 0; q < 4; ++q) {
          auto v = read_bin2_number(body);
          if (!v) return tl::unexpected(v.error());
          bar.push_back(market_num(*v));
        }
        list.push_back(std::move(bar));
      }
      bars[state.quote_symbols[*si]] = std::move(list);
    }
  }
  boost::json::object msg;
  msg["ch"] = "market";
  msg["id"] = key;
  if (snapshot) msg["snapshot"] = true;
  msg["rows"] = std::move(rows);
  if (snapshot && !bars.empty()) msg["bars"] = std::move(bars);
  return boost::json::value(std::move(msg));
}

FeedResult<std::vector<QuoteBookRow>> decode_bin2_quote_book(ByteCursor& body, Bin2StreamState& state) {
  auto roots = apply_entry_table_update(
      state.book_roots, body,
      [](ByteCursor& c) -> FeedResult<std::string> {
        auto t = read_varint_text(c);
        if (!t) return tl::unexpected(t.error());
        return std::string(*t);
      },
      "entries out of order", kMaxTableEntries, true);
  if (!roots) return tl::unexpected(roots.error());
  auto contracts = apply_entry_table_update(
      state.book_contracts, body,
      [](ByteCursor& c) -> FeedResult<QuoteBookContract> {
        QuoteBookContract e;
        auto root = read_varint(c);
        if (!root) return tl::unexpected(root.error());
        auto expiry = read_varint(c);
        if (!expiry) return tl::unexpected(expiry.error());
        if (*expiry > 4'294'967'295ull) return feed_fail("expiry");
        auto sr = read_varint(c);
        if (!sr) return tl::unexpected(sr.error());
        e.root_index = *root;
        e.expiry = static_cast<uint32_t>(*expiry);
        e.strike_and_right = *sr;
        return e;
      },
      "entries out of order", kMaxTableEntries, true);
  if (!contracts) return tl::unexpected(contracts.error());
  auto base = read_varint(body);
  if (!base) return tl::unexpected(base.error());
  if (*base >= (1ull << 63)) return feed_fail("time");
  auto count = read_varint(body);
  if (!count) return tl::unexpected(count.error());
  std::vector<QuoteBookRow> rows;
  rows.reserve(static_cast<size_t>(std::min<uint64_t>(*count, 20'000)));
  int64_t running = static_cast<int64_t>(*base);
  for (uint64_t i = 0; i < *count; ++i) {
    auto ci = read_varint(body);
    if (!ci) return tl::unexpected(ci.error());
    if (*ci >= state.book_contracts.size()) return feed_fail("contract");
    auto flags = read_varint(body);
    if (!flags) return tl::unexpected(flags.error());
    QuoteBookRow row;
    if (*flags & 0x04) {
      auto b = read_f64_le(body);
      if (!b) return tl::unexpected(b.error());
      auto a = read_f64_le(body);
      if (!a) return tl::unexpected(a.error());
      row.bid = *b;
      row.ask = *a;
    } else {
      auto cents = read_varint(body);
      if (!cents) return tl::unexpected(cents.error());
      auto spread = read_zigzag_varint(body);
      if (!spread) return tl::unexpected(spread.error());
      row.bid = static_cast<double>(*cents) / 100.0;
      row.ask = (static_cast<double>(*cents) + static_cast<double>(*spread)) / 100.0;
    }
    auto bs = read_varint(body);
    if (!bs) return tl::unexpected(bs.error());
    auto as = read_varint(body);
    if (!as) return tl::unexpected(as.error());
    auto td = read_zigzag_varint(body);
    if (!td) return tl::unexpected(td.error());
    auto off = read_zigzag_varint(body);
    if (!off) return tl::unexpected(off.error());
    running = static_cast<int64_t>(static_cast<uint64_t>(running) + static_cast<uint64_t>(*td));
    const QuoteBookContract& c = state.book_contracts[*ci];
    if (c.root_index >= state.book_roots.size()) return feed_fail("root");
    row.root = state.book_roots[c.root_index];
    row.source = (*flags & 3) == 1 ? "chain" : "tape";
    row.strike_key = c.strike_and_right >> 1;
    row.right = c.strike_and_right & 1;
    row.expiry = c.expiry;
    row.bid_size = *bs;
    row.ask_size = *as;
    row.time = running;
    row.second_time = static_cast<int64_t>(static_cast<uint64_t>(running) + static_cast<uint64_t>(*off));
    rows.push_back(std::move(row));
  }
  return rows;
}

FeedResult<MarketFrame> decode_bin2_market_frame(std::span<const uint8_t> frame, Bin2Streams& streams,
                                                 int64_t today) {
  if (frame.empty()) return feed_fail("short");
  if (frame[0] != kBin2Lead) return feed_fail("not a bin2 message");
  if (frame.size() < 3) return feed_fail("short");
  MarketFrame out;
  out.kind = frame[1];
  const uint8_t flags = frame[2];
  ByteCursor c(frame);
  c.pos = 3;
  auto key = read_varint_text(c);
  if (!key) return tl::unexpected(key.error());
  out.key.assign(*key);
  ByteCursor body(c.data + c.pos, c.len - c.pos);
  std::vector<uint8_t> inflated;
  if (flags & 0x02) {
    if (!inflate_raw(body.rest(), kMarketInflateCap, 4 * body.len, inflated))
      return feed_fail("deflate");
    body = ByteCursor(inflated.data(), inflated.size());
  }
  if ((flags & 0x04) || !streams.known(out.key)) {
    if (streams.size() > kMaxBin2Streams - 1 && !streams.known(out.key))
      if (auto old = streams.oldest()) streams.remove(*old);
    streams.insert(out.key, Bin2StreamState{});
  }
  Bin2StreamState* state = streams.state(out.key);
  state->last_use = ++streams.use_counter;
  const bool snapshot = flags & 0x01;
  switch (out.kind) {
    case 1: {
      auto v = decode_bin2_chain_row(body, *state, out.key, snapshot, today);
      if (!v) return tl::unexpected(v.error());
      out.content = std::move(*v);
      return out;
    }
    case 2: {
      auto v = decode_bin2_quotes(body, *state, out.key, snapshot);
      if (!v) return tl::unexpected(v.error());
      out.content = std::move(*v);
      return out;
    }
    case 3: {
      auto v = decode_bin2_quote_book(body, *state);
      if (!v) return tl::unexpected(v.error());
      out.content = std::move(*v);
      return out;
    }
    default:
      return feed_fail("channel");
  }
}

}  // namespace kova::feed
