#include "core/greeks/contract_quotes.h"

#include <cmath>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/chain/chain_answer.h"
#include "core/feed/market_frame.h"
#include "core/greeks/greeks_board.h"
#include "core/json/fields.h"
#include "core/ticker/canonical_ticker.h"
#include "core/time/date_text.h"
#include "platform/clock.h"

namespace kova {

namespace {

std::optional<int64_t> quote_row_integer(const boost::json::object& obj, std::string_view key) {
  const auto* v = obj.if_contains(key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64() && v->get_uint64() <= static_cast<uint64_t>(INT64_MAX)) {
    return static_cast<int64_t>(v->get_uint64());
  }
  return std::nullopt;
}

std::optional<double> quote_row_number(const boost::json::object& obj, std::string_view key) {
  const auto* v = obj.if_contains(key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->to_number<double>();
}

std::optional<uint64_t> contract_piece_key(std::string_view piece) {
  const size_t colon = piece.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const char right = piece[0];
  if (right != 'C' && right != 'P') return std::nullopt;
  const auto strike = parse_float_text(piece.substr(1, colon - 1));
  if (!strike || !std::isfinite(*strike)) return std::nullopt;
  const auto day = parse_date_epoch_day(piece.substr(colon + 1));
  if (!day) return std::nullopt;
  return chain_contract_key(*day, right == 'P' ? 1 : 0, *strike);
}

}  // namespace

std::optional<ChainQuoteRow> parse_chain_quote_row(const boost::json::value& value) {
  const auto* obj = value.if_object();
  if (!obj) return std::nullopt;
  ChainQuoteRow row;
  const auto* root = obj->if_contains("root");
  const auto* expiry = obj->if_contains("expiry");
  if (!root || !root->is_string() || !expiry || !expiry->is_string()) return std::nullopt;
  row.root = std::string(root->get_string());
  // "YYYY-MM-DD" read as the number YYYYMMDD.
  const std::string_view e = expiry->get_string();
  if (e.size() != 10 || e[4] != '-' || e[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (e[i] < '0' || e[i] > '9') return std::nullopt;
    row.expiry = row.expiry * 10 + static_cast<uint32_t>(e[i] - '0');
  }
  const auto strike = quote_row_number(*obj, "strike");
  const auto bid = quote_row_number(*obj, "bid");
  const auto ask = quote_row_number(*obj, "ask");
  const auto t = quote_row_integer(*obj, "t");
  const auto as_of = quote_row_integer(*obj, "as_of");
  if (!strike || !bid || !ask || !t || !as_of) return std::nullopt;
  const double milli = std::round(*strike * 1000);
  row.strike = milli >= 0 && milli < 1.8e19 ? static_cast<uint64_t>(milli) : 0;
  if (const auto* type = obj->if_contains("type"); type && type->is_string()) row.put = type->get_string() == "P";
  row.bid = *bid;
  row.ask = *ask;
  row.bid_size = static_cast<uint64_t>(std::max<int64_t>(quote_row_integer(*obj, "bid_size").value_or(0), 0));
  row.ask_size = static_cast<uint64_t>(std::max<int64_t>(quote_row_integer(*obj, "ask_size").value_or(0), 0));
  row.t = *t;
  row.as_of = *as_of;
  const auto* src = obj->if_contains("src");
  row.src = src && src->is_string() && src->get_string() == "chain" ? "chain" : "tape";
  return row;
}

ChainQuoteRow chain_quote_row_from_book(const feed::QuoteBookRow& b) {
  return ChainQuoteRow{b.root, b.expiry, b.strike_key, b.right, b.bid, b.ask, b.bid_size, b.ask_size,
                       b.second_time, b.time, b.source};
}

std::optional<uint64_t> chain_quote_row_key(const ChainQuoteRow& row) {
  const auto day = parse_date_epoch_day(fmt::format("{:08}", row.expiry));
  if (!day || *day < 0 || *day > 65'535 || row.strike < 1 || row.strike > 4'294'967'295u) return std::nullopt;
  return static_cast<uint64_t>(*day) << 33 | static_cast<uint64_t>(row.put ? 1 : 0) << 32 | row.strike;
}

std::vector<std::optional<uint64_t>> contract_pieces(std::string_view text) {
  std::vector<std::optional<uint64_t>> out;
  while (out.size() < 64) {
    const size_t comma = text.find(',');
    out.push_back(contract_piece_key(text.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  return out;
}

ContractQuotes answer_contract_quotes(WantedContractQuotes& wanted, std::string_view symbol, std::string_view c) {
  const auto pieces = contract_pieces(c);
  const std::string ticker = canonical_ticker(symbol);
  {
    std::lock_guard lock(wanted.mu);
    const int64_t now = wanted.clock.monotonic_ns();
    wanted.last_asked_ns[ticker] = now;
    for (const auto& key : pieces) {
      if (!key) continue;
      const auto pair = std::make_pair(ticker, *key);
      if (wanted.pairs.size() >= WantedContractQuotes::kMaxPairs && !wanted.pairs.contains(pair)) break;
      wanted.pairs.try_emplace(pair);
    }
    // A symbol not asked for 60 whole seconds leaves with its pairs; a time
    // ahead of now counts as fresh.
    std::erase_if(wanted.last_asked_ns, [&](const auto& kv) {
      if (now - kv.second < 60'000'000'000) return false;
      std::erase_if(wanted.pairs, [&](const auto& p) { return p.first.first == kv.first; });
      return true;
    });
  }
  ContractQuotes answer;
  answer.rows.reserve(pieces.size());
  for (const auto& key : pieces) {
    ContractQuoteRow row;
    if (key) {
      std::lock_guard lock(wanted.mu);
      const auto updated = wanted.book_updated_ms.find(ticker);
      const bool fresh =
          updated != wanted.book_updated_ms.end() && wanted.clock.wall_ms() - updated->second < 5000;
      const auto it = wanted.pairs.find({ticker, *key});
      if (it != wanted.pairs.end() && it->second.has_quote == 1) {
        const auto& q = it->second;
        row = {q.bid, q.ask, q.as_of_ms, q.quote_ms, q.received_ms, static_cast<uint8_t>(fresh ? 1 : 0)};
      }
    }
    answer.rows.push_back(row);
  }
  return answer;
}

std::vector<std::pair<std::string, uint64_t>> wanted_contract_pairs(WantedContractQuotes& wanted) {
  std::lock_guard lock(wanted.mu);
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const auto& kv : wanted.pairs) out.push_back(kv.first);
  return out;
}

void apply_chain_rows(ChainBook& book, const std::vector<ChainQuoteRow>& rows) {
  book.chain_rows_total += rows.size();
  std::vector<std::optional<uint64_t>> keys;
  std::vector<std::string> tickers;
  keys.reserve(rows.size());
  tickers.reserve(rows.size());
  for (const auto& row : rows) {
    keys.push_back(chain_quote_row_key(row));
    tickers.push_back(canonical_ticker(row.root));
  }
  bool changed = false;
  int64_t now = 0;
  {
    auto& w = *book.wanted;
    std::lock_guard lock(w.mu);
    if (!w.pairs.empty()) {
      now = w.clock.wall_ms();
      for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (!w.last_asked_ns.contains(tickers[i])) continue;
        w.book_updated_ms[tickers[i]] = now;
        if (!keys[i]) continue;
        const auto it = w.pairs.find({tickers[i], *keys[i]});
        if (it == w.pairs.end()) continue;
        auto& q = it->second;
        if ((q.has_quote && q.as_of_ms > row.as_of) || !std::isfinite(row.bid) || !std::isfinite(row.ask)) continue;
        q = {1, row.as_of, row.bid, row.ask, now, row.t >= 1 ? row.t : row.as_of};
        changed = true;
      }
    }
  }
  if (changed) {
    ++book.wanted_quote_updates;
    if (now - book.wanted_posted_ms >= 200) {
      book.wanted_posted_ms = now;
      if (book.day_summary_changed) book.day_summary_changed();
    }
  }
  if (!book.mailbox) return;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (keys[i]) book.mailbox->post(tickers[i], *keys[i], rows[i].as_of, rows[i].bid, rows[i].ask);
  }
}

void quote_book_rows(ChainBook& book, const std::vector<boost::json::value>& objects) {
  std::vector<ChainQuoteRow> rows;
  rows.reserve(objects.size());
  for (const auto& o : objects) {
    if (auto row = parse_chain_quote_row(o)) rows.push_back(std::move(*row));
  }
  apply_chain_rows(book, rows);
}

}  // namespace kova
