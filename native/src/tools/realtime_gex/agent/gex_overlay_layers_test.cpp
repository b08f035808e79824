#include "native/src/tools/realtime_gex/agent/gex_overlay_layers.h"

#include <cmath>

#include <boost/json/value.hpp>
#include <gtest/gtest.h>

#include "core/json/json.h"

namespace kova::tools::realtime_gex {
namespace {

TEST(GexOverlayLayers, EmptyPaneWritesEveryMember) {
  OverlayLayersInput in;
  in.lanes.lanes = {LaneKind::Gex, LaneKind::Oi};
  EXPECT_EQ(json::write(gex_overlay_layers_json(in)),
            R"({"big_flow":{"expiry":null,"top":[]},"events":{"marks_drawn":0,"next":null},)"
            R"("followed_trades_on_chart":[],"lanes":[],"net_drift":null,)"
            R"("rail":{"data":"accum","events":"essential","flow":"Net $","profiles":["gex","oi"],"zqf":true}})");
}

TEST(GexOverlayLayers, LanesFlowsDriftAndNumbers) {
  OverlayLayersInput in;
  in.lanes.lanes = {};
  in.lanes.zqf_lane = false;
  in.lanes.flow = FlowMetric::Premium;
  in.lanes.five_min = true;
  in.events_setting = "all";
  OverlayLaneCard card{"Net GEX", "0DTE", "+1.2M", std::nullopt, true, {}};
  card.rows = {{6000, 5, 1}, {6010, 1, 9}, {6020, NAN, 0}, {6030, 2, 2}, {6040, 3, 0}};
  in.cards = {card, OverlayLaneCard{"OI", "all", "12K", "thin", false, {}}};
  for (int i = 0; i < 6; ++i) in.big_flows.push_back({6000.0 + i, i % 2 == 0, 12'345.5 + i, 10, 3, "Ask"});
  in.big_flows[0].premium = -2.5;
  in.big_flow_expiry = "0DTE";
  in.net_drift = OverlayNetDrift{1'000'000.5, 250'000.49, "Regular session"};
  in.marks_drawn = 2;
  in.next_event = "CPI 08:30 ET";
  in.followed_labels = {"@desk BUY 6000C"};
  const std::string text = json::write(gex_overlay_layers_json(in));
  EXPECT_EQ(text,
            R"({"big_flow":{"expiry":"0DTE","top":[)"
            R"({"contracts":10.0,"premium":-3,"prints":3,"right":"C","side":"Ask","strike":6000.0},)"
            R"({"contracts":10.0,"premium":12347,"prints":3,"right":"P","side":"Ask","strike":6001.0},)"
            R"({"contracts":10.0,"premium":12348,"prints":3,"right":"C","side":"Ask","strike":6002.0},)"
            R"({"contracts":10.0,"premium":12349,"prints":3,"right":"P","side":"Ask","strike":6003.0},)"
            R"({"contracts":10.0,"premium":12350,"prints":3,"right":"C","side":"Ask","strike":6004.0}]},)"
            R"("events":{"marks_drawn":2,"next":"CPI 08:30 ET"},"followed_trades_on_chart":["@desk BUY 6000C"],)"
            R"("lanes":[{"lane":"Net GEX","largest":[{"calls":null,"net":null,"puts":0.0,"strike":6020.0},)"
            R"({"calls":1.0,"net":-8.0,"puts":9.0,"strike":6010.0},{"calls":5.0,"net":4.0,"puts":1.0,"strike":6000.0}],)"
            R"("net":"+1.2M","note":null,"subtitle":"0DTE"},)"
            R"({"lane":"OI","largest":[],"net":"12K","note":"thin","subtitle":"all"}],)"
            R"("net_drift":{"calls_net":1000001,"net_drift":750000,"puts_net":250000,"session":"Regular session"},)"
            R"("rail":{"data":"5min","events":"all","flow":"Premium","profiles":[],"zqf":false}})");
}

TEST(GexOverlayLayers, AddedOnlyToAnObjectBase) {
  OverlayLayersInput in;
  EXPECT_FALSE(with_overlay_layers(std::nullopt, in));
  const auto replaced = with_overlay_layers(boost::json::object{{"source", "live"}, {"overlay_layers", 1}}, in);
  ASSERT_TRUE(replaced && replaced->is_object());
  EXPECT_TRUE(replaced->as_object().at("overlay_layers").is_object());
  EXPECT_EQ(replaced->as_object().at("source"), "live");
  EXPECT_EQ(*with_overlay_layers(boost::json::value("text"), in), boost::json::value("text"));
}

}  // namespace
}  // namespace kova::tools::realtime_gex

#include <boost/json/parse.hpp>

#include "native/src/charts/level_road.h"
#include "native/src/tools/realtime_gex/agent/gex_agent_read.h"
#include "testing/fakes/chart_answers.h"

namespace kova::tools::realtime_gex {
namespace {

// SPX with `lmode` rth is on its own chain: the device's figures answer,
// with the overlay; auto mode with the levels answer held shows its note;
// a Show state whose note is not ready answers nothing.
TEST(GexAgentRead, ShowWaitingAndOwnChain) {
  ResponseCache cache;
  PaneParams params{{"lmode", "rth"}};
  const ViewCtx ctx{"realtime-gex", &cache, &params, "SPX", nullptr, Lang::en};
  OverlayLayersInput overlay;
  const LevelsSourceNote note = [](const ViewCtx&, std::string_view path) -> std::optional<boost::json::object> {
    return boost::json::object{{"source", "platform"}, {"path", path}};
  };
  const std::optional<boost::json::value> own = realtime_gex_agent_read(ctx, note, overlay, 1'773'930'600'000);
  ASSERT_TRUE(own && own->is_object());
  EXPECT_TRUE(own->as_object().contains("overlay_layers"));
  EXPECT_FALSE(own->as_object().contains("path")) << "not the platform note on the own chain";

  params = {{"lmode", "auto"}};
  const std::optional<boost::json::value> waiting = realtime_gex_agent_read(ctx, note, overlay, 1'773'930'600'000);
  ASSERT_TRUE(waiting && waiting->is_object());
  EXPECT_FALSE(waiting->as_object().contains("path")) << "waiting: the device's figures";
  EXPECT_TRUE(waiting->as_object().contains("overlay_layers"));

  const std::string levels = "/api/levels?symbol=SPX&mode=auto&dte=all";
  std::optional<ParsedAnswer> parsed =
      charts::parse_level_answer(levels, boost::json::parse(testing::chart_levels_answer("auto", 6005)));
  ASSERT_TRUE(parsed);
  cache[ReadKey{"realtime-gex", levels}].model = std::get<PaneModel>(*parsed);
  const std::optional<boost::json::value> show = realtime_gex_agent_read(ctx, note, overlay, 1'773'930'600'000);
  ASSERT_TRUE(show && show->is_object());
  EXPECT_EQ(show->as_object().at("path"), boost::json::value(levels));
  EXPECT_TRUE(show->as_object().contains("overlay_layers"));
  const LevelsSourceNote not_ready = [](const ViewCtx&, std::string_view) -> std::optional<boost::json::object> {
    return std::nullopt;
  };
  EXPECT_FALSE(realtime_gex_agent_read(ctx, not_ready, overlay, 1'773'930'600'000));
}

}  // namespace
}  // namespace kova::tools::realtime_gex
