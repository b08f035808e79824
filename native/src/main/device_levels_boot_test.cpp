// The "local:levels/" reads the boot installs: a device-levels read from a
// pane goes through the read planner to the boot's device levels engine over
// the process-wide push store, and its revision stamp follows the pushed
// chains.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/levels/device_levels.h"
#include "core/live/event_sink.h"
#include "core/local/local_answer.h"
#include "core/time/market_calendar.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/main/live_boot.h"
#include "native/src/planner/one_pane_read.h"
#include "native/src/planner/read_planner.h"
#include "native/src/planner/test_tool.h"
#include "native/src/push/push_store.h"
#include "native/src/tool/tool_ref.h"

namespace kova {
namespace {

const TestTool kLevelsTool{"gamma-levels", "gamma", "Gamma Levels", true};

std::shared_ptr<const boost::json::value> boot_es_chain(int64_t day) {
  boost::json::object doc;
  doc["expiry"] = day_text(day);
  doc["multiplier"] = 50;
  boost::json::array rows;
  for (int i = -6; i <= 6; ++i)
    for (const char* right : {"C", "P"}) {
      const double k = 6000 + 25.0 * i;
      const double intrinsic = std::max(0.0, right[0] == 'C' ? 6000 - k : k - 6000);
      rows.push_back(boost::json::object{{"underlying", boost::json::object{{"symbol", "ESH7"}, {"last", 6000}}},
                                         {"strike", k}, {"right", right}, {"bid", intrinsic + 15},
                                         {"ask", intrinsic + 16}, {"oi", 900}});
    }
  doc["rows"] = std::move(rows);
  return std::make_shared<const boost::json::value>(std::move(doc));
}

TEST(DeviceLevelsBoot, ALevelsReadAnswersThroughThePlannerFromThePushStore) {
  ManualClock clock;
  const int64_t today = clock.wall_ms() / 86'400'000;
  set_app_clock(&clock);
  live::ChannelEventSink events;
  Services services;
  LiveBootOptions o;
  o.settings = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  o.events = &events;
  o.frames = [](LiveEvent) {};
  o.clock = &clock;
  auto rt = boot_live(services, std::move(o));
  ASSERT_TRUE(services.reads.answer_device_levels && services.reads.local_levels_revision);
  const std::string path = "local:levels/futures?symbol=ES&root=ES&dte=all";
  services.reads.reads_with_answers = [path](const ToolRef&, const ReadParams&, const ResponseCache&) {
    return std::vector<ReadRequest>{{path, 2}};
  };

  with_push_store([](PushStore& s) { s = PushStore{}; });
  push_store_hello();
  PushChainBook book;
  book.v = 7;
  book.checked_ms = clock.wall_ms();
  for (int64_t d : {today + 2, today + 5}) {
    book.expiries.push_back(day_text(d));
    book.by_expiry[day_text(d)] = ChainExpiryDoc{boot_es_chain(d), clock.wall_ms(), clock.wall_ms()};
  }
  push_store_put_chain_book("/chainbook?root=ES&max_dte=45", book);

  const std::optional<Message> m = one_pane_read(ToolRef{&kLevelsTool}, "ES", services.reads);
  ASSERT_TRUE(m);
  const auto& a = std::get<msg::PaneAnswer>(*m);
  EXPECT_EQ(a.path, path);
  ASSERT_TRUE(std::holds_alternative<PaneModel>(a.answer)) << std::get<Error>(a.answer).text;
  const LevelsAnswer* levels = std::get<PaneModel>(a.answer).get<LevelsAnswer>();
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->mode, "futures");
  EXPECT_EQ(levels->price_of, "ESH7");
  EXPECT_EQ(levels->groups.size(), 3u);
  // The read's stamp is the inputs' revision: a re-pushed book moves it.
  const uint64_t before = services.reads.local_levels_revision(path);
  EXPECT_NE(before, 0u);
  book.v = 8;
  push_store_put_chain_book("/chainbook?root=ES&max_dte=45", book);
  EXPECT_NE(services.reads.local_levels_revision(path), before);
  // The push plan's levels hooks are bound to the same device levels: the
  // book's two expiries, and the read's root.
  ASSERT_TRUE(services.hub.expiry_doc_count && services.hub.levels_path_root);
  EXPECT_EQ(services.hub.expiry_doc_count("ES", "all"), 2u);
  EXPECT_EQ(services.hub.levels_path_root(path), "ES");
  EXPECT_FALSE(services.hub.levels_path_root("/api/levels?symbol=ES"));

  // A consolidated platform answer a level pane reads (here the gateway's
  // pushed copy) is lent to the same device levels by the planner's parse.
  const std::string consolidated = "/api/levels?symbol=SPY&mode=consolidated&dte=weekly&wait=25";
  push_store_subscribe("id:levels", consolidated);
  push_store_apply_document(
      PushHeader{"id:levels", consolidated, 1, clock.wall_ms()},
      std::make_shared<const boost::json::value>(
          boost::json::parse(R"({"spot":600,"groups":[{"dte":"all","levels":{"zeroGamma":598.5}}]})")),
      100, clock.monotonic_ms());
  services.reads.reads_with_answers = [consolidated](const ToolRef&, const ReadParams&, const ResponseCache&) {
    return std::vector<ReadRequest>{{consolidated, 20}};
  };
  const std::optional<Message> read = one_pane_read(*tool_by_id("live-chart"), "SPY", services.reads);
  ASSERT_TRUE(read);
  ASSERT_TRUE(std::holds_alternative<PaneModel>(std::get<msg::PaneAnswer>(*read).answer));
  const auto zero = services.reads.device_levels->remembered_zero_gamma("spy", "weekly");
  ASSERT_TRUE(zero);
  ASSERT_EQ(zero->size(), 1u);
  EXPECT_EQ((*zero)[0].second, 598.5);
  EXPECT_FALSE(services.reads.device_levels->remembered_zero_gamma("SPY", "all"));

  with_push_store([](PushStore& s) { s = PushStore{}; });
  set_app_clock(nullptr);
}

}  // namespace
}  // namespace kova
