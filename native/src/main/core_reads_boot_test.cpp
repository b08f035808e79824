// The "core:" reads the boot installs: a greeks read from a pane goes through
// the read planner to the greeks answerer over the process-wide chain store,
// and its revision stamp reads the chain status the answer touched.
#include <gtest/gtest.h>

#include "core/chain/chain_status.h"
#include "core/greeks/greeks_board.h"
#include "core/live/event_sink.h"
#include "core/local/local_answer.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/main/live_boot.h"
#include "native/src/planner/one_pane_read.h"
#include "native/src/planner/read_planner.h"
#include "native/src/planner/test_tool.h"
#include "native/src/push/core_path.h"

namespace kova {
namespace {

const TestTool kGreeksTool{"greeks-board", "greeks", "Greeks", true};

TEST(CoreReadsBoot, AGreeksReadAnswersThroughThePlanner) {
  ManualClock clock;
  set_app_clock(&clock);
  live::ChannelEventSink events;
  Services services;
  LiveBootOptions o;
  o.settings = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  o.events = &events;
  o.frames = [](LiveEvent) {};
  auto rt = boot_live(services, std::move(o));
  ASSERT_TRUE(services.reads.local_request_refresh_ms && services.reads.parse_data_envelope);
  services.reads.reads_with_answers = [](const ToolRef&, const ReadParams&, const ResponseCache&) {
    return std::vector<ReadRequest>{{"core:greeks?symbol=SPY", 1}};
  };

  const std::optional<Message> m = one_pane_read(ToolRef{&kGreeksTool}, "SPY", services.reads);
  ASSERT_TRUE(m);
  const auto& a = std::get<msg::PaneAnswer>(*m);
  EXPECT_EQ(a.path, "core:greeks?symbol=SPY");
  ASSERT_TRUE(std::holds_alternative<PaneModel>(a.answer)) << std::get<Error>(a.answer).text;
  const PaneModel& model = std::get<PaneModel>(a.answer);
  ASSERT_TRUE(model.holds<GreeksBoard>());
  EXPECT_EQ(model.get<GreeksBoard>()->message, "the option chain has not arrived yet");
  // The answer asked for the chain; the read's stamp now follows its status.
  EXPECT_TRUE(chain_status_numbers(chain_status_table(), "SPY"));

  greeks_board_context().sources = {};
  set_app_clock(nullptr);
}

}  // namespace
}  // namespace kova
