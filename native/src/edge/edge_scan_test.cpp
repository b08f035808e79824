#include "native/src/edge/edge_scan.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/greeks/option_pricing.h"
#include "core/local/local_answer.h"
#include "core/time/date_text.h"

namespace kova {
namespace {

// 2026-03-09 15:00 UTC (11:00 New York); the expiry 2026-03-20 closes at 20:00 UTC.
constexpr int64_t kEdgeNow = 1'773'068'400'000;
constexpr const char* kEdgeExpiry = "2026-03-20";

History edge_hist(size_t n, double base) {
  History h;
  for (size_t i = 0; i < n; ++i) h.push_back(base + static_cast<double>(i % 5));
  return h;
}

// Call and put quotes priced at 20 % volatility around spot 100 at strikes
// 95, 100, 105.
std::vector<EdgeQuote> edge_book(int64_t now, double spread = 0.02) {
  const int64_t day = *parse_date_epoch_day(kEdgeExpiry);
  const double years = static_cast<double>(expiry_close_ms(day) - now) / 31'536'000'000.0;
  std::vector<EdgeQuote> out;
  for (double k : {95.0, 100.0, 105.0})
    for (bool put : {false, true}) {
      const auto g = black_scholes_greeks(put ? OptionRight::put : OptionRight::call, 100, k, years, 0.2);
      out.push_back({k, g->price - spread / 2, g->price + spread / 2, now - 1000, put});
    }
  return out;
}

EdgeEvalContext edge_context(std::vector<EdgeQuote> quotes) {
  EdgeEvalContext cx;
  cx.now_ms = kEdgeNow;
  cx.quotes = [quotes](std::string_view ticker, int64_t, int64_t, int64_t) {
    return ticker == "AMD" ? quotes : std::vector<EdgeQuote>{};
  };
  return cx;
}

EdgeInputRow edge_row(std::string symbol = "AMD") {
  EdgeInputRow r;
  r.symbol = std::move(symbol);
  r.expiry = kEdgeExpiry;
  r.iv = 30;
  r.rv_fwd = 15;
  r.rv_up = 14;
  r.rv_down = 16;
  r.iv_hist = edge_hist(30, 20);
  return r;
}

TEST(EdgeScan, TapeAliases) {
  EXPECT_EQ(edge_tape_aliases("^spx"), (std::vector<std::string>{"SPXW", "SPX"}));
  EXPECT_EQ(edge_tape_aliases("$NDX.X"), (std::vector<std::string>{"NDXP", "NDX"}));
  EXPECT_EQ(edge_tape_aliases("brk.b"), (std::vector<std::string>{"BRK.B"}));
}

TEST(EdgeScan, LiveIvFromParity) {
  const auto live = edge_live_iv(edge_row(), edge_context(edge_book(kEdgeNow)));
  ASSERT_TRUE(live);
  EXPECT_DOUBLE_EQ(live->strike, 100);
  EXPECT_NEAR(live->iv, 20.0, 0.05);
  EXPECT_NEAR(live->spot, 100.0, 0.05);

  // A spread wider than 60 % of the mid (and than 0.10) is not used; nor is
  // a quote 600,001 ms old.
  EXPECT_FALSE(edge_live_iv(edge_row(), edge_context(edge_book(kEdgeNow, 3.0))));
  auto old = edge_book(kEdgeNow);
  for (auto& q : old) q.time_ms = kEdgeNow - 600'001;
  EXPECT_FALSE(edge_live_iv(edge_row(), edge_context(old)));
  // An expiry at or before now leaves the row's figures.
  EdgeInputRow past = edge_row();
  past.expiry = "2026-03-09";
  EdgeEvalContext late = edge_context(edge_book(kEdgeNow));
  late.now_ms = expiry_close_ms(*parse_date_epoch_day("2026-03-09"));
  EXPECT_FALSE(edge_live_iv(past, late));
}

TEST(EdgeScan, RecomputationNeedsThirtyHistoryValues) {
  EdgeInputRow short_hist = edge_row();
  short_hist.iv_hist = edge_hist(29, 20);
  const auto cx = edge_context(edge_book(kEdgeNow));
  auto a = evaluate_edge_row(short_hist, cx);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->live_iv, 0u);
  EXPECT_EQ(a->iv, 30);
  auto b = evaluate_edge_row(edge_row(), cx);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->live_iv, 1u);
  EXPECT_NEAR(*b->iv, 20.0, 0.05);
  EXPECT_NEAR(*b->vrp, (*b->iv * *b->iv - 225) / 225, 1e-12);
  ASSERT_TRUE(b->vrp_call);
  EXPECT_NEAR(*b->vrp_call, (b->live->call_iv * b->live->call_iv - 196) / 196, 1e-12);
}

TEST(EdgeScan, AxisScoresCompositeAndGates) {
  EXPECT_DOUBLE_EQ(edge_vrp_axis(0.5), 50);
  EXPECT_DOUBLE_EQ(edge_vrp_axis(1.25), 75);
  EXPECT_DOUBLE_EQ(edge_vrp_axis(-1), 0);
  EXPECT_DOUBLE_EQ(edge_vrp_axis(3), 100);
  EdgeEvalContext cx;  // no tape
  EdgeInputRow r;
  r.symbol = "AMD";
  r.iv_rank = 40;
  r.iv_z = 5;
  auto e = evaluate_edge_row(r, cx);
  EXPECT_DOUBLE_EQ(*e->axis_scores[2], 100);
  EXPECT_DOUBLE_EQ(*e->composite, 70);
  EXPECT_FALSE(e->passes);  // no vrp figure
  r.iv_z = -5;
  EXPECT_DOUBLE_EQ(*evaluate_edge_row(r, cx)->axis_scores[2], 0);

  r.iv_z = 1.0;
  r.vrp_put = 0.6;
  r.earnings_flag = "inside_window";
  EXPECT_FALSE(evaluate_edge_row(r, cx)->passes);
  cx.earn = false;
  EXPECT_TRUE(evaluate_edge_row(r, cx)->passes);
  r.error = "no data";
  EXPECT_FALSE(evaluate_edge_row(r, cx));
}

TEST(EdgeScan, AnswerOrderCustomAndErrors) {
  const auto doc = boost::json::parse(R"({"as_of":"t","custom":["bbb"],"universe":[1,2,3],
    "rows":[{"symbol":"CCC","iv_rank":50},
            {"symbol":"BBB","iv_rank":50},
            {"symbol":"AAA","composite":99},
            {"symbol":"DDD","iv_rank":-4},
            {"symbol":"EEE","iv_z":2,"vrp_call":1},
            {"symbol":"ERR","error":"no chain"}]})");
  const EdgeInputs in = parse_edge_inputs(doc);
  EXPECT_EQ(in.universe, 3u);
  EdgeEvalContext cx;
  cx.now_ms = 0;
  const EdgeScanAnswer a = edge_scan_answer(in, cx);
  std::vector<std::string> order;
  for (const auto& r : a.rows) order.push_back(r.symbol);
  EXPECT_EQ(order, (std::vector<std::string>{"EEE", "BBB", "CCC", "DDD", "AAA"}));
  EXPECT_TRUE(a.rows[1].custom);
  EXPECT_FALSE(a.rows[2].custom);
  ASSERT_EQ(a.errors.size(), 1u);
  EXPECT_EQ(a.errors[0], (std::pair<std::string, std::string>{"ERR", "no chain"}));
  EXPECT_EQ(a.evaluated, 5u);
  EXPECT_EQ(a.total, 0u);
  EXPECT_EQ(a.inputs_as_of, "t");
  EXPECT_EQ(a.now, "1970-01-01T00:00:00.000000+00:00");
}

TEST(EdgeScan, KindArgumentsCacheAndWaiting) {
  local::LocalAnswerer answerer;
  uint64_t version = 1;
  int fetched = 0;
  std::shared_ptr<const boost::json::value> doc = std::make_shared<const boost::json::value>(
      boost::json::parse(R"({"rows":[{"symbol":"AMD","iv_z":1.5,"vrp_call":1}]})"));
  EdgeScanSources s;
  s.version = [&] { return version; };
  s.document = [&] {
    ++fetched;
    return doc;
  };
  s.now_ms = [] { return kEdgeNow; };
  register_edge_scan_kind(answerer, s);
  struct Case {
    const char* path;
    double min_z;
    bool earn;
    bool passes;
  };
  for (const Case& c : {Case{"core:edge_scan?min_z=inf&min_vrp=x&earn=00", 1.0, true, true},
                        Case{"core:edge_scan?min_z=2&earn=0", 2.0, false, false},
                        Case{"core:edge_scan?earn=false", 1.0, true, true}}) {
    const local::LocalAnswer a = answerer.answer(c.path);
    const auto* m = a.get<EdgeScanAnswer>();
    ASSERT_TRUE(m) << c.path << a.error;
    EXPECT_EQ(m->min_z, c.min_z) << c.path;
    EXPECT_EQ(m->min_vrp, 0.5) << c.path;
    EXPECT_EQ(m->earn, c.earn) << c.path;
    EXPECT_EQ(m->rows.at(0).passes, c.passes) << c.path;
  }
  EXPECT_EQ(fetched, 1);  // one parse per document version
  version = 2;
  doc = nullptr;
  EXPECT_EQ(answerer.answer("core:edge_scan").error, kEdgeWaiting);
}

}  // namespace
}  // namespace kova
