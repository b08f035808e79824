#include <gtest/gtest.h>

#include <cmath>

#include "core/playground/expr/eval.h"
#include "core/playground/table/resample.h"
#include "core/time/date_text.h"

namespace kova::playground {
namespace {

double utc_ms(const char* text) { return static_cast<double>(*parse_time_text_ms(text)); }

struct ResampleFixture : ::testing::Test {
  ManualClock clock;
  ComputeBudget budget = make_compute_budget(clock);

  ToolTable bars(std::vector<double> t) {
    ToolTable b;
    size_t n = t.size();
    EXPECT_TRUE(table_set_column(b, "t", std::move(t)));
    std::vector<double> ramp(n);
    for (size_t i = 0; i < n; ++i) ramp[i] = static_cast<double>(i + 1);
    for (const char* c : {"open", "high", "low", "close", "volume"}) EXPECT_TRUE(table_set_column(b, c, ramp));
    return b;
  }
};

TEST_F(ResampleFixture, FiveMinuteBucketsAlignToUtcMultiples) {
  auto r = resample_table(bars({utc_ms("2026-01-05T14:31:00Z"), utc_ms("2026-01-05T14:34:00Z"),
                                utc_ms("2026-01-05T14:36:00Z")}),
                          300'000, {}, budget);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->names, (std::vector<std::string>{"t", "open", "high", "low", "close", "volume"}));
  EXPECT_EQ(r->columns[0].numbers(), (std::vector<double>{utc_ms("2026-01-05T14:30:00Z"), utc_ms("2026-01-05T14:35:00Z")}));
  EXPECT_EQ(r->columns[1].numbers(), (std::vector<double>{1, 3}));  // open: first
  EXPECT_EQ(r->columns[2].numbers(), (std::vector<double>{2, 3}));  // high: max
  EXPECT_EQ(r->columns[3].numbers(), (std::vector<double>{1, 3}));  // low: min
  EXPECT_EQ(r->columns[4].numbers(), (std::vector<double>{2, 3}));  // close: last
  EXPECT_EQ(r->columns[5].numbers(), (std::vector<double>{3, 3}));  // volume: sum
  EXPECT_EQ(budget.used, 12u);
}

TEST_F(ResampleFixture, DaysAndWeeksFollowNewYorkAcrossTheClockChange) {
  auto d = resample_table(bars({utc_ms("2026-01-05T15:00:00Z"), utc_ms("2026-03-09T03:00:00Z"), NAN}), 86'400'000, {},
                          budget);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->columns[0].numbers(),
            (std::vector<double>{utc_ms("2026-01-05T05:00:00Z"), utc_ms("2026-03-08T04:00:00Z")}));
  // Sunday 8 March 2026: rows before the change (EST) and after it (EDT) key
  // one hour apart; both Monday-week keys likewise.
  auto w = resample_table(bars({utc_ms("2026-03-02T15:00:00Z"), utc_ms("2026-03-08T06:00:00Z"),
                                utc_ms("2026-03-08T08:00:00Z"), utc_ms("2026-03-09T15:00:00Z")}),
                          7 * 86'400'000LL, {}, budget);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->columns[0].numbers(),
            (std::vector<double>{utc_ms("2026-03-02T04:00:00Z"), utc_ms("2026-03-02T05:00:00Z"),
                                 utc_ms("2026-03-09T04:00:00Z")}));
}

TEST_F(ResampleFixture, FailuresAndEmptyResults) {
  ToolTable texts;
  ASSERT_TRUE(table_set_column(texts, "t", std::vector<std::string>{"a"}));
  ASSERT_TRUE(table_set_column(texts, "v", std::vector<double>{1}));
  auto r = resample_table(texts, 60'000, {}, budget);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "resample needs a time column \"t\"; the columns are: t, v");
  auto missing = resample_table(bars({0}), 60'000, {{"nope", AggKind::sum}}, budget);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text,
            "no column \"nope\" to aggregate; the columns are: t, open, high, low, close, volume");
  auto empty = resample_table(bars({NAN, NAN}), 60'000, {}, budget);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->rows, 0u);
  EXPECT_EQ(empty->names.size(), 6u);
  ComputeBudget small = make_compute_budget(clock, 7);
  auto over = resample_table(bars({0, 1}), 60'000, {}, small);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text,
            "the computation is too large (more than 7 element operations): use fewer rows or simpler steps");
}

TEST_F(ResampleFixture, GroupKindsKeysAndTexts) {
  ToolTable t;
  ASSERT_TRUE(table_set_column(t, "v", std::vector<double>{1, 2, 3, 10, NAN, 5}));
  ASSERT_TRUE(table_set_column(t, "s", std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  std::vector<double> keys{1.0004, 1.0001, 1.0004, 1.0004, 2, 1.0006};
  std::vector<Aggregation> aggs;
  for (AggKind k : {AggKind::first, AggKind::last, AggKind::min, AggKind::max, AggKind::sum, AggKind::mean,
                    AggKind::count, AggKind::std, AggKind::median})
    aggs.push_back({"v", k});
  auto g = group_table_rows(t, keys, "k", {{"v", AggKind::median}, {"s", AggKind::last}, {"s", AggKind::first}}, budget,
                            KeepTexts::yes);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->columns[0].numbers(), (std::vector<double>{1, 1.001, 2}));
  EXPECT_EQ(g->columns[1].numbers()[0], 2.5);  // median of 1, 2, 3, 10
  EXPECT_EQ(g->columns[2].texts(), (std::vector<std::string>{"a", "f", "e"}));
  auto dropped = group_table_rows(t, keys, "k", {{"s", AggKind::last}}, budget, KeepTexts::no);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->names, std::vector<std::string>{"k"});
  // A group of only missing values: sum and count 0, the rest missing.
  std::vector<double> all_nan_key{9, 9, 9, 9, 2, 9};
  for (const Aggregation& a : aggs) {
    auto one = group_table_rows(t, all_nan_key, "k", {a}, budget, KeepTexts::yes);
    ASSERT_TRUE(one);
    double v = one->columns[1].numbers()[0];  // key 2: only the missing row
    SCOPED_TRACE(std::string(agg_kind_name(a.kind)));
    if (a.kind == AggKind::sum || a.kind == AggKind::count) EXPECT_EQ(v, 0);
    else EXPECT_TRUE(std::isnan(v));
  }
}

TEST_F(ResampleFixture, DefaultAggregationsByName) {
  auto d = default_aggregations({"t", "open", "high", "low", "close", "calls_premium", "largest_premium", "x_premium",
                                 "_premium", "prints", "k"},
                                "k");
  std::vector<std::string> kinds;
  for (const Aggregation& a : d) kinds.push_back(a.column + ":" + std::string(agg_kind_name(a.kind)));
  EXPECT_EQ(kinds, (std::vector<std::string>{"open:first", "high:max", "low:min", "close:last", "calls_premium:sum",
                                             "largest_premium:last", "x_premium:sum", "_premium:sum", "prints:sum"}));
}

TEST_F(ResampleFixture, FlowBucketsSumIntoLongerBuckets) {
  ToolTable flow;
  std::vector<double> t;
  for (int i = 0; i < 10; ++i) t.push_back(1'767'225'600'000.0 + i * 60'000.0);
  ASSERT_TRUE(table_set_column(flow, "t", t));
  for (const char* c : {"bought", "sold", "net", "prints"})
    ASSERT_TRUE(table_set_column(flow, c, std::vector<double>(10, 1.0)));
  auto five = coarsen_flow_buckets(flow, 300'000, 60'000, clock);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->rows, 2u);
  EXPECT_EQ(find_column(*five, "net")->numbers(), (std::vector<double>{5, 5}));
  auto same = coarsen_flow_buckets(flow, 60'000, 300'000, clock);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->rows, 10u);
}

}  // namespace
}  // namespace kova::playground
