#include "core/chainnote/chain_notes.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/agentread/greeks_tick.h"
#include "core/chain/chain_index.h"
#include "core/greeks/greeks_board.h"

namespace kova::chainnote {
namespace {

// 2026-07-02 (Thursday) 15:30 New York = 19:30 UTC.
constexpr int64_t kThu1530 = 1'783'020'600'000;
constexpr int64_t kMinute = 60'000;

TEST(ChainNotes, AgeTexts) {
  const std::pair<int64_t, const char*> cases[] = {
      {-5, "0.0 s old"}, {59'940, "59.9 s old"}, {59'960, "60.0 s old"},
      {60'000, "1 min old"}, {3'599'999, "59 min old"}};
  for (const auto& [ms, want] : cases) EXPECT_EQ(age_old_text(ms, false), want) << ms;
  EXPECT_EQ(age_old_text(600'000, true), "عمرها 10 د");
  EXPECT_EQ(localize_missing_reason("something else", true), "something else");
  EXPECT_EQ(localize_missing_reason("the tape is not being read yet", true), "الشريط غير مقروء بعد");
}

TEST(ChainNotes, StampNotesBothLanguages) {
  EXPECT_EQ(chain_stamp_note(ChainStamp{1, 0, 3'200}, false), "the snapshot is 3.2 s old");
  EXPECT_EQ(chain_stamp_note(ChainStamp{1, 0, 600'000}, false), "the snapshot is 10 min old");
  EXPECT_EQ(chain_stamp_note(ChainStamp{1, 0, 600'000}, true), "اللقطة عمرها 10 د");
  EXPECT_EQ(chain_stamp_note(ChainStamp{5, 1, 0, 1, 1.1, -9.0909}, false),
            "chain price 1.00 vs the reference level now 1.10 (-9.09%)");
  EXPECT_EQ(chain_stamp_note(ChainStamp{3, 0, 0, 0.3}, true), "أسعار مختلطة في السلسلة (0.30٪)");
  EXPECT_EQ(chain_stamp_note(ChainStamp{2, 0, kThu1530}, false),
            "taken at 15:30 NY while the market was closed: the last session's prices");
  EXPECT_EQ(chain_stamp_note(ChainStamp{9}, true), "السلسلة بلا وقت");
}

TEST(ChainNotes, SummaryOfAChainAnswer) {
  const auto doc = boost::json::parse(R"({"timestamp":"2026-07-02T19:30:00Z","data":[
    {"strike":100,"expiry_date":"2026-07-17","option_type":"C","mid":2.5,"Underlying Price":"n/a","underlying_price":101.5},
    {"strike":100,"expiry_date":"2026-07-17","option_type":"P","mid":0.5,"underlying_price":100},
    {"strike":105,"expiry_date":"2026-07-17","option_type":"C","mid":0.5,"underlying_price":103},
    {"strike":105,"expiry_date":"2026-07-17","option_type":"P","mid":2.5,"Underlying Price":0,"underlying_price":102},
    {"strike":90,"expiry_date":"2026-08-21","option_type":"C","mid":12,"underlying_price":102}]})");
  const ChainSummary s = parse_chain_rows(doc);
  EXPECT_EQ(s.min_price, 100);
  EXPECT_EQ(s.max_price, 103);
  EXPECT_EQ(s.chain_price, 102);  // 100, 101.5, 102, 103: the upper middle
  ASSERT_TRUE(s.parity_price);
  EXPECT_EQ(*s.parity_price, 102);  // the tie goes to the lower strike
  EXPECT_EQ(s.time, kThu1530);
  const auto calls_only = parse_chain_rows(boost::json::parse(
      R"({"timestamp":"not a time","data":[{"strike":100,"expiry_date":"2026-07-17","option_type":"C","mid":2}]})"));
  EXPECT_FALSE(calls_only.parity_price);
  EXPECT_FALSE(calls_only.time);
}

TEST(ChainNotes, LegKeys) {
  const auto rows = boost::json::parse(
      R"([{"strike":5000,"type":"BUY","optionType":"CALL"},7,{"strike":"x"},{"strike":"4950.5","type":"SELL","optionType":"PUT"}])")
                        .as_array();
  size_t at = 0;
  EXPECT_EQ(trading_call_leg_key(rows.data(), rows.size(), at), "+5000C");
  EXPECT_EQ(trading_call_leg_key(rows.data(), rows.size(), at), "-4950.5P");
  EXPECT_FALSE(trading_call_leg_key(rows.data(), rows.size(), at));
}

TEST(ChainNotes, FreshnessMarksAndBadge) {
  ChainSummary s;
  s.time = kThu1530;
  EXPECT_TRUE(chain_freshness_marks(s, kThu1530 + 9 * kMinute, std::nullopt).warnings.empty());
  auto f = chain_freshness_marks(s, kThu1530 + 15 * kMinute, std::nullopt);
  ASSERT_EQ(f.warnings.size(), 1u);
  EXPECT_EQ(f.warnings[0].kind, 1);
  EXPECT_EQ(chain_freshness_badge(f, false), "15:30 · STALE");
  EXPECT_EQ(chain_freshness_badge(f, true), "15:30 · قديم");
  s.time = kThu1530 + 35 * kMinute;  // 16:05, after the close
  f = chain_freshness_marks(s, kThu1530 + 36 * kMinute, std::nullopt);
  ASSERT_EQ(f.warnings.size(), 1u);
  EXPECT_EQ(f.warnings[0].kind, 2);
  EXPECT_EQ(chain_freshness_badge(f, false), "16:05 · CLOSED");
  // Saturday's chain read on Monday shows its date.
  s.time = kThu1530 + 2 * 86'400'000;
  f = chain_freshness_marks(s, kThu1530 + 4 * 86'400'000, std::nullopt);
  EXPECT_EQ(chain_freshness_badge(f, false), "2026-07-04 15:30 · CLOSED");
  // Exactly 0.3 % is no warning; a stale quote makes none.
  s.time = kThu1530;
  s.max_price = 1000;
  s.min_price = 997;
  s.chain_price = 1000;
  s.parity_price = 997;
  const auto calm = chain_freshness_marks(s, kThu1530, FreshnessQuote{1003.009, 1, false});
  EXPECT_EQ(calm.warnings.size(), 1u);  // parity 0.3009 %
  const auto live = chain_freshness_marks(s, kThu1530, FreshnessQuote{1010, 0, true});
  ASSERT_EQ(live.warnings.size(), 2u);
  EXPECT_EQ(live.warnings[1].kind, 5);
  EXPECT_EQ(live.warnings[1].flag, 1);
  ChainFreshness none;
  none.now_ms = kThu1530;
  EXPECT_EQ(chain_freshness_badge(none, false), "\u2013");
}

TEST(ChainNotes, StatusTextAndProvenance) {
  ChainSummary s;
  s.time = kThu1530;
  const auto f = chain_freshness_marks(s, kThu1530 + 15 * kMinute, std::nullopt);
  GreeksBoard board;
  board.message = "the option chain has not arrived yet";
  EXPECT_EQ(*chain_status_text(&board, true, f, false),
            "STALE · chain of 15:30 NY · 15 min old · the snapshot is 15 min old · not live: "
            "the option chain has not arrived yet");
  EXPECT_FALSE(chain_status_text(nullptr, false, ChainFreshness{}, false));
  // The snapshot form without a stamp or a board.
  ProvenanceInputs in;
  in.now_ms = kThu1530;
  const auto snap = greeks_provenance_text(nullptr, false, "", false, in);
  EXPECT_EQ(snap.header, "Snapshot  · not live: the live values are being worked out");
  EXPECT_EQ(snap.rgb[0], kAmberRgb[0]);
  in.regular_session_now = true;
  EXPECT_EQ(greeks_provenance_text(nullptr, false, "", false, in).rgb[1], kLightRedRgb[1]);
  EXPECT_TRUE(in_us_regular_session(kThu1530));
  EXPECT_FALSE(in_us_regular_session(kThu1530 + 35 * kMinute));
  // The live form: teal at 2000 ms, orange past it; an empty IV line.
  BoardFigures fig;
  fig.spot = 5000;
  board.figures = fig;
  board.price_source = "reference";
  board.clock_ms = kThu1530 - 2000;
  const auto live = greeks_provenance_text(&board, true, "", false, in);
  EXPECT_EQ(live.header, "Live greeks · 2.0 s old · price 5000.00 (parity reference) · OI as of  close");
  EXPECT_EQ(live.rgb[0], kTealRgb[0]);
  ASSERT_TRUE(live.tooltip);
  EXPECT_NE(live.tooltip->find("\nIV: \n"), std::string::npos);
  board.clock_ms -= 1;
  EXPECT_EQ(greeks_provenance_text(&board, true, "", false, in).rgb[0], kOrangeRgb[0]);
  // Drawn with recording on: the worker's report counts it.
  agentread::reset_greeks_draw_stats();
  board.symbol = "SPX";
  in.record_draw = true;
  greeks_provenance_text(&board, true, "", false, in);
  EXPECT_EQ(agentread::take_greeks_draw_reports(10'000'000'000),
            std::vector<std::string>{"SPX: 1 draws in 10 s, worst age 2001 ms"});
}

TEST(ChainNotes, ContractIndex) {
  GreeksBoard board;
  EXPECT_TRUE(index_chain_by_contract(board).empty());
  BoardFigures fig;
  GreeksRow a;
  a.expiry_day = 20'000;
  a.strike = 100;
  GreeksRow b = a;
  b.gamma = 2;
  GreeksRow tiny = a;
  tiny.strike = 0.0004;
  fig.rows = {a, b, tiny};
  board.figures = fig;
  const auto index = index_chain_by_contract(board);
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index.begin()->second->gamma, 2);
}

}  // namespace
}  // namespace kova::chainnote
