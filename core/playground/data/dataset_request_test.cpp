// History-bundle requests and the flow fallback that reads them.
#include <gtest/gtest.h>

#include "core/json/json.h"
#include "core/playground/data/bundle_flow.h"
#include "core/playground/data/dataset_request.h"
#include "testing/playground/scripted_source_reader.h"

namespace kova::playground {
namespace {

tl::expected<DatasetRequest, std::string> request_of(std::string_view json_text) {
  return parse_dataset_request(json::parse_strict(json_text)->as_object());
}

TEST(DatasetRequest, PathsAndRefusals) {
  const struct {
    const char* args;
    const char* result;  // the path, or the refusal
  } cases[] = {
      {R"({"dataset": "Bars", "symbol": " spx ", "from": "2026-03-02"})",
       "/api/backtest/data?symbol=SPX&dataset=bars&from=2026-03-02&to=2026-03-02&offset=0&limit=300"},
      {R"({"dataset": "sessions", "symbol": "SPY", "from": "2026-03-02", "to": "2026-03-06"})",
       "/api/backtest/data?dataset=sessions&from=2026-03-02&to=2026-03-06&offset=0&limit=300"},
      {R"({"dataset": "bars", "symbol": "SPY", "from": "2026-03-02", "limit": 0, "offset": -1})",
       "/api/backtest/data?symbol=SPY&dataset=bars&from=2026-03-02&to=2026-03-02&offset=0&limit=1"},
      {R"({"dataset": "bars", "symbol": "SPY", "from": "2026-03-02", "limit": 5000, "offset": 600})",
       "/api/backtest/data?symbol=SPY&dataset=bars&from=2026-03-02&to=2026-03-02&offset=600&limit=1000"},
      {R"({"dataset": "bars", "symbol": "SPY", "from": "2026-03-02", "limit": 2.5})",
       "/api/backtest/data?symbol=SPY&dataset=bars&from=2026-03-02&to=2026-03-02&offset=0&limit=300"},
      {R"({"dataset": "bars", "symbol": "SPY", "from": "2026-03-02", "limit": "50"})",
       "/api/backtest/data?symbol=SPY&dataset=bars&from=2026-03-02&to=2026-03-02&offset=0&limit=300"},
      {R"({"dataset": "ladder", "symbol": "BRK.B", "from": "2026-13-45", "fields": ["Close", " ", "known_at", 3],
           "bucket": "front", "expiry": "2026-03-20", "right": "p"})",
       "/api/backtest/data?symbol=BRK.B&dataset=ladder&from=2026-13-45&to=2026-13-45&offset=0&limit=300"
       "&fields=close,known_at&expiry=2026-03-20&right=P"},
      {R"({"dataset": "ladder", "symbol": "SPY", "from": "2026-03-02", "right": "puts"})",
       "/api/backtest/data?symbol=SPY&dataset=ladder&from=2026-03-02&to=2026-03-02&offset=0&limit=300"},
      {R"({"dataset": "trades", "symbol": "SPY", "from": "2026-03-02"})",
       "dataset must be one of bars, options, ladder, flow, sessions"},
      {R"({"dataset": "bars", "symbol": "BRK-B", "from": "2026-03-02"})",
       "symbol is required (letters and digits), e.g. SPX"},
      {R"({"dataset": "bars", "symbol": "SPX/../x", "from": "2026-03-02"})",
       "symbol is required (letters and digits), e.g. SPX"},
      {R"({"dataset": "bars", "symbol": "SPY", "from": "2026-03-02", "to": "2026-3-9"})",
       "from and to are dates, YYYY-MM-DD"},
      {R"({"dataset": "bars", "symbol": "SPY", "from": "2026-03-02", "fields": ["close price"]})",
       "fields: \"close price\" is not a field name"},
      {R"({"dataset": "bars", "symbol": "SPY", "from": "2026-03-02", "bucket": ["a&b"]})",
       "bucket: \"a&b\" is not a field name"},
      {R"({"dataset": "ladder", "symbol": "SPY", "from": "2026-03-02", "expiry": "20260320"})",
       "expiry is a date, YYYY-MM-DD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto request = request_of(c.args);
    EXPECT_EQ(request ? request->path : request.error(), c.result);
  }
  EXPECT_EQ(request_of(R"({"dataset": "bars", "symbol": "SPY", "from": "2026-03-02", "offset": 600})")->offset, 600u);
}

struct BundleFlow : ::testing::Test {
  ManualClock clock;
  kova::testing::ScriptedSourceReader reader;
  // Monday 2026-03-09 12:00 New York (16:00 UTC, summer time).
  void SetUp() override { reader.set_clock_ms(1'773'072'000'000); }
  static constexpr const char* kPath =
      "/api/backtest/data?symbol=SPY&dataset=flow&from=2026-03-03&to=2026-03-09&offset=0&limit=1000"
      "&fields=bought_premium,sold_premium,net_premium,prints";
  void answer(std::string_view body, uint16_t status = 200) {
    reader.set_backtest_answer(kPath, BacktestAnswer{status, *json::parse_strict(body)});
  }
};

TEST_F(BundleFlow, MondayGetsFridaysSessionOnly) {
  // Friday 2026-03-06 15:50 and 15:55 New York (UTC-5 before the clock
  // change), and a Thursday row.
  answer(R"({"columns": ["ts", "bought_premium", "sold_premium", "prints"],
             "rows": [["2026-03-05T20:55:00Z", 9, 9, 9], ["2026-03-06T20:50:00Z", 1, 2, 3],
                      ["2026-03-06T20:55:00Z", 4, 5, 6]]})");
  const auto read = fetch_bundle_source(reader, {{"symbol", "SPY"}}, 60'000, clock);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->table.names, (std::vector<std::string>{"t", "bought", "sold", "net", "prints"}));
  EXPECT_EQ(read->table.rows, 2u);
  EXPECT_EQ(read->table.columns[1].numbers(), (std::vector<double>{1, 4}));
  EXPECT_TRUE(std::isnan(read->table.columns[3].numbers()[0]));  // no net_premium in the answer
  EXPECT_EQ(read->note_en, "last session \xC2\xB7 Fri 6 Mar");
  EXPECT_EQ(read->data_time_ms, 1'772'830'500'000);
  EXPECT_EQ(read->rows_pulled, 3u);
  EXPECT_EQ(read->requests, 1u);
  EXPECT_EQ(read->detail, "from the 5-minute bundle");
  EXPECT_EQ(reader.backtest_paths(), (std::vector<std::string>{kPath}));
}

TEST_F(BundleFlow, HourlyBucketsAndFailures) {
  answer(R"({"columns": ["ts", "bought_premium"], "rows": [["2026-03-06T19:05:00Z", 1], ["2026-03-06T19:10:00Z", 2],
                                                           ["2026-03-06T20:05:00Z", 4]]})");
  const auto hourly = fetch_bundle_source(reader, {{"symbol", "SPY"}}, 3'600'000, clock);
  ASSERT_TRUE(hourly) << hourly.error();
  EXPECT_EQ(hourly->table.rows, 2u);
  EXPECT_EQ(find_column(hourly->table, "bought")->numbers(), (std::vector<double>{3, 4}));

  EXPECT_EQ(fetch_bundle_source(reader, {}, 300'000, clock).error(), "the whole market is not in the bundle");
  EXPECT_EQ(fetch_bundle_source(reader, {{"symbol", "BRK-B"}}, 300'000, clock).error(),
            "symbol is required (letters and digits), e.g. SPX");
  answer(R"({"columns": ["ts"], "rows": []})");
  EXPECT_EQ(fetch_bundle_source(reader, {{"symbol", "SPY"}}, 300'000, clock).error(), "no session in the bundle");
  answer(R"({})", 404);
  EXPECT_EQ(fetch_bundle_source(reader, {{"symbol", "SPY"}}, 300'000, clock).error(), "not in the bundle");
  EXPECT_EQ(fetch_bundle_source(reader, {{"symbol", "QQQ"}}, 300'000, clock).error(), "no data here");
}

}  // namespace
}  // namespace kova::playground
