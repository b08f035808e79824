#include "core/shift/shift_answer.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace kova {
namespace {

Result<GammaShiftAnswer> shift_of(std::string_view json) { return parse_gamma_shift_answer(boost::json::parse(json)); }

TEST(ShiftAnswer, RefusalsAndTheOkFlag) {
  struct Case {
    const char* json;
    const char* error;  // null: a model
  };
  for (const Case& c : std::vector<Case>{
           {R"({"ok":false,"error":"unknown_symbol"})", "This symbol is not tracked yet."},
           {R"({"ok":false})", "The levels could not be read."},
           {R"({"ok":false,"error":"rate limited"})", "rate limited"},
           {R"({"ok":true})", nullptr},
           {R"({"ok":"false"})", nullptr},
           {R"({"ok":0})", nullptr},
           {R"({})", nullptr},
           {R"([1,2])", nullptr},
       }) {
    const Result<GammaShiftAnswer> r = shift_of(c.json);
    if (c.error) {
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error().text, c.error);
    } else {
      EXPECT_TRUE(r) << c.json;
    }
  }
}

TEST(ShiftAnswer, SummaryMovesSessionsAndHistory) {
  const Result<GammaShiftAnswer> r = shift_of(R"({
    "session":"2025-03-14","sessions":["2025-03-13","2025-03-14",7],"sources":["live","hist_chain"],
    "summary":{"spot":{"open":"1234.5","now":"abc","high":"inf","low":null,"moves":3,"last_move_ts":"2025-03-14T14:35:00Z"},
               "pw_oi":{"now":5900,"last_move_ts":"later"}},
    "events":[{"level":"spot","ts":"2025-03-14T14:35:00Z"},{"level":"vgf","from":5900,"to":"5925","change":true},
              {"level":"put_wall","ts":"bad","change":-25}],
    "by_session":[{"session":"2025-03-13","n_points":-3,"close":{"spot":5900,"net_gex":"2e9"},"d_prev_close":4},
                  {"session":"2025-03-14","n_points":"12"}],
    "points":[{"ts":"2025-03-14T13:20:00Z","vmax":5890},{"spot":1},{"ts":"2025-03-14T20:30:00Z","spot":5910}],
    "last_point":"2025-03-14T20:30:00Z"})");
  ASSERT_TRUE(r);
  const GammaShiftAnswer& a = *r;
  EXPECT_EQ(a.rows[0].open, 1234.5);
  EXPECT_FALSE(a.rows[0].now || a.rows[0].high || a.rows[0].low);
  EXPECT_EQ(a.rows[0].moves, 3);
  EXPECT_EQ(a.rows[0].last_move, "10:35");
  EXPECT_EQ(a.rows[13].last_move, "\u2013");
  EXPECT_EQ(a.rows[1].last_move, "") << "no member: empty";
  ASSERT_EQ(a.moves.size(), 2u) << "spot is dropped";
  EXPECT_EQ(a.moves[0].level, ShiftLevelKey::vgf);
  EXPECT_EQ(a.moves[0].time, "\u2013");
  EXPECT_EQ(a.moves[0].from, 5900);
  EXPECT_EQ(a.moves[0].to, 5925);
  EXPECT_FALSE(a.moves[0].change);
  EXPECT_EQ(a.moves[1].level, ShiftLevelKey::put_wall);
  ASSERT_EQ(a.by_session.size(), 2u);
  EXPECT_EQ(a.by_session[0].points, 0u);
  EXPECT_EQ(a.by_session[1].points, 12u);
  EXPECT_EQ(a.by_session[0].close[9], 2e9);
  EXPECT_FALSE(a.by_session[0].change[0]);
  EXPECT_EQ(a.sessions, (std::vector<std::string>{"2025-03-13", "2025-03-14"}));
  EXPECT_TRUE(a.narrow_history);
  // No history: the root's points become the session's curve.
  ASSERT_EQ(a.history.size(), 1u);
  EXPECT_EQ(a.history[0].session, "2025-03-14");
  ASSERT_EQ(a.history[0].points.size(), 2u) << "a point without ts is skipped";
  EXPECT_EQ(a.history[0].points[0].time, "09:20");
  EXPECT_EQ(a.history[0].points[0].x, 0) << "before 09:30 clamps to 0";
  EXPECT_EQ(a.history[0].points[1].x, 1) << "16:30 clamps to 1";
  EXPECT_EQ(a.point_count, 2u);
  EXPECT_TRUE(a.has_volume_levels);
  EXPECT_EQ(a.last_point, "16:30");
}

TEST(ShiftAnswer, PointsStepOverUnreadableElements) {
  const boost::json::value v = boost::json::parse(R"({"points":[
      {"ts":"2025-03-10T13:30","vmax":"5890.5","spot":5900},{"vmax":1},
      {"ts":"2025-03-07T21:15","vmax":"","gamma_flip":"n/a","call_wall":null,"put_wall":5890},
      {"ts":"2025-03-07T21:15"}]})");
  const std::vector<GammaShiftPoint> p = read_level_points(v);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].time, "09:30");
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[0].levels[2], 5890.5);
  EXPECT_EQ(p[1].time, "16:15");
  EXPECT_EQ(p[1].x, 1);
  EXPECT_FALSE(p[1].levels[2] || p[1].levels[1] || p[1].levels[6]);
  EXPECT_EQ(p[1].levels[7], 5890.0);
  for (const auto& l : p[2].levels) EXPECT_FALSE(l);
  EXPECT_TRUE(read_level_points(boost::json::parse("[]")).empty());
}

}  // namespace
}  // namespace kova
