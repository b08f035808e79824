#include "native/src/tools/realtime_gex/panels/events_overlay.h"

#include <gtest/gtest.h>

#include "core/json/json.h"

namespace kova::tools::realtime_gex {
namespace {

boost::json::value overlay_doc(std::string_view text) { return *json::parse_strict(text); }

TEST(GexEventsOverlay, HexColoursAndEllipsis) {
  EXPECT_EQ(parse_hex_colour(" #ff0000 "), ui::Color::rgb8(255, 0, 0));
  EXPECT_EQ(parse_hex_colour("#ff980012"), ui::Color::rgb8(255, 152, 0));
  for (const char* bad : {"#f00", "ff0000", "#gg0000", "#ff00000"}) EXPECT_FALSE(parse_hex_colour(bad)) << bad;
  EXPECT_EQ(ellipsize_chars(std::string(40, 'a'), 40), std::string(40, 'a'));
  EXPECT_EQ(ellipsize_chars(std::string(45, 'a'), 40), std::string(39, 'a') + "\u2026");
  EXPECT_EQ(ellipsize_chars("\u00e9\u00e9\u00e9", 2), "\u00e9\u2026");
}

TEST(GexEventsOverlay, ReadsEventsStatementsAndEarningsInTimeOrder) {
  const boost::json::value doc = overlay_doc(R"({
    "colors":{"impact":{"high":"#010203"},"risk":{}},
    "events":[
      {"ts":1700000100,"title":"CPI","impact":"high","currency":"USD","previous":"3.1","surprise":{"n":12,"beat_share":0.605,"miss_share":0.3},"event_vrp":1.234},
      {"ts":1700000000,"title":"PMI","impact":"High","color":"#ff980012","surprise":{"n":0,"beat_share":1}},
      {"ts":"bad","title":"x"},{"ts":1700000000,"title":"  "}],
    "statements":[
      {"ts":1700000000,"title":"Post","title_ar":"  ","headline_risk":0.66,"summary":"Tariffs","assets":{"SPX":{"dir":"down"},"DXY":{"dir":"up"},"GLD":{"dir":"flat"}}},
      {"ts":1700000200,"title":"Post 2","headline_risk":1.5,"assets":{"A":{"dir":"sideways"}}},
      {"ts":1700000300,"title":"Post 3","headline_risk":0.659}],
    "earnings":[{"ts":1700000400,"symbol":"nvda","when":"AMC","name":"Nvidia"},{"ts":1700000500,"symbol":"aapl","when":"later"}]})");
  const std::vector<GexLayerEvent> items = gex_events_overlay(doc, true);
  ASSERT_EQ(items.size(), 7u);
  // Equal times: the event before the statement.
  EXPECT_EQ(items[0].title, "PMI");
  EXPECT_EQ(items[0].impact, 1);
  EXPECT_EQ(items[0].color, ui::Color::rgb8(255, 152, 0));
  EXPECT_TRUE(items[0].lines.empty());
  EXPECT_EQ(items[1].title, "Post");  // an Arabic title of spaces falls back
  EXPECT_EQ(items[1].kind, LayerKind::Statement);
  EXPECT_EQ(items[1].impact, 3);
  EXPECT_EQ(items[1].color, ui::Color::rgb8(255, 152, 0));
  EXPECT_EQ(items[1].lines, (std::vector<std::string>{"Tariffs", "DXY \u25b2  SPX \u25bc",
                                                      "\u0645\u062e\u0627\u0637\u0631 \u0627\u0644\u062e\u0628\u0631 66%"}));
  EXPECT_EQ(items[1].assets, (std::vector<std::pair<std::string, int8_t>>{{"DXY", 1}, {"SPX", -1}}));
  EXPECT_EQ(items[2].title, "CPI");
  EXPECT_EQ(items[2].color, ui::Color::rgb8(1, 2, 3));
  ASSERT_EQ(items[2].lines.size(), 4u);
  EXPECT_EQ(items[2].lines[3], "Event VRP 1.23");
  EXPECT_EQ(items[3].risk, 1.0);
  EXPECT_TRUE(items[3].assets.empty());
  EXPECT_EQ(items[3].lines.size(), 1u);
  EXPECT_EQ(items[4].impact, 2);
  EXPECT_EQ(items[5].title, "NVDA earnings (AMC)");
  EXPECT_EQ(items[5].lines, (std::vector<std::string>{"Nvidia", "Reports after close"}));
  EXPECT_EQ(items[6].title, "AAPL earnings");
  EXPECT_TRUE(items[6].lines.empty());

  const std::vector<GexLayerEvent> en = gex_events_overlay(doc, false);
  EXPECT_EQ(en[2].lines, (std::vector<std::string>{"USD \u00b7 high", "Forecast \u2014 \u00b7 Previous 3.1",
                                                   "Past surprises: 61% beat \u00b7 30% miss (n=12)", "Event VRP 1.23"}));
  EXPECT_TRUE(gex_events_overlay(overlay_doc("[]"), false).empty());
}

TEST(GexNewsRiskGauge, GaugeRegimeReferenceAndNextEvent) {
  struct Case {
    const char* indicator;
    bool arabic;
    NewsRiskGauge::State state;
    std::string label;
    int64_t reading;
  } cases[] = {
      {R"({"label_en":"Vexil-o-Meter: Calm","reading":72.5,"color":"#ff0000"})", false, NewsRiskGauge::State::Reading, "Calm", 73},
      {R"({"label_en":"Vexil-o-Meter:","reading":1})", false, NewsRiskGauge::State::None, "", 0},
      {R"({"label_ar":"","label_en":"Tense","reading":-2.5})", true, NewsRiskGauge::State::Reading, "Tense", -3},
      {R"({"label_en":"Tense","reading":"72"})", false, NewsRiskGauge::State::Text, "Tense", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.indicator);
    const NewsRiskGauge g = read_news_risk_gauge(
        overlay_doc(std::string(R"({"vexil_indicator":)") + c.indicator + "}"), {}, 0, c.arabic);
    EXPECT_EQ(g.state, c.state);
    EXPECT_EQ(g.label, c.label);
    EXPECT_EQ(g.reading, c.reading);
  }
  EXPECT_EQ(read_news_risk_gauge(overlay_doc(R"({"vexil_indicator":{"label_en":"a","color":"#f00"}})"), {}, 0, false).color,
            ui::Color::rgb8(255, 183, 77));

  auto item = [](const char* title, int64_t t, LayerKind kind, uint8_t impact) {
    GexLayerEvent e;
    e.title = title;
    e.ts_ms = t;
    e.kind = kind;
    e.impact = impact;
    return e;
  };
  const std::vector<GexLayerEvent> items = {item("Now", 1000, LayerKind::Event, 3), item("Low", 2000, LayerKind::Event, 1),
                                            item("Said", 2500, LayerKind::Statement, 3),
                                            item("Earnings", 3000, LayerKind::Earnings, 2),
                                            item("Later", 4000, LayerKind::Earnings, 2)};
  const NewsRiskGauge g = read_news_risk_gauge(
      overlay_doc(R"({"climate":{"regime":"Risk-on"},"reference":{"price":5123.456}})"), items, 1000, false);
  EXPECT_EQ(g.state, NewsRiskGauge::State::None);
  EXPECT_EQ(g.climate, "Risk-on");
  EXPECT_EQ(g.reference, "5123.46");
  EXPECT_EQ(g.next_title, "Earnings");
  EXPECT_EQ(g.next_ms, 3000);
  for (const char* climate : {R"({"regime":{"name":1}})", R"({"regime":"{x}"})", R"({"regime":""})"})
    EXPECT_FALSE(read_news_risk_gauge(overlay_doc(std::string(R"({"climate":)") + climate + "}"), {}, 0, false).climate)
        << climate;
  EXPECT_EQ(read_news_risk_gauge(overlay_doc(R"({"climate":{"regime":{"label":"Calm"}},"reference":{"price":"1"}})"), {}, 0, false)
                .climate,
            "Calm");
  EXPECT_FALSE(read_news_risk_gauge(overlay_doc(R"({"reference":{"price":"1"}})"), {}, 0, false).reference);
}

}  // namespace
}  // namespace kova::tools::realtime_gex
