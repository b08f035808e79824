#include "native/src/tools/realtime_gex/alerts/gex_alerts.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/alerts/alert_feed.h"
#include "core/greeks/greeks_board.h"
#include "core/tapeq/prints.h"
#include "core/time/date_text.h"
#include "native/src/tools/realtime_gex/alerts/alert_state.h"
#include "native/src/ui/alert_chimes.h"

namespace kova::tools::realtime_gex {
namespace {

const int64_t kToday = *parse_date_epoch_day("2026-12-17");
const int64_t kWall = kToday * 86'400'000 + 15 * 3'600'000;  // 10:00 New York

struct Recorded {
  std::vector<alerts::WorkspaceAlert> posted;
  std::vector<std::vector<uint8_t>> played;
  GexAlertSinks sinks() {
    return {[this](alerts::WorkspaceAlert a) { posted.push_back(std::move(a)); },
            [this](std::span<const uint8_t> wav) { played.emplace_back(wav.begin(), wav.end()); }};
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& a : posted) out.push_back(a.line_en + " | " + a.why_en);
    return out;
  }
  // The chime numbers played, read back by comparing the WAV bytes.
  std::vector<int> chimes() const {
    std::vector<int> out;
    for (const auto& w : played)
      for (int i = 0; i < 3; ++i) {
        const auto c = ui_sounds::alert_chime(uint32_t(i));
        if (std::equal(w.begin(), w.end(), c.begin(), c.end())) out.push_back(i);
      }
    return out;
  }
  void clear() {
    posted.clear();
    played.clear();
  }
};

tapeq::TapePrintRecord print_of(int64_t t, double premium, double strike = 5800, bool put = false,
                                uint8_t side = 0, std::string expiry = "2026-12-17") {
  tapeq::TapePrintRecord p;
  p.time_ms = t;
  p.sequence = uint32_t(t % 100'000);
  p.premium = premium;
  p.strike = strike;
  p.is_put = put;
  p.side = side;
  p.expiry = std::move(expiry);
  p.size = 250;
  p.price = 3.45;
  return p;
}

// One pane symbol's print list fed frame after frame, each change a new generation.
struct FlowFixture {
  std::string symbol;
  PaneParams params;
  tapeq::PrintsAnswer list;
  uint64_t generation = 0;
  Recorded rec;
  const GreeksBoard* chain = nullptr;
  GexStateMaps state;
  explicit FlowFixture(std::string sym) : symbol(std::move(sym)) {}
  void add(tapeq::TapePrintRecord p) {
    list.prints.push_back(std::move(p));
    ++generation;
  }
  std::optional<std::string> pass(int64_t wall = kWall) {
    const PrintListInput lists[] = {{"core:prints?root=SPXW", generation, &list}};
    GexAlertInputs in;
    in.symbol = symbol;
    in.params = &params;
    in.print_lists = lists;
    in.weekly_root = "SPXW";
    in.chain = chain;
    in.now_ms = wall;
    in.wall_ms = wall;
    return run_gex_alerts(state, in, rec.sinks());
  }
};

TEST(GexFlowAlerts, FirstPassLearnsThenNewPrintsAlertWithTheirTexts) {
  FlowFixture f("SPX");
  for (int i = 0; i < 5; ++i) f.add(print_of(1000 + i, 2'000'000));
  f.pass();
  EXPECT_TRUE(f.rec.posted.empty()) << "a full session at start-up raises nothing";
  f.add(print_of(2000, 1'250'000));
  f.add(print_of(2001, 600'000, 5812.5, true, 1, "2026-12-16"));
  f.pass();
  EXPECT_EQ(f.rec.lines(), (std::vector<std::string>{"BC SPX 5800C · 0DTE · $1.25M | 250x @ 3.45 · SIZE",
                                                     "SP SPX 5812.5P · -1DTE · $600K | 250x @ 3.45"}));
  EXPECT_EQ(f.rec.posted[0].rule_id, "gexws-flow");
  EXPECT_EQ(f.rec.posted[0].rule_name, "Big flow");
  EXPECT_EQ(f.rec.posted[0].line_ar, f.rec.posted[0].line_en);
  EXPECT_EQ(f.rec.chimes(), (std::vector<int>{0, 0})) << "bought call and sold put are bullish";
  f.rec.clear();
  f.pass();
  EXPECT_TRUE(f.rec.posted.empty()) << "nothing new, nothing raised";
}

TEST(GexFlowAlerts, KindsThresholdsAndTopFour) {
  struct Case {
    const char* name;
    std::vector<double> history;  // premiums learnt first
    PaneParams params;
    std::vector<double> fresh;
    std::vector<std::string> details;  // posted, in order
    size_t sounds;
  };
  // n premiums (one of them a high of 1M, the rest spread out): with the fresh
  // print they make n + 1 in the lists.
  const auto spread_out = [](int n) {
    std::vector<double> v{1'000'000};
    for (int i = 1; i < n; ++i) v.push_back(60'000 + 1'000 * i);
    return v;
  };
  const Case cases[] = {
      {"always below min_premium still alerts as size", {60'000}, {{"fa_always", "40000"}, {"fa_notify", "0"}},
       {45'000}, {"250x @ 3.45 · SIZE"}, 0},
      {"exactly one million is size", {60'000}, {}, {1'000'000}, {"250x @ 3.45 · SIZE"}, 1},
      {"10 % above the high is not a session high", {400'000}, {}, {440'000}, {"250x @ 3.45"}, 1},
      {"strictly above 1.1 times the high is", {400'000}, {}, {440'001}, {"250x @ 3.45 · session high"}, 1},
      {"29 premiums: plain", spread_out(28), {{"fa_notify", "0"}}, {60'000}, {"250x @ 3.45"}, 0},
      {"30 premiums: the z test drops a low print", spread_out(29), {{"fa_notify", "0"}}, {60'000}, {}, 0},
      {"fa_z 0 turns the z test off", spread_out(29), {{"fa_notify", "0"}, {"fa_z", "0"}}, {60'000},
       {"250x @ 3.45"}, 0},
      {"200,000 neither posted nor sounded; 300,000 both", {}, {}, {200'000, 300'000},
       {"250x @ 3.45 · session high"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowFixture f("K" + std::string(c.name).substr(0, 6));
    f.params = c.params;
    int64_t t = 1000;
    for (double p : c.history) f.add(print_of(t++, p));
    if (c.history.empty()) f.add(print_of(t++, 100));
    f.pass();
    for (double p : c.fresh) f.add(print_of(t++, p));
    f.pass();
    std::vector<std::string> details;
    for (const auto& a : f.rec.posted) details.push_back(a.why_en);
    EXPECT_EQ(details, c.details);
    EXPECT_EQ(f.rec.played.size(), c.sounds);
  }
}

TEST(GexFlowAlerts, ZScoreFromThirtyPremiumsAndSpreads) {
  FlowFixture f("ZSC");
  f.params["fa_notify"] = "0";
  int64_t t = 1000;
  for (int i = 0; i < 30; ++i) f.add(print_of(t++, 60'000 + 1'000 * (i % 5)));
  f.pass();
  // Median 62,000 and a scale of about 0.024: 64,999 scores about 1.95.
  f.add(print_of(t++, 61'000));
  f.add(print_of(t++, 64'999));
  f.pass();
  EXPECT_TRUE(f.rec.posted.empty());
  f.params["fa_spr"] = "off";
  auto spread = print_of(t++, 70'500);
  spread.code9 = 130;
  f.add(spread);
  f.add(print_of(t++, 69'000));
  f.pass();
  ASSERT_EQ(f.rec.posted.size(), 1u) << "the spread print is left out";
  EXPECT_EQ(f.rec.posted[0].why_en.substr(0, 17), "250x @ 3.45 · z4");

  for (uint16_t code : {35, 38, 67, 124, 130, 137, 144}) EXPECT_TRUE(is_spread_condition(code)) << code;
  for (uint16_t code : {0, 34, 125, 129, 145}) EXPECT_FALSE(is_spread_condition(code)) << code;
  EXPECT_FALSE(is_spread_condition(std::nullopt));
}

TEST(GexFlowAlerts, OnlyTheFourLargestOfFiveAlert) {
  FlowFixture f("FIVE");
  f.add(print_of(1, 100));
  f.pass();
  for (int i = 0; i < 5; ++i) f.add(print_of(10 + i, 3'000'000 + 100'000 * i));
  f.pass();
  std::vector<std::string> heads;
  for (const auto& a : f.rec.posted) heads.push_back(a.line_en.substr(a.line_en.rfind(' ') + 1));
  EXPECT_EQ(heads, (std::vector<std::string>{"$3.40M", "$3.30M", "$3.20M", "$3.10M"}));
  f.rec.clear();
  f.add(print_of(30, 100));
  f.pass();
  EXPECT_TRUE(f.rec.posted.empty()) << "the fifth is never raised later";
}

TEST(GexFlowAlerts, ListsReadyLaterLearnFirstAndNewDaysStartOver) {
  FlowFixture f("LATE");
  f.add(print_of(1, 100));
  f.pass();
  // A second lane list becomes ready with the morning's prints: they are old news.
  tapeq::PrintsAnswer second;
  second.prints.push_back(print_of(50, 5'000'000, 5900));
  const auto run = [&](uint64_t gen, int64_t wall) {
    const PrintListInput lists[] = {{"core:prints?root=SPXW", f.generation, &f.list},
                                    {"core:prints?root=SPX", gen, &second}};
    GexAlertInputs in;
    in.symbol = "late";  // the same canonical symbol
    in.params = &f.params;
    in.print_lists = lists;
    in.weekly_root = "SPXW";
    in.now_ms = in.wall_ms = wall;
    run_gex_alerts(f.state, in, f.rec.sinks());
  };
  run(1, kWall);
  EXPECT_TRUE(f.rec.posted.empty());
  second.prints.push_back(print_of(60, 5'000'000, 5900));
  run(2, kWall);
  ASSERT_EQ(f.rec.posted.size(), 1u);
  EXPECT_EQ(f.rec.posted[0].ticker, "late");
  f.rec.clear();

  // The next trading day: the learnt set and the session high start over, so
  // the first pass of the day learns again.
  const int64_t tomorrow = kWall + 86'400'000;
  second.prints = {print_of(70, 500'000, 5900)};
  f.list.prints = {print_of(71, 100)};
  run(3, tomorrow);
  EXPECT_TRUE(f.rec.posted.empty());
  second.prints.push_back(print_of(80, 600'000, 5900));
  run(4, tomorrow);
  ASSERT_EQ(f.rec.posted.size(), 1u);
  EXPECT_EQ(f.rec.posted[0].why_en, "250x @ 3.45 · session high") << "yesterday's 5M high is gone";
}

TEST(GexFlowAlerts, OpenInterestOfThePrintsOwnContract) {
  GreeksBoard board;
  board.figures.emplace();
  GreeksRow other_expiry;
  other_expiry.expiry_day = kToday + 7;
  other_expiry.strike = 5800;
  other_expiry.open_interest = 10;
  GreeksRow own = other_expiry;
  own.expiry_day = kToday;
  own.open_interest = 100;
  board.figures->rows = {other_expiry, own};
  FlowFixture f("OI");
  f.chain = &board;
  f.add(print_of(1, 100));
  f.pass();
  f.add(print_of(2, 400'000));  // 250 contracts on 100 open: new
  f.add(print_of(3, 300'000, 5800, false, 0, "2026-12-24"));  // 250 on 10: new too
  f.add(print_of(4, 350'000, 5810));                         // no contract: no ratio
  f.pass();
  EXPECT_EQ(f.rec.lines(), (std::vector<std::string>{"BC SPX 5800C · 0DTE · $400K | 250x @ 3.45 · session high · NEW",
                                                     "BC SPX 5810C · 0DTE · $350K | 250x @ 3.45",
                                                     "BC SPX 5800C · 7DTE · $300K | 250x @ 3.45 · NEW"}));
  // The ratio filter reads the same contract: 250 / 100 passes 2, 250 / 10 passes 20, not 30.
  f.rec.clear();
  f.params["fa_voloi"] = "3";
  f.add(print_of(5, 450'000));
  f.add(print_of(6, 460'000, 5800, false, 0, "2026-12-24"));
  f.pass();
  EXPECT_EQ(f.rec.lines().size(), 1u);
  EXPECT_NE(f.rec.lines()[0].find("7DTE"), std::string::npos);
}

TEST(GexFlowAlerts, TextsAndSettings) {
  const std::pair<double, std::string_view> strikes[] = {{5812.5, "5812.5"}, {5800, "5800"}, {0.5, "0.5"}};
  for (const auto& [x, want] : strikes) EXPECT_EQ(gex_strike_text(x), want);
  const std::pair<double, std::string_view> premiums[] = {
      {999.4, "$999"}, {1'600, "$2K"}, {2'345'678, "$2.35M"}, {1'000'000, "$1.00M"}};
  for (const auto& [x, want] : premiums) EXPECT_EQ(gex_premium_text(x), want);
  EXPECT_EQ(gex_root_name("SPXW"), "SPX");
  EXPECT_EQ(gex_root_name("WW"), "");
  EXPECT_EQ(gex_dte_tag("2026-12-16", kToday), "-1DTE");
  EXPECT_EQ(gex_dte_tag("soon", kToday), "");

  const FlowOptions d = read_flow_options({{"fa_min", "-5"}, {"fa_z", "nan"}, {"fa_always", "-0"},
                                           {"fa_vol", " 3"}, {"fa_spr", "OFF"}, {"fa_sound", "off"}});
  EXPECT_EQ(d.min_premium, 50'000);
  EXPECT_EQ(d.z, 2.5);
  EXPECT_EQ(d.always, 0);
  EXPECT_FALSE(std::signbit(d.always));
  EXPECT_EQ(d.min_volume, 0);
  EXPECT_TRUE(d.spreads);
  EXPECT_FALSE(d.sound);
  EXPECT_EQ(read_flow_options({{"fa_z", "2.0"}}).z, 2.0);
  EXPECT_NE(flow_options_text(read_flow_options({{"fa_z", "2.0"}})), flow_options_text(FlowOptions{}));
}

// ---- levels, news, IV ----

struct LevelFixture {
  std::string symbol = "SPX";
  PaneParams params{{"lalerts", "on"}};
  std::vector<LevelLine> levels{{"CW · next", 5800}};
  Recorded rec;
  const EventsInput* events = nullptr;
  const IvReading* iv = nullptr;
  GexStateMaps state;
  std::optional<std::string> at(std::optional<double> price, int64_t now = kWall, Lang lang = Lang::en) {
    GexAlertInputs in;
    in.symbol = symbol;
    in.params = &params;
    in.lang = lang;
    in.levels = levels;
    in.last_price = price;
    in.events = events;
    in.iv = iv;
    in.now_ms = now;
    in.wall_ms = now;
    return run_gex_alerts(state, in, rec.sinks());
  }
};

TEST(GexLevelAlerts, TouchesCrossesAndTolerances) {
  struct Case {
    double level, from, to;
    const char* kind;  // empty: no alert
  };
  const Case cases[] = {
      {5800, 5795, 5805, "cross-up"}, {5800, 5795, 5800.9, "touch"},  {5800, 5805, 5795, "cross-down"},
      {5800, 5790, 5798.83, ""},      {5800, 5790, 5798.85, "touch"}, {10, 9, 10.012, "touch"},
      {10, 9, 10.013, "cross-up"},    {100'000, 99'000, 99'980, "touch"}, {100'000, 99'000, 99'979, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.from << " → " << c.to);
    LevelFixture f;
    f.levels = {{"GF", c.level}};
    f.at(c.from);
    EXPECT_TRUE(f.rec.posted.empty()) << "no previous price on the first frame";
    f.at(c.to);
    if (*c.kind == 0) {
      EXPECT_TRUE(f.rec.posted.empty());
    } else {
      ASSERT_EQ(f.rec.posted.size(), 1u);
      EXPECT_EQ(f.rec.posted[0].why_en.substr(0, std::string_view(c.kind).size()), c.kind);
      EXPECT_EQ(f.rec.chimes(), std::vector<int>{1});
    }
  }
  LevelFixture f;
  f.at(5795);
  f.at(5805);
  ASSERT_EQ(f.rec.posted.size(), 1u);
  const alerts::WorkspaceAlert& a = f.rec.posted[0];
  EXPECT_EQ(a.rule_id, "gexws-level");
  EXPECT_EQ(a.rule_name, "Level touch");
  EXPECT_EQ(a.line_en, "CW · next crossed 5800.00 (SPX)");
  EXPECT_EQ(a.line_ar, "CW · next اختراق للأعلى 5800.00 (SPX)");
  EXPECT_EQ(a.why_en, "cross-up · now 5805.00 · from 5795.00");
  EXPECT_EQ(a.why_ar, "اختراق للأعلى · الآن 5805.00 · من 5795.00");
}

TEST(GexLevelAlerts, CooldownWatchListAndPricesPerLevelSource) {
  LevelFixture f;
  f.params["lsound"] = "off";
  f.at(5790);
  f.at(5800, kWall);
  f.at(5790, kWall + 1);
  f.at(5800, kWall + 299'000);
  EXPECT_EQ(f.rec.posted.size(), 1u) << "299 s later: still cooling";
  f.at(5800, kWall + 300'000);
  EXPECT_EQ(f.rec.posted.size(), 2u);
  EXPECT_TRUE(f.rec.played.empty()) << "lsound off";

  const std::pair<const char*, bool> lists[] = {{"CW,PW", true}, {"GF", false}, {"PW, CW", false}, {"CW ", false},
                                                {",", false},    {"", true},    {"next", true}};
  for (const auto& [lat, watched] : lists) {
    SCOPED_TRACE(lat);
    LevelFixture g;
    g.params["lat"] = lat;
    g.at(5790);
    g.at(5810);
    EXPECT_EQ(g.rec.posted.size(), watched ? 1u : 0u);
  }

  // A pane on other levels keeps its own previous price, and a frame without
  // a price forgets it.
  LevelFixture h;
  h.at(5790);
  PaneParams device = h.params;
  device["lmode"] = "device";
  std::swap(h.params, device);
  h.at(5810);
  EXPECT_TRUE(h.rec.posted.empty()) << "the first frame of that source";
  std::swap(h.params, device);
  h.at(std::nullopt);
  h.at(5810);
  EXPECT_TRUE(h.rec.posted.empty());
  h.params["lalerts"] = "off";
  h.at(5790);
  h.params["lalerts"] = "on";
  h.at(5795);
  EXPECT_EQ(h.rec.posted.size(), 1u) << "off keeps the previous price: 5810 to 5795 crosses down";
}

TEST(GexNewsAlerts, StagesBannerAndPopupSwitch) {
  const int64_t release = kWall + 30 * 60'000;  // 10:30 New York
  const int64_t statement_at = kWall + 3 * 3'600'000;
  EventsInput events{1,
                     {{"CPI", "مؤشر الأسعار", release, 0, 3},
                      {"Remarks", "تصريحات", statement_at, 1, 3},
                      {"PPI", "المنتجين", release, 0, 2},
                      {"Earnings", "أرباح", release, 2, 3}}};
  LevelFixture f;
  f.params = {};
  f.events = &events;
  struct Step {
    int64_t at;
    std::vector<std::string> posted;
    std::optional<std::string> banner;
  };
  const std::string high = "NEWS RISK · RELEASED · HIGH IMPACT — CPI · Hold new entries for 5 min: spreads "
                           "widen and levels break on the print.";
  const std::string vexil = "NEWS RISK · VEXIL · HIGH RISK — Remarks · Hold new entries for 10 min";
  const Step steps[] = {
      {release - 10 * 60'000 - 1, {}, {}},
      {release - 10 * 60'000, {"IN 10 MIN · CPI"}, {}},
      {release - 8 * 60'000, {}, {}},
      {release - 5 * 60'000, {"IN 5 MIN · PPI"}, {}},
      {release - 60'000, {"IN 1 MIN · CPI"}, {}},
      {release, {high, "RELEASED · PPI"}, high},
      {release + 300'000, {}, high},
      {release + 300'001, {}, {}},
      {statement_at + 900'000, {vexil}, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at - release);
    f.rec.clear();
    events.generation++;
    EXPECT_EQ(f.at(std::nullopt, s.at), s.banner);
    std::vector<std::string> texts;
    for (const auto& a : f.rec.posted) texts.push_back(a.line_en);
    EXPECT_EQ(texts, s.posted);
  }
  // The high-impact pop-ups: "NEWS RISK" with the triple chime; others "News".
  f.rec.clear();
  LevelFixture g;
  g.params = {};
  g.events = &events;
  g.at(std::nullopt, release);
  // First seen at the release: the one-minute stage is still inside its window.
  ASSERT_EQ(g.rec.posted.size(), 3u);
  EXPECT_EQ(g.rec.posted[0].line_en, "IN 1 MIN · CPI");
  EXPECT_EQ(g.rec.posted[0].rule_name, "News");
  EXPECT_EQ(g.rec.posted[1].rule_name, "NEWS RISK");
  EXPECT_EQ(g.rec.posted[2].line_ar, "صدر الآن · المنتجين");
  EXPECT_EQ(g.rec.chimes(), std::vector<int>{2});
  // Within the same second and the same answer the banner is the stored one.
  EXPECT_EQ(g.at(std::nullopt, release + 999, Lang::ar), high);
  events.generation++;
  EXPECT_EQ(g.at(std::nullopt, release + 999, Lang::ar),
            "مخاطر الأخبار · صدر الآن · تأثير عالٍ — مؤشر الأسعار · تحذير: لا تتداول الخبر. أوقف الدخول في صفقات جديدة 5 دقائق.");

  LevelFixture off;
  off.params = {{"popups", "off"}};
  off.events = &events;
  EXPECT_EQ(off.at(std::nullopt, statement_at + 60'000), vexil) << "the banner shows with pop-ups off";
  EXPECT_TRUE(off.rec.posted.empty());
  off.events = nullptr;
  EXPECT_EQ(off.at(std::nullopt, statement_at + 61'000), std::nullopt);
}

TEST(GexIvAlert, LatchesUntilTheSpikeClears) {
  IvReading iv{30.04, 28, false};
  LevelFixture f;
  f.params = {{"ivalert", "on"}};
  f.iv = &iv;
  f.at(std::nullopt);
  f.at(std::nullopt, kWall + 5'000);
  ASSERT_EQ(f.rec.posted.size(), 1u);
  EXPECT_EQ(f.rec.posted[0].line_en, "SPX IV spike: IV 30.0 ≥ spike line 28.0");
  EXPECT_EQ(f.rec.chimes(), std::vector<int>{1});
  iv = {20, std::nullopt, false};
  f.at(std::nullopt, kWall + 10'000);
  iv = {std::nullopt, std::nullopt, true};
  f.at(std::nullopt, kWall + 15'000);
  ASSERT_EQ(f.rec.posted.size(), 2u);
  EXPECT_EQ(f.rec.posted[1].line_en, "SPX IV spike: IV – ≥ spike line –");
}

TEST(WorkspaceAlertRing, NumbersCountsAndKeepsTheLatest500) {
  alerts::AlertFeed feed;
  int logged = 0;
  feed.state.log_event = [&](const alerts::AlertEvent&) { ++logged; };
  for (int i = 0; i < 502; ++i)
    alerts::push_workspace_alert(feed, {"gexws-flow", "Big flow", "SPX", i, "l", "l", "w", "w"});
  EXPECT_EQ(feed.state.events.size(), 500u);
  EXPECT_EQ(feed.state.events.front().first, 3u);
  EXPECT_EQ(feed.state.events.back().second.rule_name, "Big flow");
  EXPECT_EQ(feed.state.unread, 502u);
  EXPECT_EQ(logged, 502);
  feed.state.replay_label = "2026-12-16";
  alerts::push_workspace_alert(feed, {"gexws-iv", "IV spike", "SPX", 1, "", "", "", ""});
  EXPECT_EQ(feed.state.event_seq, 502u) << "a replay keeps no pane alert";
}

}  // namespace
}  // namespace kova::tools::realtime_gex
