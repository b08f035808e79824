#include "core/lab/frame/build_frame.h"

#include <cmath>

#include <gtest/gtest.h>
#include <fmt/format.h>

#include "core/json/json.h"
#include "core/lab/frame/frame_columns.h"
#include "core/time/date_text.h"
#include "core/time/market_calendar.h"
#include "testing/lab/fake_history.h"

namespace kova::lab {
namespace {

namespace bj = boost::json;
using testing::FakeHistoryHost;
using testing::SyntheticBundle;
using testing::SyntheticBundleOptions;

int64_t d(int y, int m, int dd) { return days_from_civil(y, m, dd); }
// UTC ms of a date and time.
int64_t utc(int y, int m, int dd, int hh, int mm) { return d(y, m, dd) * 86'400'000 + (hh * 60 + mm) * 60'000LL; }

PageTable table(std::vector<std::string> cols, std::vector<bj::array> rows) { return {std::move(cols), std::move(rows)}; }

const std::vector<std::string> kBarCols = {"ts", "open", "high", "low", "close", "volume", "vwap", "known_at"};

bj::array bar(int64_t start, double close, bj::value known = nullptr, double open = 100.0) {
  return bj::array{start, open, close + 1, close - 1, close, 1000, close, known};
}

double at(const DecisionFrame& f, const char* col, std::size_t row) { return f.find(col)->values[row]; }

TEST(LabFrameGrid, SessionWindowAndTimeOfDay) {
  const int64_t open = utc(2024, 3, 8, 14, 30);  // 09:30 New York, standard time
  const DecisionFrame f = frame_from_tables(
      "SPY", {{BundlePart::bars(),
               table(kBarCols, {bar(open - 300'000, 10),          // 09:25-09:30: not a row
                                bar(open, 10),                    // tod 5
                                bar(open + 300'000, 0),           // close 0
                                bar(open + 600'000, -1),          // negative
                                bj::array{open + 900'000, 1, 1, 1, nullptr},  // no close
                                bar(open + 1'200'000, 11, open + 1'500'001),  // known 1 ms after close
                                bar(open + 1'200'000, 99),        // same ts again: the first stays
                                bar(utc(2024, 3, 8, 20, 55), 12), // 15:55-16:00: tod 390
                                bar(utc(2024, 3, 8, 21, 0), 13),  // after the close
                                bar(utc(2024, 3, 11, 13, 30), 14)})}});  // Monday, daylight time: tod 5
  ASSERT_EQ(f.rows(), 4u);
  EXPECT_EQ(f.tod, (std::vector<int64_t>{5, 25, 390, 5}));
  EXPECT_EQ(f.ts[0], open + 300'000);
  EXPECT_EQ(f.session_start, (std::vector<std::size_t>{0, 0, 0, 3}));
  EXPECT_EQ(at(f, "open", 1), 100.0);
  EXPECT_TRUE(std::isnan(at(f, "close", 1)) && std::isnan(at(f, "high", 1)) && std::isnan(at(f, "vwap", 1)));
  EXPECT_EQ(at(f, "next_open", 0), 100.0);
  EXPECT_TRUE(std::isnan(at(f, "next_open", 2)));  // last of its session
  EXPECT_EQ(f.find("next_open")->kind, ColumnKind::next_open);
  EXPECT_EQ(f.sources, (std::vector<DataBlock>{DataBlock::bars}));
  // Time texts count as times; floating-point times do not.
  const DecisionFrame g = frame_from_tables(
      "SPY", {{BundlePart::bars(), table(kBarCols, {bar(0, 1), bj::array{"2024-03-08T14:30:00Z", 1, 2, 0, 5},
                                                    bj::array{1.7098e12, 1, 2, 0, 5}})}});
  ASSERT_EQ(g.rows(), 1u);
  EXPECT_EQ(g.ts[0], open + 300'000);
  EXPECT_EQ(frame_from_tables("SPY", {}).rows(), 0u);
}

TEST(LabFrameGrid, RowsOutOfOrderAreSortedAndTheFirstOfATimeStays) {
  const int64_t open = utc(2024, 3, 8, 14, 30);
  const DecisionFrame f = frame_from_tables(
      "SPY", {{BundlePart::bars(), table(kBarCols, {bar(open + 300'000, 2), bar(open, 1), bar(open + 300'000, 3)})}});
  ASSERT_EQ(f.rows(), 2u);
  EXPECT_EQ(f.find("close")->values, (std::vector<double>{1, 2}));
}

TEST(LabFrameGrid, ChunksOfAPartAreReadByColumnName) {
  const int64_t open = utc(2024, 3, 8, 14, 30);
  std::map<BundlePart, PartHistory> parts;
  PartHistory& bars = parts[BundlePart::bars()];
  bars.append(std::make_shared<const HistoryChunk>(HistoryChunk{table({"ts", "close"}, {bj::array{open, 10}})}));
  bars.append(std::make_shared<const HistoryChunk>(
      HistoryChunk{table({"open", "close", "ts"}, {bj::array{3, 11, open + 300'000}})}));
  const DecisionFrame f = frame_from_parts("SPY", parts);
  ASSERT_EQ(f.rows(), 2u);
  EXPECT_EQ(at(f, "close", 1), 11.0);
  EXPECT_TRUE(std::isnan(at(f, "open", 1)));  // the part's columns (from its first chunk) have no open
}

TEST(LabFrameGrid, OptionsAndFlowJoins) {
  const int64_t open = utc(2024, 3, 8, 14, 30);
  const std::vector<std::string> opt_cols = {"ts", "atm_iv", "net_gex", "known_at"};
  const std::vector<std::string> flow_cols = {"ts", "net_premium", "total_premium", "call_premium", "put_premium",
                                              "known_at"};
  std::map<BundlePart, PageTable> tables;
  tables[BundlePart::bars()] = table(kBarCols, {bar(open, 10), bar(open + 300'000, 11), bar(open + 600'000, 12)});
  tables[BundlePart::options(OptionsBucket::front)] =
      table(opt_cols, {bj::array{open + 300'000, 0.1, 2e9, nullptr}, bj::array{open + 300'000, 0.2, 3e9, nullptr},
                       bj::array{utc(2024, 3, 8, 14, 41), 0.3, 1e9, nullptr},  // 14:41 is no bar's close
                       bj::array{open + 900'000, 0.4, 1e9, open + 900'001}});   // known after its stamp
  tables[BundlePart::options(OptionsBucket::month)] = table({"ts", "atm_iv"}, {bj::array{open + 600'000, 0.25}});
  tables[BundlePart::flow()] =
      table(flow_cols, {bj::array{open, 2e6, 4e6, 3e6, 1e6, open + 300'000},
                        bj::array{open + 300'000, 1e6, 0, 1, 1, open + 660'000},  // known 14:36: dropped
                        bj::array{open + 600'000, -1e6, 4e6, 0, 0, nullptr}});
  const DecisionFrame f = frame_from_tables("SPY", tables);
  EXPECT_EQ(f.sources, (std::vector<DataBlock>{DataBlock::bars, DataBlock::front, DataBlock::month, DataBlock::flow}));
  EXPECT_DOUBLE_EQ(at(f, "atm_iv", 0), 20.0);  // the later of two snapshots, in volatility points
  EXPECT_DOUBLE_EQ(at(f, "net_gex", 0), 3.0);
  EXPECT_TRUE(std::isnan(at(f, "atm_iv", 1)) && std::isnan(at(f, "atm_iv", 2)));
  EXPECT_TRUE(std::isnan(at(f, "spot", 0)));  // a missing column is a NaN column
  EXPECT_DOUBLE_EQ(at(f, "iv_month", 1), 25.0);
  EXPECT_FALSE(f.find("iv_week"));
  EXPECT_DOUBLE_EQ(at(f, "flow_net", 0), 2.0);
  EXPECT_DOUBLE_EQ(at(f, "flow_imb", 0), 0.5);
  EXPECT_DOUBLE_EQ(at(f, "flow_calls_puts", 0), 0.5);
  EXPECT_TRUE(std::isnan(at(f, "flow_net", 1)));
  EXPECT_TRUE(std::isnan(at(f, "flow_calls_puts", 2)));
  EXPECT_DOUBLE_EQ(at(f, "flow_imb_30m", 2), (2e6 - 1e6) / 8e6);  // two rows with values
  EXPECT_EQ(f.find("flow_imb")->kind, ColumnKind::derived);
}

// A rig at 2026-12-17 12:00 UTC over a bundle of the given days.
struct FrameRig {
  explicit FrameRig(SyntheticBundleOptions o)
      : bundle(std::move(o)), clock(1'797'508'800'000'000), host(bundle, clock), lab(host) {
    host.watch_lock(&lab);
  }
  SyntheticBundle bundle;
  ManualClock clock;
  FakeHistoryHost host;
  LabState lab;
  std::atomic<bool> cancel{false};
  std::vector<std::string> progress;
  LabProgress report() {
    return [this](uint64_t, uint64_t, std::string_view en, std::string_view) { progress.emplace_back(en); };
  }
};

TEST(LabFrameBuild, ThreeSessionsAreTooFewRows) {
  SyntheticBundleOptions o;
  o.first_day = d(2025, 3, 5);
  o.last_day = d(2025, 3, 7);
  FrameRig r(o);
  auto got = build_decision_frame(r.lab, {"SPY", {DataBlock::front}, d(2025, 3, 5), d(2025, 3, 7)}, r.report(), r.cancel);
  ASSERT_FALSE(got.has_value());
  const std::size_t rows = r.bundle.bars().size();
  EXPECT_EQ(got.error(), fmt::format("only {} five-minute rows of SPY were held for 2025-03-05 to 2025-03-07: the "
                                     "bundle may not cover this symbol or period",
                                     rows));
  EXPECT_EQ(r.progress.back(), "building the decision frame");
  EXPECT_TRUE(r.lab.loaded_frames.empty());
  // The same three sessions, joined: every held bar is a row and the options join at the closes.
  std::map<BundlePart, PageTable> tables;
  for (const BundleChunk& c : plan_bundle_chunks("SPY", d(2025, 3, 5), d(2025, 3, 7), study_bundle_parts({DataBlock::front})))
    tables[c.part] = download_chunk(r.host, c, r.cancel)->table;
  const DecisionFrame f = frame_from_tables("SPY", tables);
  std::size_t late = 0;
  for (const auto& b : r.bundle.bars()) late += b.known_at > b.ts + 300'000;
  EXPECT_EQ(f.rows(), rows);
  std::size_t open_only = 0;
  for (std::size_t i = 0; i < f.rows(); ++i) open_only += std::isnan(at(f, "close", i));
  EXPECT_EQ(open_only, late);
  EXPECT_EQ(f.day.front(), d(2025, 3, 5));
  EXPECT_EQ(f.day.back(), d(2025, 3, 7));
  EXPECT_DOUBLE_EQ(at(f, "spot", 0), r.bundle.bars()[0].close);
}

TEST(LabFrameBuild, HalfDayAndPassingTheRowFloor) {
  SyntheticBundleOptions o;
  o.first_day = d(2024, 11, 25);
  o.last_day = d(2024, 12, 6);
  o.missing_bar_share = 0;
  o.late_known_share = 0;
  FrameRig r(o);
  const HypothesisSpec study{"SPY", {}, d(2024, 11, 25), d(2024, 12, 6)};
  auto got = build_decision_frame(r.lab, study, r.report(), r.cancel);
  ASSERT_TRUE(got.has_value()) << got.error();
  const DecisionFrame& f = *got->frame->frame;
  // 2024-11-28 is Thanksgiving, 2024-11-29 a half day of 42 bars.
  std::size_t half = 0, last = 0;
  for (std::size_t i = 0; i < f.rows(); ++i)
    if (f.day[i] == d(2024, 11, 29)) {
      ++half;
      last = i;
    }
  EXPECT_EQ(half, 42u);
  EXPECT_EQ(f.tod[last], 210);
  EXPECT_TRUE(std::isnan(at(f, "next_open", last)));
  EXPECT_EQ(f.rows(), 8 * 78 + 42u);
  EXPECT_EQ(r.lab.loaded_frames.size(), 1u);

  // The same key again: the kept frame and fingerprint, no download, no progress.
  r.progress.clear();
  r.host.clear_calls();
  auto again = build_decision_frame(r.lab, study, r.report(), r.cancel);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->frame, got->frame);
  EXPECT_EQ(again->fingerprint, got->fingerprint);
  EXPECT_TRUE(r.progress.empty());
  EXPECT_TRUE(r.host.calls().empty());
  EXPECT_FALSE(r.host.lock_was_held_during_a_request());
}

TEST(LabFrameBuild, RowFloorIsFiveHundred) {
  for (std::size_t n : {499u, 500u}) {
    SyntheticBundleOptions o;
    FrameRig r(o);
    bj::array rows;
    const int64_t first = utc(2025, 3, 3, 14, 30);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t day = i / 78, slot = i % 78;
      rows.push_back(bar(first + int64_t(day) * 86'400'000 + int64_t(slot) * 300'000, 100 + i * 0.01));
    }
    bj::array cols;
    for (const std::string& c : kBarCols) cols.emplace_back(c);
    r.host.script(0, 200, bj::object{{"ok", true}, {"columns", cols}, {"rows", rows}, {"meta", bj::object{}}});
    auto got = build_decision_frame(r.lab, {"SPY", {}, d(2025, 3, 3), d(2025, 3, 31)}, nullptr, r.cancel);
    EXPECT_EQ(got.has_value(), n == 500) << n;
  }
}

TEST(LabFrameBuild, AtMostThreeFramesAreKept) {
  SyntheticBundleOptions o;
  o.first_day = d(2025, 1, 2);
  o.last_day = d(2025, 3, 31);
  FrameRig r(o);
  std::vector<FrameHandle> built;
  for (int m = 1; m <= 3; ++m)
    for (int part = 0; part < 2 && built.size() < 4; ++part) {
      auto got = build_decision_frame(r.lab, {"SPY", {}, d(2025, m, 1 + part), d(2025, m, 25)}, nullptr, r.cancel);
      ASSERT_TRUE(got.has_value()) << got.error();
      built.push_back(*got);
    }
  ASSERT_EQ(r.lab.loaded_frames.size(), 3u);
  const std::vector<BundlePart> bars = study_bundle_parts({});
  EXPECT_FALSE(find_loaded_frame(r.lab, study_frame_key("SPY", d(2025, 1, 1), d(2025, 1, 25), bars)));
  EXPECT_TRUE(find_loaded_frame(r.lab, study_frame_key("SPY", d(2025, 2, 2), d(2025, 2, 25), bars)));
  EXPECT_FALSE(find_loaded_frame(r.lab, "SPY|x"));
}

TEST(LabFrameBuild, RerunAfterARefusalAsksOnlyFromTheFailedChunk) {
  SyntheticBundleOptions o;
  o.first_day = d(2024, 12, 2);
  o.last_day = d(2025, 3, 31);
  FrameRig r(o);
  const HypothesisSpec study{"SPY", {DataBlock::front, DataBlock::month}, d(2024, 12, 2), d(2025, 3, 31)};
  r.host.set_page_allowance(6);  // 12 chunks of one page each
  auto got = build_decision_frame(r.lab, study, r.report(), r.cancel);
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().find("(chunk 7 of 12: options/front 2025-02-01 to 2025-02-28;"), std::string::npos)
      << got.error();
  r.host.clear_calls();
  r.host.set_page_allowance(std::nullopt);
  got = build_decision_frame(r.lab, study, r.report(), r.cancel);
  ASSERT_TRUE(got.has_value()) << got.error();
  const auto calls = r.host.calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_NE(calls[0].find("dataset=options&from=2025-02-01"), std::string::npos);
  const DecisionFrame& f = *got->frame->frame;
  EXPECT_TRUE(f.find("iv_rank") && f.find("term_slope") && f.find("dist_flip"));
  EXPECT_FALSE(f.find("flow_net"));
}

TEST(LabFrameBuild, ThreeYearsOverTheBundle) {
  SyntheticBundleOptions o;
  o.first_day = d(2023, 1, 3);
  o.last_day = d(2025, 12, 31);
  FrameRig r(o);
  const HypothesisSpec study{"SPY", {DataBlock::front, DataBlock::week, DataBlock::month}, o.first_day, o.last_day};
  auto got = build_decision_frame(r.lab, study, r.report(), r.cancel);
  ASSERT_TRUE(got.has_value()) << got.error();
  const DecisionFrame& f = *got->frame->frame;
  std::size_t sessions = 0, trading_days = 0;
  for (std::size_t i = 0; i < f.rows(); ++i) sessions += f.session_start[i] == i;
  for (int64_t day = o.first_day; day <= o.last_day; ++day) trading_days += is_us_trading_day(day);
  EXPECT_EQ(sessions, trading_days);
  EXPECT_EQ(f.rows(), r.bundle.bars().size());
  EXPECT_GT(f.rows(), 58'000u);
  EXPECT_EQ(f.sources, (std::vector<DataBlock>{DataBlock::bars, DataBlock::front, DataBlock::week, DataBlock::month}));
  for (std::size_t i = 1; i < f.rows(); ++i) ASSERT_LT(f.ts[i - 1], f.ts[i]);
  // 36 bars chunks and 13 for each bucket; the progress ends with the build.
  EXPECT_EQ(r.progress.size(), 36u + 3 * 13 + 1);
  EXPECT_EQ(r.progress[0], "downloading history: 0 of 36 months (75 parts)");
  // Options exist from 2024-12-02 on; iv_rank needs 60 earlier sessions of them.
  std::size_t with_rank = 0;
  for (double v : f.find("iv_rank")->values) with_rank += !std::isnan(v);
  EXPECT_GT(with_rank, 0u);
  EXPECT_TRUE(std::isnan(at(f, "atm_iv", 0)));

  // Dropping the kept frame and building again takes every chunk from memory:
  // the same fingerprint, no request.
  lock_lab_book(r.lab)->loaded_frames.clear();
  r.host.clear_calls();
  auto again = build_decision_frame(r.lab, study, nullptr, r.cancel);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->fingerprint, got->fingerprint);
  EXPECT_NE(again->frame, got->frame);
  EXPECT_TRUE(r.host.calls().empty());
}

}  // namespace
}  // namespace kova::lab
