#include "core/live/alert_rows.h"

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <boost/json.hpp>

#include "core/alerts/alert_feed.h"
#include "core/json/json.h"
#include "core/tape/raw_row.h"

namespace kova::live {
namespace {

// SipHash-1-3 with a zero key, as OpenSSL computes it.
uint64_t oracle_siphash13(const std::string& bytes) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  unsigned char key[16] = {};
  unsigned int size = 8, c = 1, d = 3;
  OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_SIZE, &size),
                         OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c),
                         OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d), OSSL_PARAM_construct_end()};
  EXPECT_EQ(EVP_MAC_init(ctx, key, sizeof key, params), 1);
  EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  unsigned char out[8];
  size_t n = 0;
  EVP_MAC_final(ctx, out, &n, sizeof out);
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | out[i];
  return v;
}

std::string le64(int64_t v) {
  std::string s;
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

TEST(AlertRows, IdentityMatchesTheSipHashOracle) {
  struct Case {
    const char* row;
    std::string contract, ticker;
    int64_t seq, exch;
    std::string ts;
  };
  const Case cases[] = {
      {R"({"timestamp":"2026-01-16T14:30:05Z","ticker":" spy ","option_type":"call","contract":"spy 260116c00600000","size":2,"premium":100,"trade_sequence":77,"trade_exchange":4})",
       "SPY260116C00600000", "SPY", 77, 4, "2026-01-16T14:30:05Z"},
      {R"({"timestamp":"2026-01-16T14:30:05.0Z","ticker":"QQQ","option_type":"P","size":1,"premium":0})", "", "QQQ", -1, -1,
       "2026-01-16T14:30:05.0Z"},
  };
  for (const Case& c : cases) {
    auto p = tape::raw_row_to_print(tape::read_raw_print_row(*json::parse_strict(c.row)));
    ASSERT_TRUE(p) << c.row;
    const std::string bytes =
        c.contract + '\xFF' + c.ticker + '\xFF' + le64(c.seq) + le64(c.exch) + c.ts + '\xFF';
    EXPECT_EQ(p->identity, oracle_siphash13(bytes)) << c.row;
  }
}

TEST(AlertRows, RowsFeedTheEngineAsOneBatch) {
  alerts::AlertFeed feed;
  const auto params = json::parse_strict(R"({"symbols":["SPY",3]})")->as_object();
  const auto empty = boost::json::array();
  EXPECT_FALSE(alert_rows_from_feed(feed, params, empty, 0, 1));
  EXPECT_EQ(feed.state.prints_fed, 0u);
  EXPECT_EQ(feed.state.skipped_total, 0u);

  const auto rows = json::parse_strict(
                        R"([{"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"C","size":2,"premium":100},
                            {"timestamp":"2026-01-16T14:30:05Z","ticker":"SPY","option_type":"C","size":2,"premium":100},
                            "not a row",
                            {"timestamp":"2026-01-16T14:30:06Z","ticker":"SPY","option_type":"C","size":0.4,"premium":1}])")
                        ->as_array();
  EXPECT_FALSE(alert_rows_from_feed(feed, params, rows, 5, 42));
  EXPECT_EQ(feed.state.prints_fed, 4u);  // every row counts as seen
  EXPECT_EQ(feed.state.skipped_total, 5u);
  EXPECT_EQ(feed.state.engine.duplicates, 1u);
  EXPECT_EQ(feed.state.last_print_at_ms, 42);
  ASSERT_FALSE(feed.state.recent_prints.empty());
  EXPECT_EQ(feed.state.recent_prints.back()->time_ms, 1'768'573'805'000);
}

}  // namespace
}  // namespace kova::live
