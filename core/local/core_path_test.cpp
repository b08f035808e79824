#include "core/local/core_path.h"

#include <gtest/gtest.h>

namespace kova::local {
namespace {

TEST(CorePath, KindAndArgumentsAreBorrowedAsTheyStand) {
  const auto a = parse_core_path("core:pace?symbol=A%2CB&win=&x&k=v=w&symbol=SPX");
  EXPECT_EQ(a.kind, "pace");
  EXPECT_EQ(a.args.get("symbol"), "SPX");  // the last value wins
  EXPECT_EQ(a.args.get("win"), "");
  EXPECT_EQ(a.args.get("x"), std::nullopt);  // no "=": ignored
  EXPECT_EQ(a.args.get("k"), "v=w");
  EXPECT_EQ(parse_core_path("pace?symbol=A%2CB").args.get("symbol"), "A%2CB");
  const auto s = parse_core_path("core:status");
  EXPECT_EQ(s.kind, "status");
  EXPECT_EQ(s.args.size(), 0u);
  EXPECT_EQ(parse_core_path("core").kind, "core");
  EXPECT_EQ(parse_core_path("core:").kind, "");
}

TEST(CorePath, IntegerAndFloatReaders) {
  struct Case {
    const char* value;
    int64_t expect;
  } cases[] = {{"", 7},   {"+", 7},     {"-", 7},   {"12", 12}, {"+12", 12}, {"-3", -3},
               {" 1", 7}, {"1.5", 7},   {"9223372036854775807", INT64_MAX},
               {"9223372036854775808", 7}, {"abc", 7}};
  for (const auto& c : cases) {
    const std::string path = std::string("k?n=") + c.value;
    const auto r = parse_core_path(path);
    EXPECT_EQ(int_arg_or(r.args, "n", 7), c.expect) << c.value;
  }
  EXPECT_EQ(int_arg_or(parse_core_path("k").args, "n", 7), 7);
  EXPECT_EQ(float_arg_or_zero(parse_core_path("k?min=2.5e3").args, "min"), 2500.0);
  EXPECT_EQ(float_arg_or_zero(parse_core_path("k?min=lots").args, "min"), 0.0);
}

TEST(CorePath, Windows) {
  struct Case {
    const char* query;
    TapeWindow expect;
  } cases[] = {
      {"", WindowDay{}},
      {"win=day", WindowDay{}},
      {"win=", WindowDay{}},
      {"win=+60", WindowLastSeconds{60}},
      {"win=60", WindowLastSeconds{60}},
      {"win=-60", WindowDay{}},
      {"win=4294967296", WindowDay{}},
      {"win=4294967295", WindowLastSeconds{4294967295u}},
      {"since=-5&win=60", WindowSince{-5}},
      {"since=x&win=60", WindowLastSeconds{60}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(window_from_args(parse_core_path(std::string("k?") + c.query).args), c.expect)
        << c.query;
}

TEST(CorePath, ContractKeys) {
  const uint64_t day = 20'469;  // 2026-01-16
  struct Case {
    const char* query;
    std::optional<uint64_t> expect;
  } cases[] = {
      {"expiry=2026-01-16&strike=100&right=P", day << 33 | 1ull << 32 | 100'000},
      {"expiry=20260116&strike=100.5&right=c", day << 33 | 100'500},
      // "put" means put and "call" call; anything else names no contract.
      {"expiry=2026-01-16&strike=100&right=put", day << 33 | 1ull << 32 | 100'000},
      {"expiry=2026-01-16&strike=100&right=CALL", day << 33 | 100'000},
      {"expiry=2026-01-16&strike=100&right=x", std::nullopt},
      {"expiry=2026-01-16&strike=100", std::nullopt},
      {"expiry=2026-01-16&strike=0.0004&right=c", std::nullopt},
      {"expiry=2026-01-16&strike=0.0005&right=c", day << 33 | 1},
      {"expiry=1969-12-31&strike=100&right=c", std::nullopt},
      {"expiry=2300-01-01&strike=100&right=c", std::nullopt},
      {"expiry=soon&strike=100&right=c", std::nullopt},
      {"expiry=2026-01-16&strike=4294967.296&right=c", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(contract_key_from_args(parse_core_path(std::string("k?") + c.query).args), c.expect)
        << c.query;
}

TEST(CorePath, MetricAndOrderAreExactText) {
  EXPECT_EQ(metric_from_args(parse_core_path("k?metric=prints").args), StrikeGridMetric::prints);
  EXPECT_EQ(metric_from_args(parse_core_path("k?metric=Prints").args), StrikeGridMetric::net_premium);
  EXPECT_EQ(metric_from_args(parse_core_path("k").args), StrikeGridMetric::net_premium);
  EXPECT_EQ(parse_contract_order("largest_print"), ContractOrder::largest_print);
  EXPECT_EQ(parse_contract_order("PRINTS"), ContractOrder::premium);
  EXPECT_EQ(parse_contract_order(std::nullopt), ContractOrder::premium);
}

}  // namespace
}  // namespace kova::local

namespace kova::local {
namespace {

TEST(CorePath, PrintsQueries) {
  const int64_t newest = 1'000'000'000;
  auto q = [&](std::string query) {
    static std::string keep;
    keep = "prints?" + query;
    return prints_query_from_args(parse_core_path(keep).args, newest);
  };
  EXPECT_EQ(q("last=0")->from_ms, newest - 1000);
  EXPECT_EQ(q("last=99999")->from_ms, newest - 3'600'000);
  EXPECT_EQ(q("last=soon&from=5")->from_ms, 5);
  EXPECT_EQ(prints_query_from_args(parse_core_path("prints?last=3").args, std::nullopt)->from_ms, 0);
  EXPECT_EQ(q("")->to_ms, kFarFutureMs);
  EXPECT_EQ(q("n=0")->filter.n, 2000u);
  EXPECT_EQ(q("n=70000")->filter.n, 50'000u);
  EXPECT_FALSE(q("newest=0")->filter.newest);
  EXPECT_TRUE(q("newest=00")->filter.newest);
  EXPECT_EQ(q("side=mid")->filter.side, 2);
  EXPECT_EQ(q("side=MID")->filter.side, -1);
  EXPECT_EQ(q("")->filter.right, 2);
  EXPECT_EQ(q("right=put")->filter.right, 1);
  EXPECT_EQ(q("right=C")->filter.right, 0);
  EXPECT_EQ(q("right=puts").error(), "The right must be \"call\" or \"put\".");
  EXPECT_EQ(q("expiry=2026-01-16")->filter.expiry, 20'469u);
  EXPECT_FALSE(q("expiry=2026-01-16")->filter.contract);
  EXPECT_TRUE(q("expiry=2026-01-16&strike=5&right=p")->filter.contract);
}

}  // namespace
}  // namespace kova::local
