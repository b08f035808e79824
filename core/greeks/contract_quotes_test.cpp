#include "core/greeks/contract_quotes.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/chain/chain_answer.h"
#include "core/chain/chain_status.h"
#include "core/greeks/greeks_answer.h"
#include "core/greeks/greeks_board.h"
#include "core/json/json.h"
#include "core/local/answer_cache.h"
#include "core/time/date_text.h"
#include "testing/fake_clock.h"

namespace kova {
namespace {

const int64_t kQuoteDay = days_from_civil(2026, 3, 20);

TEST(ContractPieces, ParsesRightStrikeAndDate) {
  const auto items = contract_pieces("C600:2026-03-20,P0.0006:20260320,c600:2026-03-20,C600,,C0.0004:2026-03-20,"
                                     "C 600:2026-03-20,C600:x:2026-03-20,");
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0], chain_contract_key(kQuoteDay, 0, 600));
  EXPECT_EQ(items[1], (uint64_t(kQuoteDay) << 33) | (uint64_t{1} << 32) | 1u);
  for (size_t i = 2; i < 9; ++i) EXPECT_FALSE(items[i]) << i;
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "C1:2026-03-20,";
  EXPECT_EQ(contract_pieces(seventy).size(), 64u);
  EXPECT_EQ(contract_pieces("").size(), 1u);
}

TEST(ChainQuoteRows, ParseRules) {
  const auto row = parse_chain_quote_row(*json::parse_strict(
      R"({"root":"SPXW","expiry":"2026-03-20","strike":5000.5,"type":"P","bid":1.5,"ask":1.7,"t":10,"as_of":20,
          "bid_size":3,"src":"chain"})"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->expiry, 20260320u);
  EXPECT_EQ(row->strike, 5'000'500u);
  EXPECT_TRUE(row->put);
  EXPECT_EQ(row->bid_size, 3u);
  EXPECT_EQ(row->ask_size, 0u);
  EXPECT_EQ(row->src, "chain");
  EXPECT_EQ(chain_quote_row_key(*row), chain_contract_key(kQuoteDay, 1, 5000.5));
  for (const char* bad : {R"({"expiry":"2026-03-20","strike":1,"bid":1,"ask":1,"t":1,"as_of":1})",
                          R"({"root":"X","expiry":"20260320","strike":1,"bid":1,"ask":1,"t":1,"as_of":1})",
                          R"({"root":"X","expiry":"2026-03-20","strike":"1","bid":1,"ask":1,"t":1,"as_of":1})",
                          R"({"root":"X","expiry":"2026-03-20","strike":1,"bid":1,"ask":1,"t":1.5,"as_of":1})",
                          R"({"root":"X","expiry":"2026-03-20","strike":1,"bid":1,"ask":1,"t":1})", "[]"}) {
    EXPECT_FALSE(parse_chain_quote_row(*json::parse_strict(bad))) << bad;
  }
  const auto tape_row = parse_chain_quote_row(
      *json::parse_strict(R"({"root":"X","expiry":"2026-03-20","strike":1,"type":"p","bid":1,"ask":1,"t":1,"as_of":1})"));
  EXPECT_FALSE(tape_row->put);
  EXPECT_EQ(tape_row->src, "tape");
}

struct ContractQuotesFixture : ::testing::Test {
  testing::FakeClock clock;
  std::shared_ptr<WantedContractQuotes> owned = std::make_shared<WantedContractQuotes>(clock);
  WantedContractQuotes& wanted = *owned;
  std::shared_ptr<ChainQuoteMailbox> mailbox = std::make_shared<ChainQuoteMailbox>();
  int wakeups = 0;
  ChainBook book{owned, mailbox, [this] { ++wakeups; }};

  static ChainQuoteRow quote_row(double strike, int64_t as_of, double bid, int64_t t = 1) {
    return ChainQuoteRow{"spy", 20260320, static_cast<uint64_t>(strike * 1000), false, bid, bid + 0.1, 0, 0,
                         t, as_of, "chain"};
  }
};

TEST_F(ContractQuotesFixture, WantedQuotesFreshnessAndOrder) {
  auto answer = answer_contract_quotes(wanted, "SPY", "C600:2026-03-20,x");
  ASSERT_EQ(answer.rows.size(), 2u);
  EXPECT_EQ(answer.rows[0].state, 2);
  apply_chain_rows(book, {quote_row(600, 100, 1.0, 0), quote_row(600, 100, 1.2), quote_row(600, 99, 9)});
  EXPECT_EQ(wakeups, 1);
  answer = answer_contract_quotes(wanted, "SPY", "C600:2026-03-20");
  EXPECT_EQ(answer.rows[0].state, 1);
  EXPECT_EQ(answer.rows[0].bid, 1.2);  // equal as_of: the later row; older: ignored
  EXPECT_EQ(answer.rows[0].quote_ms, 1);
  clock.advance_ms(4999);
  EXPECT_EQ(answer_contract_quotes(wanted, "SPY", "C600:2026-03-20").rows[0].state, 1);
  clock.advance_ms(1);
  EXPECT_EQ(answer_contract_quotes(wanted, "SPY", "C600:2026-03-20").rows[0].state, 0);
  // A NaN bid reaches the mailbox only; a second change within 200 ms wakes no one.
  apply_chain_rows(book, {quote_row(600, 200, std::nan(""))});
  EXPECT_EQ(answer_contract_quotes(wanted, "SPY", "C600:2026-03-20").rows[0].bid, 1.2);
  apply_chain_rows(book, {quote_row(600, 300, 2.0)});
  apply_chain_rows(book, {quote_row(600, 301, 2.1)});
  EXPECT_EQ(wakeups, 2);
  EXPECT_EQ(book.wanted_quote_updates, 3u);
  const auto pending = mailbox->take("SPY");
  EXPECT_EQ(pending.at(*chain_contract_key(kQuoteDay, 0, 600)).bid, 2.1);
  EXPECT_EQ(mailbox->rows("SPY"), 6u);
}

TEST_F(ContractQuotesFixture, PairBoundAndExpiry) {
  std::string held;
  for (int s = 1; s <= 400; ++s) held += fmt::format("{}C{}:2026-03-20", held.empty() ? "" : ",", s);
  for (size_t at = 0; at < 400; at += 64) {
    std::string part;
    int n = 0;
    for (int s = static_cast<int>(at) + 1; s <= 400 && n < 64; ++s, ++n) {
      part += fmt::format("{}C{}:2026-03-20", part.empty() ? "" : ",", s);
    }
    answer_contract_quotes(wanted, "QQQ", part);
  }
  EXPECT_EQ(wanted.pairs.size(), 400u);
  answer_contract_quotes(wanted, "SPY", "C900:2026-03-20,C1:2026-03-20");
  EXPECT_EQ(wanted.pairs.size(), 400u);  // the first is new: none registered
  clock.advance_ms(59'000);
  answer_contract_quotes(wanted, "SPY", "");
  EXPECT_EQ(wanted.pairs.size(), 400u);
  clock.advance_ms(1000);
  answer_contract_quotes(wanted, "SPY", "");
  EXPECT_TRUE(wanted.pairs.empty());  // QQQ asked 60 s ago
  // An empty registry skips the wanted step, book_updated included.
  apply_chain_rows(book, {quote_row(600, 1, 1)});
  EXPECT_FALSE(wanted.book_updated_ms.contains("SPY"));
}

TEST_F(ContractQuotesFixture, MailboxBound) {
  for (uint64_t k = 1; k <= ChainQuoteMailbox::kMaxContracts; ++k) mailbox->post("SPX", k, 1, 1, 2);
  mailbox->post("SPX", 999'999, 1, 1, 2);
  mailbox->post("SPX", 5, 2, 3, 4);
  const auto held = mailbox->take("SPX");
  EXPECT_EQ(held.size(), ChainQuoteMailbox::kMaxContracts);
  EXPECT_EQ(held.at(5).bid, 3);
  EXPECT_TRUE(mailbox->take("SPX").empty());
}

TEST(GreeksAnswer, SeedsDerivationsAndCache) {
  EXPECT_EQ(parse_greeks_seed("+00ff"), 255u);
  EXPECT_EQ(parse_greeks_seed("0000000000000000001"), 1u);
  for (const char* bad : {"", "+", "-", "xyz", "10000000000000000"}) EXPECT_FALSE(parse_greeks_seed(bad)) << bad;

  testing::FakeClock clock;
  ChainStatusTable status;
  local::LocalAnswerCache cache;
  ChainStore store{clock, status, cache};
  ChainQuoteMailbox quotes;
  auto wants = std::make_shared<ChainWants>(clock);
  GreeksBoardContext ctx{store, quotes, wants, {}, {}, {}, {}};
  auto ask = [&](std::string path) { return answer_greeks(ctx, cache, local::parse_core_path(path)); };
  EXPECT_EQ(ask("core:greeks?lang=ar").error, kNoSymbol);
  const auto whole = ask("core:greeks?symbol=SPY&lang=AR");
  ASSERT_TRUE(whole.get<GreeksBoard>());
  EXPECT_EQ(whole.get<GreeksBoard>()->message, "the option chain has not arrived yet");
  EXPECT_EQ(ask("core:greeks?symbol=SPY&seed=ff").error, "the option chain has not arrived yet");
  EXPECT_EQ(wants->asks(), (std::vector<std::pair<std::string, int64_t>>{{"SPY", clock.monotonic_ns()}}));
}

}  // namespace
}  // namespace kova
