#include <cmath>
#include <string>
#include <variant>

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "native/src/charts/chart_draw.h"
#include "native/src/charts/chart_layers_recorded.h"
#include "native/src/charts/chart_view.h"
#include "native/src/charts/level_lines.h"
#include "native/src/charts/level_road.h"
#include "native/src/charts/live_chart_canvas.h"
#include "core/levels/device_levels.h"

namespace kova::charts {
namespace {

std::vector<ui::Rectangle> chart_fill_rects(const ui::Frame& f) {
  std::vector<ui::Rectangle> out;
  for (const auto& p : f.primitives())
    if (const auto* fill = std::get_if<ui::primitive::Fill>(&p)) out.push_back(fill->path.bounds());
  return out;
}

TEST(ChartDraw, SnappedLinesAndBands) {
  ui::Renderer r;
  ui::Frame v(r, {100, 100});
  snapped_line_path(v, 10.3f, 5, 10.305f, 40, kChartMuted);
  EXPECT_EQ(chart_fill_rects(v), (std::vector<ui::Rectangle>{{9.5f, 5, 1, 35}}));
  ui::Frame h(r, {100, 100});
  snapped_line_path(h, 4, 20.6f, 90, 20.6f, kChartMuted);
  EXPECT_EQ(chart_fill_rects(h), (std::vector<ui::Rectangle>{{4, 20.5f, 86, 1}}));
  ui::Frame nan_end(r, {100, 100});
  snapped_line_path(nan_end, 4, 20, NAN, 20.001f, kChartMuted);
  snapped_line_path(nan_end, 7, 5, 7, NAN, kChartMuted);
  ASSERT_EQ(nan_end.primitives().size(), 2u);
  ui::Frame d(r, {100, 100});
  snapped_line_path(d, 0, 0, 10, 10, kChartMuted);
  ASSERT_EQ(d.primitives().size(), 1u);
  const auto& s = std::get<ui::primitive::Stroke>(d.primitives()[0]);
  EXPECT_EQ(s.settings.width, 2.0f);

  ui::Frame one(r, {100, 100});
  const ui::Point p1[] = {{1, 1}};
  fill_polyline_band(one, p1, kChartMuted, 2);
  EXPECT_TRUE(one.primitives().empty());
  ui::Frame same(r, {100, 100});
  const ui::Point p2[] = {{5, 5}, {5, 5}};
  fill_polyline_band(same, p2, kChartMuted, 2);
  ASSERT_EQ(same.primitives().size(), 1u);
  for (const auto& c : std::get<ui::primitive::Fill>(same.primitives()[0]).path.commands)
    for (const ui::Point& q : c.points) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
  ui::Frame three(r, {100, 100});
  const ui::Point p3[] = {{0, 0}, {10, 0}, {10, 10}};
  fill_polyline_band(three, p3, kChartMuted, 2);
  ASSERT_EQ(three.primitives().size(), 1u) << "one path filled once";
  EXPECT_EQ(std::get<ui::primitive::Fill>(three.primitives()[0]).rule, ui::FillRule::NonZero);
  EXPECT_EQ(std::get<ui::primitive::Fill>(three.primitives()[0]).path.bounds(), (ui::Rectangle{0, -1, 11, 11}));
}

TEST(ChartDraw, TextGuardNotesAndLabels) {
  EXPECT_TRUE(canvas_text_plain_ok("12:30", 5, 5));
  EXPECT_TRUE(canvas_text_plain_ok("", 5, 5));
  EXPECT_FALSE(canvas_text_plain_ok("12:30", 2'000'000, 5));
  EXPECT_FALSE(canvas_text_plain_ok("12:30", NAN, 5));
  EXPECT_FALSE(canvas_text_plain_ok("سعر", 5, 5));
  EXPECT_FALSE(canvas_text_plain_ok("\xef\xbb\xbf", 5, 5)) << "U+FEFF";
  ui::Renderer r;
  ui::Frame f(r, {200, 100});
  fill_empty_chart_note(f, 200, 100, "لا بيانات");
  EXPECT_TRUE(f.texts().empty());
  fill_empty_chart_note(f, 200, 100, "No data");
  ASSERT_EQ(f.texts().size(), 1u);
  fill_chart_label(f, "09:31  O 1.00", 8, kChartMuted, ui::Horizontal::Left, ui::Font::with_name("JetBrains Mono"));
  ASSERT_EQ(f.texts().size(), 2u);
  EXPECT_EQ(f.texts()[1].position.y, 12.0f) << "centre line at 12 whatever the height";
}

TEST(ChartView, ParametersReadExactly) {
  const auto view = [](PaneParams p) { return chart_view_params(p); };
  EXPECT_EQ(view({{"zspan", "2"}}).zspan, 8.0f);
  EXPECT_EQ(view({{"zspan", "5000"}}).zspan, 3000.0f);
  EXPECT_FALSE(view({{"zspan", "abc"}}).zspan);
  EXPECT_FALSE(view({{"zspan", "inf"}}).zspan);
  EXPECT_FALSE(view({{"zto", "0"}}).zto);
  EXPECT_FALSE(view({{"zto", "-5"}}).zto);
  EXPECT_FALSE(view({{"zto", "99999999999999999999"}}).zto);
  EXPECT_EQ(view({{"zto", "+1700000000000"}}).zto, 1'700'000'000'000);
  EXPECT_FALSE(view({{"pscale", "5:5"}}).pscale);
  EXPECT_FALSE(view({{"pscale", "6:5"}}).pscale);
  EXPECT_FALSE(view({{"pscale", "4000.5"}}).pscale);
  EXPECT_EQ(view({{"pscale", "4000.5:4100"}}).pscale, (std::pair<double, double>{4000.5, 4100}));
  EXPECT_FALSE(view({{"pfit", "on"}}).pfit);
  EXPECT_TRUE(view({{"pfit", "levels"}}).pfit);
  EXPECT_EQ(chart_live_reset_buttons({}, false).size(), 2u);
}

TEST(LevelLines, TableMarkersAndBuckets) {
  LevelGroup empty;
  const std::vector<LevelLineSpec> seven = gamma_level_lines(empty);
  ASSERT_EQ(seven.size(), 7u);
  for (const LevelLineSpec& l : seven) EXPECT_FALSE(l.price);
  EXPECT_EQ(seven[1].label, "ZG");
  EXPECT_TRUE(seven[1].dashed);
  EXPECT_EQ(seven[2].color, ui::Color::rgb8(77, 208, 196));
  const std::vector<LevelLineSpec> put_only = next_wall_markers(std::nullopt, SecondaryMarker{0.9, 5000, MarkerKind::next});
  ASSERT_EQ(put_only.size(), 1u);
  EXPECT_EQ(put_only[0].label, "PW next");
  EXPECT_FLOAT_EQ(put_only[0].color.a, 0.55f);
  EXPECT_EQ(next_wall_markers(SecondaryMarker{std::nullopt, 6000, MarkerKind::across}, std::nullopt)[0].label,
            "call ↓");

  const ui::Color c = ui::Color::rgb8(1, 2, 3);
  std::vector<LevelLineSpec> lines = {{5234.004, "CW", c, false}, {5234.001, "VMAX", c, true},
                                      {103, "GF", c, false},      {103.01, "PW", c, false},
                                      {0.0, "ZG", c, false},      {-2.0, "VGF", c, false},
                                      {std::nullopt, "VMIN", c, false}};
  LevelBuckets b = level_chip_groups(lines, 100, 0.03);
  ASSERT_EQ(b.near.size(), 1u);
  EXPECT_EQ(b.near[0].price, 103);
  ASSERT_EQ(b.far.size(), 2u);
  EXPECT_EQ(b.far[0].labels, (std::vector<std::string>{"CW", "VMAX"}));
  EXPECT_FALSE(b.far[0].dashed) << "first line's dash";
  EXPECT_EQ(b.far[1].price, 103.01);
  b = level_chip_groups({{4.123456, "A", c, false}, {4.123459, "B", c, false}}, 0, 0.03);
  ASSERT_EQ(b.near.size(), 1u) << "P = 0: every line is near";
  EXPECT_EQ(b.near[0].price, 4.12346);
}

TEST(LevelLines, ReadsOfTheChainAndTheRthLevels) {
  EXPECT_EQ(consolidated_rth_levels_read("SPX", {{"ldte", "week"}})->path,
            "/api/levels?symbol=SPX&mode=consolidated&dte=all&sources=rth&wait=25");
  EXPECT_EQ(consolidated_rth_levels_read("SPY", {{"ldte", "0dte"}})->path,
            "/api/levels?symbol=SPY&mode=consolidated&dte=0dte&sources=rth&wait=25");
  EXPECT_FALSE(consolidated_rth_levels_read("ES", {}));
  EXPECT_EQ(rth_proxy_symbol("SPY", std::string_view("/api/levels?symbol=SPY&sources=rth")), "SPX");
  EXPECT_FALSE(rth_proxy_symbol("SPX", std::string_view("/api/levels?symbol=SPX&sources=rth")));
  EXPECT_FALSE(rth_proxy_symbol("SPY", std::string_view("/api/levels?symbol=SPY&mode=auto")));
  const std::vector<ReadRequest> dev = device_chain_reads("SPX");
  ASSERT_EQ(dev.size(), 2u);
  EXPECT_EQ(dev[0], (ReadRequest{"/api/accumulated-data?source=stable&fields=lite&underlyings=SPXW&strike_range=30&expiry_range=weekly", 60}));
  EXPECT_EQ(dev[1], (ReadRequest{"core:greeks?symbol=SPX", 5}));
}

// A greeks board of one expiry day `days` after the board's New York day.
GreeksBoard chart_board(int64_t days) {
  GreeksBoard b;
  BoardFigures f;
  f.clock_ms = 1'765'000'000'000;  // 2025-12-06 05:46 UTC
  f.spot = 100;
  const int64_t today = 20'428;    // 2025-12-06 in New York
  for (const double k : {90.0, 95.0, 100.0, 105.0, 110.0})
    for (const uint8_t right : {uint8_t(0), uint8_t(1)}) {
      GreeksRow r;
      r.expiry_day = today + days;
      r.strike = k;
      r.gamma = 0.02;
      r.open_interest = 1000 + k;
      r.volume = 10;
      r.right = right;
      f.rows.push_back(r);
    }
  b.figures = f;
  return b;
}

TEST(LevelLines, DeviceLevelSetNearestExpiryWindow) {
  const std::optional<DeviceLevelSet> five = device_level_set(chart_board(5), false);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->days_out, 5);
  EXPECT_TRUE(five->nearest_only);
  EXPECT_FALSE(device_level_set(chart_board(6), false));
  EXPECT_TRUE(device_level_set(chart_board(6), true));
  EXPECT_FALSE(device_level_set(GreeksBoard{}, true));
}

TEST(LevelRoad, SourcesRequestsAndStates) {
  const auto reqs = [](std::string_view sym, PaneParams p, const Answers& a = Answers{}) {
    return level_requests_for_pane(sym, p, false, a, 1'765'000'000'000, nullptr);
  };
  LevelRequests r = reqs("SPX", {{"lmode", "FUTURES"}});
  ASSERT_TRUE(std::holds_alternative<level_state::Show>(r.state));
  EXPECT_EQ(std::get<level_state::Show>(r.state).path, "/api/levels?symbol=ES&mode=futures&dte=all");
  EXPECT_TRUE(std::holds_alternative<level_state::OwnChain>(reqs("SPX", {{"lmode", "rth"}}).state));
  r = reqs("ES", {{"lmode", "rth"}});
  ASSERT_EQ(r.reads.size(), 1u);
  EXPECT_EQ(r.reads[0].path, "/api/levels?symbol=SPX&mode=consolidated&dte=all&sources=rth&wait=25");
  r = reqs("SPX", {{"lmode", "crypto"}, {"ldte", "Weekly"}});
  ASSERT_TRUE(std::holds_alternative<level_state::Waiting>(r.state)) << "crypto not offered: auto";
  EXPECT_NE(std::get<level_state::Waiting>(r.state).path.find("mode=auto&dte=all"), std::string::npos);
  EXPECT_EQ(r.reads.size(), 1u);
  EXPECT_EQ(r.reads[0].refresh_secs, 20u);

  // Auto decided on the held answer: client path for SPY is its own chain.
  ResponseCache cache;
  const std::string p = std::get<level_state::Waiting>(reqs("SPY", {}).state).path;
  cache[ReadKey{"live-chart", p}].model = std::get<PaneModel>(*parse_level_answer(p, boost::json::parse(R"({"use_client_path":true})")));
  const Answers held{"live-chart", &cache};
  r = reqs("SPY", {}, held);
  EXPECT_TRUE(std::holds_alternative<level_state::OwnChain>(r.state));
  EXPECT_EQ(r.reads.size(), 1u);
  // The extra reads keep that one path; nothing while waiting or in other modes.
  const PaneParams none, rth{{"lmode", "rth"}};
  EXPECT_EQ(level_extra_reads(ReadParams{"SPY", &none}, held), (std::vector<ReadRequest>{{p, 20}}));
  EXPECT_TRUE(level_extra_reads(ReadParams{"SPY", &none}, Answers{}).empty());
  EXPECT_TRUE(level_extra_reads(ReadParams{"SPX", &rth}, held).empty());
  // A failed answer counts as waiting.
  cache[ReadKey{"live-chart", p}].model.reset();
  cache[ReadKey{"live-chart", p}].error = read_error("No connection.");
  EXPECT_TRUE(std::holds_alternative<level_state::Waiting>(reqs("SPY", {}, held).state));

  EXPECT_EQ(query_param_value("/api/levels?symbol=SPX&mode=auto", "mode"), "auto");
  EXPECT_FALSE(query_param_value("xsymbol=SPX", "symbol"));
  EXPECT_EQ(query_param_value("symbol=SPX", "symbol"), "SPX");
  EXPECT_EQ(expiry_set_text("Weekly"), "all");
  EXPECT_EQ(level_source_label("ES", LevelSource::RthChain, false), "SPX options");
  EXPECT_EQ(level_source_label("SPY", LevelSource::Futures, false), "ES options (futures)");
}

TEST(LevelRoad, AnswerReaderClaimsItsPaths) {
  const boost::json::value bars = boost::json::parse(R"({"bars":[{"t":1700000000,"c":450}]})");
  const auto scale = parse_level_answer("/api/historical/equity-bars?symbol=SPY&interval=1d&from=2026-01-01&ref=scale", bars);
  ASSERT_TRUE(scale);
  EXPECT_EQ(std::get<PaneModel>(*scale).get<ScaleBars>()->size(), 1u);
  EXPECT_FALSE(parse_level_answer("/api/historical/equity-bars?symbol=SPY&interval=5m&from=2026-01-01", bars));
  EXPECT_FALSE(parse_level_answer("/api/level", bars));
  const auto refused = parse_level_answer("/api/levels?symbol=SPX",
                                          boost::json::parse("{\"ok\":false,\"error\":\"bad\\u202e\\u0007 thing\"}"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(std::get<Error>(*refused).text, "The platform says: bad thing");
  const auto ok = parse_level_answer("/api/levels?symbol=SPX",
                                     boost::json::parse(R"({"spot":6000,"groups":[{"dte":"0dte","levels":{"gammaFlip":5990}},
                                       {"dte":"all","levels":{"callWall":6100}}],"source":{"root":"SPX"},"price_of":"SPX"})"));
  ASSERT_TRUE(ok);
  ResponseCache cache;
  cache[ReadKey{"live-chart", "/api/levels?symbol=SPX"}].model = std::get<PaneModel>(*ok);
  const auto set = pick_level_group(Answers{"live-chart", &cache}, "SPX", "/api/levels?symbol=SPX", false, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<PaneLevelSet>(set)) << std::get<std::string>(set);
  EXPECT_EQ(std::get<PaneLevelSet>(set).levels.call_wall, 6100) << "the all group";
  EXPECT_EQ(std::get<std::string>(pick_level_group(Answers{"live-chart", &cache}, "SPX", "/api/levels?x", false, std::nullopt)),
            "Reading the levels…");

}

// A consolidated platform answer lends its zero gammas to the device levels
// engine handed in, under its symbol and expiry set; other modes, paths,
// failed answers and a missing engine lend nothing.
TEST(LevelRoad, ConsolidatedAnswersLendTheirZeroGammas) {
  const boost::json::value zg = boost::json::parse(R"({"spot":6000,"groups":[{"dte":"0dte","levels":{"zeroGamma":5990}},
      {"dte":"all","levels":{"zeroGamma":"5980.5"}}]})");
  const auto parsed = [&](std::string_view path) { return *parse_level_answer(path, zg); };
  using Zero = std::vector<std::pair<std::string, std::optional<double>>>;
  const Zero lent = {{"0dte", 5990}, {"all", 5980.5}};
  struct Case {
    std::string_view path;
    ParsedAnswer answer;
    std::string_view symbol, set;
    std::optional<Zero> remembered;
  };
  const Case cases[] = {
      {"/api/levels?symbol=ESCHART&mode=consolidated&dte=weekly", parsed("/api/levels?symbol=ESCHART"), "eschart",
       "weekly", lent},
      {"/api/levels?symbol=ESCHART&mode=consolidated&dte=Weekly", parsed("/api/levels?symbol=ESCHART"), "ESCHART",
       "all", lent},
      {"/api/levels?symbol=ESCHART&mode=consolidated", parsed("/api/levels?symbol=ESCHART"), "ESCHART", "all", lent},
      {"/api/levels?symbol=NQCHART&mode=auto&dte=all", parsed("/api/levels?symbol=NQCHART"), "NQCHART", "all",
       std::nullopt},
      {"/api/levels?mode=consolidated&dte=all", parsed("/api/levels?x"), "", "all", std::nullopt},
      {"/api/levels?symbol=RTYCHART&mode=consolidated&dte=all", ParsedAnswer{read_error("No connection.")},
       "RTYCHART", "all", std::nullopt},
      {"/api/historical/equity-bars?symbol=SPY&mode=consolidated", ParsedAnswer{PaneModel::make(ScaleBars{})}, "SPY",
       "all", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DeviceLevels levels{DeviceLevelsSources{}};
    remember_level_answer(&levels, c.path, c.answer);
    EXPECT_EQ(levels.remembered_zero_gamma(c.symbol, c.set), c.remembered);
    remember_level_answer(nullptr, c.path, c.answer);
  }
  // The read steps' parse hands back the parse's answer after lending it.
  DeviceLevels levels{DeviceLevelsSources{}};
  const std::string_view path = "/api/levels?symbol=ESCHART&mode=consolidated&dte=all";
  const ParsedAnswer got = parse_and_lend(&levels, path, [&] { return parsed(path); });
  ASSERT_TRUE(std::holds_alternative<PaneModel>(got));
  EXPECT_TRUE(std::get<PaneModel>(got).get<LevelsAnswer>());
  EXPECT_EQ(levels.remembered_zero_gamma("ESCHART", "all"), lent);
}

LiveChartProgram chart_program(size_t n, double base = 100) {
  LiveChartProgram p;
  for (size_t i = 0; i < n; ++i)
    p.candles.push_back({int64_t(i) * 60'000, base, base + 0.1, base - 0.1, base + 0.05});
  return p;
}

TEST(LiveChartScale, PullsNearLevelsOnlyOnTallCanvases) {
  LiveChartProgram p = chart_program(20);
  p.levels.push_back({"GF", 100.05 * 1.004, ui::Color::rgb8(255, 183, 77), false});  // within 0.5 % of the close
  p.view.zspan = 8;
  const chartnav::ChartNavDrag idle;
  const auto small = live_chart_price_scale(p, 800, 419, idle);
  const auto tall = live_chart_price_scale(p, 800, 420, idle);
  ASSERT_TRUE(small && tall);
  EXPECT_LT(small->hi, p.levels[0].price);
  EXPECT_GT(tall->hi, p.levels[0].price);
  // Following live: two empty slots right of the last bar; parked: none.
  const float follow_px = live_chart_price_scale(p, 800, 500, idle)->bar_px;
  p.view.zto = 19 * 60'000;
  const float parked_px = live_chart_price_scale(p, 800, 500, idle)->bar_px;
  EXPECT_FLOAT_EQ(follow_px, (736 - 12) / 10.0f);
  EXPECT_FLOAT_EQ(parked_px, (736 - 12) / 8.0f);
  // A price drag of 200 px downward widens by e, within [0.05, 20].
  p.view.zto.reset();
  chartnav::ChartNavDrag drag;
  drag.mode = chartnav::DragMode::PriceAxis;
  drag.drag_current = {0, 200};
  const auto base = live_chart_price_scale(p, 800, 500, idle), wide = live_chart_price_scale(p, 800, 500, drag);
  EXPECT_NEAR((wide->hi - wide->lo) / (base->hi - base->lo), std::exp(1.0), 1e-9);
  EXPECT_TRUE(wide->pin_price);
  drag.drag_current = {0, 5000};
  const auto far = live_chart_price_scale(p, 800, 500, drag);
  EXPECT_NEAR((far->hi - far->lo) / (base->hi - base->lo), 20, 1e-9);
}

std::vector<std::string> chart_texts(const ui::Frame& f) {
  std::vector<std::string> out;
  for (const ui::GeometryText& t : f.texts()) out.push_back(t.run.content);
  return out;
}

TEST(LiveChartCanvas, EmptyGridTagsAndCandles) {
  ui::Renderer r;
  const chartnav::ChartNavDrag idle;
  ui::Frame empty(r, {400, 300});
  LiveChartProgram none;
  none.last_price = 5;
  live_chart_canvas_draw(empty, none, idle, std::nullopt);
  EXPECT_EQ(chart_texts(empty), (std::vector<std::string>{"…"}));

  LiveChartProgram p = chart_program(10);
  for (ChartCandle& c : p.candles) {
    c.high = 101;
    c.low = 99;
    c.close = 100.5;
  }
  p.candles[3].close = p.candles[3].open;  // a flat candle: grey, 1 px body
  p.last_price = 100.5;
  p.levels = {{"CW", 200, ui::Color::rgb8(77, 208, 196), false},
              {"CW next", 201, ui::Color::rgb8(77, 208, 196), true},
              {"PW", 50, ui::Color::rgb8(255, 138, 133), false},
              {"GF", 202, ui::Color::rgb8(255, 183, 77), false}};
  ui::Frame f(r, {250, 300});
  live_chart_canvas_draw(f, p, idle, std::nullopt);
  const std::vector<std::string> texts = chart_texts(f);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "▲ CW 200.00"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "▼ PW 50.00"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "▲ CW next 201.00"), texts.end()) << "does not fit the row";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "▲ GF 202.00"), texts.end()) << "a shorter one still fits";
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "100.50"), texts.end() - 1) << "the last price tag, no grid label at it";
  EXPECT_NE(std::find(texts.begin(), texts.end(), "19:00"), texts.end()) << "minute labels without seconds";
  bool grey_flat = false;
  for (const auto& prim : f.primitives())
    if (const auto* fill = std::get_if<ui::primitive::Fill>(&prim))
      if (std::get<ui::Color>(fill->style) == ui::Color::rgb8(120, 123, 134) && fill->path.bounds().height == 1)
        grey_flat = true;
  EXPECT_TRUE(grey_flat);
}

// A price tick inside the scale records only the price layers again, and the
// kept layers with the new ones draw what one fresh frame of the ticked chart
// draws; a tick that moves the scale draws everything.
TEST(LiveChartCanvas, PriceTickKeepsTheLayersAroundThePrice) {
  ui::Renderer r;
  const chartnav::ChartNavDrag idle;
  LiveChartProgram p = chart_program(30);
  for (size_t i = 0; i < p.candles.size(); ++i) {
    ChartCandle& c = p.candles[i];
    c.open = 100 + 0.1 * double(i % 7);
    c.close = c.open + (i % 2 ? 0.3 : -0.3);
    c.high = 101.5;
    c.low = 98.5;
  }
  p.flow_bars = {{p.candles[28].t_ms, 5, 2}, {p.candles[29].t_ms, 3, 4}};
  p.marks = {{p.candles[29].t_ms, 9, 0}, {p.candles[10].t_ms, 4, 1}};
  p.levels = {{"GF", 100.2, ui::Color::rgb8(255, 183, 77), true}, {"CW", 130, ui::Color::rgb8(77, 208, 196), false}};
  p.last_price = 100.1;
  const ui::Rectangle b{5, 7, 640, 360};
  const ui::Point at{320, 150};
  live_chart_canvas_cached(r, p, idle, b, at);
  uint64_t fresh = live_chart_fresh_draws(), ticks = live_chart_price_draws();
  const struct {
    const char* name;
    double last, close;
    bool redraws_all;
  } cases[] = {
      {"the price inside the newest bar", 100.4, 100.4, false},
      {"a grid label makes way for the tag", 100.0, 100.0, false},
      {"the newest close only", 100.0, 99.1, false},
      {"the price beyond the bars moves the scale", 104, 101.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p.last_price = c.last;
    p.candles.back().close = c.close;
    const std::vector<ui::Geometry> layers = live_chart_canvas_cached(r, p, idle, b, at);
    (c.redraws_all ? fresh : ticks) += 1;
    EXPECT_EQ(live_chart_fresh_draws(), fresh);
    EXPECT_EQ(live_chart_price_draws(), ticks);
    ui::Frame whole(r, b.size());
    live_chart_canvas_draw(whole, p, idle, at);
    const RecordedLayers expected = recorded_layers({std::move(whole).into_geometry()});
    const RecordedLayers got = recorded_layers(layers);
    EXPECT_EQ(got.texts, expected.texts);
    EXPECT_TRUE(got.primitives == expected.primitives);
  }
  live_chart_canvas_cached(r, p, idle, b, at);  // nothing moved
  live_chart_canvas_cached(r, p, idle, b, ui::Point{320.5f, 150.9f});  // the same pixel
  EXPECT_EQ(live_chart_fresh_draws(), fresh);
  EXPECT_EQ(live_chart_price_draws(), ticks);
  live_chart_canvas_cached(r, p, idle, b, ui::Point{321, 150});
  EXPECT_EQ(live_chart_fresh_draws(), fresh + 1);
}

}  // namespace
}  // namespace kova::charts

namespace kova::charts {
namespace {

// Device levels of a source symbol: their input reads and local path join
// the pane's level reads; the device path is shown once its answer is held.
TEST(LevelRoad, DeviceLevelsOfASourceSymbol) {
  const int64_t now = 1'765'000'000'000;  // 2025-12-06
  const std::string plat_es = "/api/levels?symbol=ES&mode=futures&dte=all";
  bool on = false;
  DeviceLevelsSources src;
  src.now_ms = [now] { return now; };
  src.switch_on = [&on] { return on; };
  // ES is selected by the hold pass.
  src.store = std::make_shared<DeviceLevelsStore>();
  src.store->with([](DeviceLevelsState& s) { s.selected_roots = {"ES"}; });
  src.live_sub_keys = [](std::string_view) { return std::optional<std::vector<std::string>>({"2025-12-08"}); };
  src.doc_exists = [](std::string_view) { return true; };
  DeviceLevels levels{src};
  ResponseCache cache;
  const Answers held{"live-chart", &cache};
  const auto paths = [&](std::string_view sym, PaneParams p, DeviceLevels* device) {
    const LevelRequests r = level_requests_for_pane(sym, p, false, held, now, device);
    std::vector<std::string> out;
    for (const ReadRequest& q : r.reads) out.push_back(q.path + " " + std::to_string(q.refresh_secs));
    out.push_back("shows " + std::string(level_state_path(r.state).value_or("-")));
    return out;
  };
  EXPECT_EQ(level_source_symbol("SPX", LevelSource::Futures), (LevelSourceSymbol{"ES", false}));
  EXPECT_EQ(level_source_symbol("SPX", LevelSource::RthChain), std::nullopt);
  EXPECT_EQ(level_source_symbol("SPX", LevelSource::Auto), std::nullopt);

  // Switched off: the platform's levels alone.
  EXPECT_EQ(paths("SPX", {{"lmode", "futures"}}, &levels),
            (std::vector<std::string>{plat_es + " 20", "shows " + plat_es}));
  on = true;
  const std::string local = "local:levels/futures?symbol=SPX&root=ES&dte=all";
  const std::vector<std::string> waiting = {"push:/chainbook?root=ES&max_dte=45 3", local + " 2", plat_es + " 20",
                                            "shows " + plat_es};
  EXPECT_EQ(paths("SPX", {{"lmode", "futures"}}, &levels), waiting) << "not ready: the platform's path stands in";
  LevelsAnswer dev;
  dev.mode = "futures";
  cache[ReadKey{"live-chart", local}].model = PaneModel::make(dev);
  EXPECT_EQ(paths("SPX", {{"lmode", "futures"}}, &levels),
            (std::vector<std::string>{"push:/chainbook?root=ES&max_dte=45 3", local + " 2", "shows " + local}));
  EXPECT_EQ(paths("SPX", {{"lmode", "futures"}}, nullptr),
            (std::vector<std::string>{plat_es + " 20", "shows " + plat_es}))
      << "no engine: the platform's levels alone";

  // Auto answered "futures" from a root: that root's device levels.
  const std::string plat_auto = "/api/levels?symbol=SPX&mode=auto&dte=all";
  const auto auto_answer = [&](std::string_view root) {
    LevelsAnswer a;
    a.mode = "futures";
    a.source_symbol = std::string(root);
    cache[ReadKey{"live-chart", plat_auto}].model = PaneModel::make(a);
  };
  auto_answer("ES");
  EXPECT_EQ(paths("SPX", {}, &levels), (std::vector<std::string>{"push:/chainbook?root=ES&max_dte=45 3", local + " 2",
                                                         plat_auto + " 20", "shows " + local}));
  EXPECT_EQ(paths("SPX", {}, nullptr), (std::vector<std::string>{plat_auto + " 20", "shows " + plat_auto}));
  auto_answer("../x");
  EXPECT_EQ(paths("SPX", {}, &levels), (std::vector<std::string>{plat_auto + " 20", "shows " + plat_auto}))
      << "an unknown root from the platform is not asked for";
}

}  // namespace
}  // namespace kova::charts
