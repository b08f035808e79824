// The "core:" reads the boot installs: a greeks read from a pane goes through
// the read planner to the greeks answerer over the process-wide chain store,
// and its revision stamp reads the chain status the answer touched.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/agentread/greeks_tick.h"
#include "core/chain/chain_status.h"
#include "core/chain/chain_store.h"
#include "core/greeks/contract_quotes.h"
#include "core/greeks/greeks_board.h"
#include "core/alerts/alert_feed.h"
#include "core/json/json.h"
#include "core/live/live_loop.h"
#include "core/live/event_sink.h"
#include "core/local/local_answer.h"
#include "native/src/app/app_clock.h"
#include "native/src/app/session_view.h"
#include "native/src/main/live_boot.h"
#include "native/src/planner/one_pane_read.h"
#include "native/src/planner/read_planner.h"
#include "native/src/planner/test_tool.h"
#include "native/src/push/core_path.h"
#include "native/src/tool/chart_sources.h"

namespace kova {
namespace {

const TestTool kGreeksTool{"greeks-board", "greeks", "Greeks", true};

// A live side with no settings and no frames, its events into `events`.
auto quiet_boot(Services& services, live::ChannelEventSink& events) {
  LiveBootOptions o;
  o.settings = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  o.events = &events;
  o.frames = [](LiveEvent) {};
  return boot_live(services, std::move(o));
}

// One chain-book quote row of a March call (bid 1.5, ask 1.7).
boost::json::array chain_quote_row(std::string_view root, int strike) {
  boost::json::object row{{"root", root},  {"expiry", "2026-03-20"}, {"strike", strike}, {"type", "C"},
                          {"bid", 1.5},    {"ask", 1.7},             {"t", 10},          {"as_of", 20}};
  return boost::json::array{std::move(row)};
}

TEST(CoreReadsBoot, AGreeksReadAnswersThroughThePlanner) {
  ManualClock clock;
  set_app_clock(&clock);
  live::ChannelEventSink events;
  Services services;
  auto rt = quiet_boot(services, events);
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
  EXPECT_TRUE(chain_status_numbers(services.greeks->store.status, "SPY"));

  set_app_clock(nullptr);
}

// Two live sides booted side by side, each into its own services.
class CoreReadsTwoBoots : public ::testing::Test {
 protected:
  live::ChannelEventSink events;
  Services first, second;
  const std::shared_ptr<LiveRuntime> first_rt = quiet_boot(first, events);
  const std::shared_ptr<LiveRuntime> second_rt = quiet_boot(second, events);
};

// Each boot builds its own greeks context: the live link posts into that
// context's mailbox and the boot's "core:greeks" kind reads its sources.
TEST_F(CoreReadsTwoBoots, EachBootHoldsItsOwnGreeksContext) {
  ASSERT_TRUE(first.greeks && second.greeks);
  EXPECT_NE(first.greeks, second.greeks);
  EXPECT_EQ(&first.greeks->store, &chain_store());

  const boost::json::array rows = chain_quote_row("QQQ", 500);
  first_rt->loop().quote_rows(rows);
  EXPECT_EQ(first.greeks->quotes.take("QQQ").size(), 1u);
  EXPECT_TRUE(second.greeks->quotes.take("QQQ").empty());
  EXPECT_EQ(first_rt->chain_book()->chain_rows_total.load(), 1u);

  // A replay seen by the first boot's sources prices its boards from the tape.
  first.greeks->sources.replay_active = [] { return true; };
  const auto tape_priced = [](const Services& s) {
    const local::LocalAnswer a = s.local_answers->answer("core:greeks?symbol=IWM");
    return a.get<GreeksBoard>() && a.get<GreeksBoard>()->tape_priced;
  };
  EXPECT_TRUE(tape_priced(first));
  EXPECT_FALSE(tape_priced(second));
}

// What panes asked chains and greeks for is each boot's own: a greeks read
// through one boot reaches its quote hub's chain asks and its greeks-tick
// worker, never the other's. The price sources are the shared chain store's,
// read through each boot's chart sources.
TEST_F(CoreReadsTwoBoots, EachBootHoldsItsOwnChainWants) {
  ASSERT_TRUE(first.chain_wants && second.chain_wants);
  EXPECT_EQ(first.greeks->wants, first.chain_wants);
  for (Services* s : {&first, &second}) install_chain_ask_hooks(s->hub, s->chain_wants);

  EXPECT_TRUE(first.local_answers->answer("core:greeks?symbol=DIA&lang=ar").get<GreeksBoard>());
  const auto asks = [](const Services& s) {
    std::vector<std::string> out;
    for (const QuoteAsk& a : s.hub.chain_asks()) out.push_back(a.ticker);
    return out;
  };
  EXPECT_EQ(asks(first), std::vector<std::string>{"DIA"});
  EXPECT_TRUE(asks(second).empty());
  using Wanted = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(agentread::greeks_tick_hooks(first.greeks).wanted(0), (Wanted{{"DIA", true}}));
  EXPECT_TRUE(agentread::greeks_tick_hooks(second.greeks).wanted(0).empty());

  chain_store().status.set_times("XYZQ", std::nullopt, 1'234);
  for (const Services* s : {&first, &second})
    EXPECT_EQ(s->reads.chart_sources->price_provenance("xyzq"), (PriceProvenance{PriceProvenanceKind::chain, 1'234}));
}

// The wanted contract quotes and the pane alerts' ring are each boot's own:
// a "tquotes" ask reaches that boot's quote hub, its chain book fills the
// quote the kind answers, and its panes' alerts land in its runtime's ring.
TEST_F(CoreReadsTwoBoots, EachBootHoldsItsOwnWantedQuotesAndAlertRing) {
  ASSERT_TRUE(first.hub.wanted_quotes && second.hub.wanted_quotes);

  const auto quote = [](const Services& s) {
    const local::LocalAnswer a = s.local_answers->answer("core:tquotes?symbol=SPY&c=C600:2026-03-20");
    const ContractQuotes* q = a.get<ContractQuotes>();
    return q && q->rows.size() == 1 ? std::optional<ContractQuoteRow>(q->rows[0]) : std::nullopt;
  };
  ASSERT_TRUE(quote(first));
  EXPECT_EQ(quote(first)->state, 2);
  EXPECT_EQ(wanted_contract_pairs(*first.hub.wanted_quotes).size(), 1u);
  EXPECT_TRUE(wanted_contract_pairs(*second.hub.wanted_quotes).empty());

  const boost::json::array rows = chain_quote_row("SPY", 600);
  first_rt->loop().quote_rows(rows);
  EXPECT_EQ(quote(first)->state, 1);
  EXPECT_EQ(quote(first)->bid, 1.5);
  EXPECT_EQ(first_rt->chain_book()->wanted_quote_updates.load(), 1u);

  ASSERT_TRUE(first.reads.chart_sources && first.reads.chart_sources->post_alert);
  first.reads.chart_sources->post_alert({"gexws-flow", "Big flow", "SPY", 1, "l", "l", "w", "w"});
  const auto ring_size = [](const std::shared_ptr<LiveRuntime>& rt) {
    std::lock_guard lock(rt->alerts().lock);
    return rt->alerts().state.events.size();
  };
  EXPECT_EQ(ring_size(first_rt), 1u);
  EXPECT_EQ(ring_size(second_rt), 0u);
}

}  // namespace
}  // namespace kova
