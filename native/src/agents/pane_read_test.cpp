#include "native/src/agents/pane_read.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include <boost/json.hpp>
#include <fmt/format.h>

#include "core/agentread/reduce.h"
#include "core/json/json.h"
#include "core/levels/device_levels.h"
#include "core/market/data_envelope.h"
#include "core/market/pane_freshness.h"
#include "native/src/agents/agent_answers.h"
#include "native/src/agents/agents_state.h"
#include "native/src/agents/scripted_tool.h"
#include "native/src/charts/level_road.h"
#include "native/src/tool/tool_ref.h"
#include "platform/clock.h"
#include "testing/fakes/news_answers.h"
#include "testing/wait_until.h"

namespace kova {
namespace {

// Time moves only when a waiter sleeps (a quarter of the asked time) or when
// the test says so; each sleep also yields two real milliseconds so that
// reader threads get to run.
class PaneReadClock final : public Clock {
 public:
  int64_t wall_us() const override { return inner.wall_us(); }
  int64_t monotonic_ns() const override { return inner.monotonic_ns(); }
  void sleep_ms(int64_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    inner.advance_ms(std::max<int64_t>(1, ms / 4));
  }
  ManualClock inner{1'783'020'600'000'000};  // a Thursday, 15:30 New York
};

// A platform the test scripts: answers by path, a gate that holds reads,
// and a count of fetches.
struct ScriptedPlatform {
  std::mutex mu;
  std::condition_variable cv;
  bool held = false;
  std::atomic<int> fetches{0};
  std::map<std::string, boost::json::value> bodies;
  std::map<std::string, std::string> errors;

  client::JsonResult get(std::string_view path) {
    ++fetches;
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return !held; });
    if (auto e = errors.find(std::string(path)); e != errors.end()) return fail(e->second, ErrorKind::refused);
    auto it = bodies.find(std::string(path));
    if (it == bodies.end()) return fail("The server answered 404.", ErrorKind::refused);
    return std::make_shared<const boost::json::value>(it->second);
  }
  void release() {
    {
      std::lock_guard lock(mu);
      held = false;
    }
    cv.notify_all();
  }
};

struct PaneReadFixture : ::testing::Test {
  PaneReadClock clock;
  ScriptedPlatform platform;
  std::map<std::string, std::shared_ptr<ScriptedTool>> tools;
  uint64_t revision = 1;
  bool paper = false;
  AgentReadEnv env;

  PaneReadFixture() {
    // The reduced answers are the core's: emptied for each test.
    clear_agent_caches(*env.answers);
    env.clock = &clock;
    env.revision = [this] { return revision; };
    env.access_token = [] { return std::optional<std::string>("member.tok.en"); };
    env.fetch = [this](const std::optional<std::string>&, std::string_view path) { return platform.get(path); };
    env.paper_read = [this] { return paper; };
    env.find_tool = [this](std::string_view id) -> std::optional<ToolRef> {
      if (id == "gamma") id = "gamma-levels";
      auto it = tools.find(std::string(id));
      if (it == tools.end()) return std::nullopt;
      return ToolRef{it->second.get()};
    };
  }
  ~PaneReadFixture() override {
    // Every reader thread stores its outcome before the clock goes.
    platform.release();
    EXPECT_TRUE(testing::wait_until([this] { return env.headless->running() == 0; }, std::chrono::seconds(10)));
  }

  ScriptedTool& tool(const std::string& id, std::vector<ReadRequest> reads, bool takes_symbol = true) {
    auto t = std::make_shared<ScriptedTool>(id, takes_symbol);
    t->scripted_reads = [reads](const ReadParams&, const Answers&) { return reads; };
    tools[id] = t;
    return *t;
  }
  PaneReadOutcome read(const std::string& id, const std::string& symbol = "") {
    return read_tool_for_agent(env, PaneReadRequest{id, symbol, {}});
  }
};

PaneReadResult ok_result(PaneReadOutcome o) {
  EXPECT_TRUE(std::holds_alternative<PaneReadResult>(o));
  if (!std::holds_alternative<PaneReadResult>(o)) return {};
  return std::move(std::get<PaneReadResult>(o));
}

TEST_F(PaneReadFixture, RefusalsAndUnknownTools) {
  tool("trade-ticket", {});
  tool("alerts", {});
  const auto unknown = read("nope");
  ASSERT_TRUE(std::holds_alternative<PaneReadError>(unknown));
  EXPECT_EQ(std::get<PaneReadError>(unknown).kind, PaneReadError::Kind::unknown_tool);
  auto refused = read("trade-ticket");
  ASSERT_TRUE(std::holds_alternative<PaneReadError>(refused));
  EXPECT_EQ(std::get<PaneReadError>(refused).kind, PaneReadError::Kind::refused);
  EXPECT_NE(std::get<PaneReadError>(refused).text.find("Link my paper account"), std::string::npos);
  paper = true;
  EXPECT_TRUE(std::holds_alternative<PaneReadResult>(read("trade-ticket")));
  EXPECT_EQ(std::get<PaneReadError>(read("alerts")).text, "Use list_rules and list_alerts for the alert engine.");
  // No agent link at all: the permission is off.
  AgentsStore agents;
  EXPECT_FALSE(paper_read_allowed(agents));
  agents.with([](AgentsState& s) {
    s.config.links = {boost::json::object{{"name", "A"}, {"perms", boost::json::object{{"paper_read", true}}}}};
  });
  EXPECT_TRUE(paper_read_allowed(agents));
  EXPECT_TRUE(agent_read_redirect_note(AgentReadEnv{}, "trade-ticket"));
  EXPECT_FALSE(agent_read_redirect_note(AgentReadEnv{}, "trade"));  // under six characters
  EXPECT_FALSE(agent_read_redirect_note(AgentReadEnv{}, "gamma-levels"));
}

TEST_F(PaneReadFixture, SymbolsAndOldIds) {
  std::string seen;
  auto& t = tool("gamma-levels", {});
  t.scripted_reads = [&](const ReadParams& p, const Answers& a) {
    if (a.cache) seen = std::string(p.symbol);  // the pane's reads, not the source-kind probe
    return std::vector<ReadRequest>{};
  };
  const auto& r = ok_result(read("gamma"));
  EXPECT_EQ(seen, "SPX");
  EXPECT_EQ(r.source_kind, "platform");
  EXPECT_EQ(json::write(r.body),
            R"x({"note":"The pane's answers, reduced (lists cut, text capped); parts stand in the pane's own order.","parts":[]})x");
  auto& plain = tool("plain", {}, false);
  plain.scripted_reads = t.scripted_reads;
  read("plain", "QQQ");
  EXPECT_EQ(seen, "");
}

TEST_F(PaneReadFixture, PartsDocumentOfPlatformAndPrintsReads) {
  tool("flow", {{"/api/flow/summary?symbol=SPX", 10}, {"/api/options-flow/flow?symbol=SPX", 10}});
  platform.bodies["/api/flow/summary?symbol=SPX"] =
      boost::json::parse(R"({"total":5,"token":"x","items":[1,2,3]})");
  const auto& r = ok_result(read("flow"));
  ASSERT_EQ(r.parts.size(), 2u);
  EXPECT_EQ(r.parts[0].state, "ok");
  EXPECT_EQ(r.parts[0].note, "read for the agent as the pane reads it");
  EXPECT_EQ(r.parts[0].refresh_secs, 10u);
  EXPECT_EQ(r.parts[1].state, "empty");
  EXPECT_EQ(platform.fetches.load(), 1);  // prints are never fetched
  EXPECT_EQ(json::write(r.body.at("parts")),
            R"x([{"part":1,"problem":null,"source":"platform","values":{"items":[1,2,3],"total":5}},)x"
            R"x({"part":2,"problem":"rows of prints are not given to an agent","source":"platform",)x"
            R"x("values":"(rows of prints: left out)"}])x");
  ASSERT_GE(r.notes.size(), 2u);
  EXPECT_EQ(r.notes[r.notes.size() - 1],
            "Platform figures are read as the pane reads them, every refresh_secs; the device's own figures are "
            "worked out from the live stream.");
  EXPECT_EQ(r.notes[0].rfind("chip: ", 0), 0u);
  EXPECT_FALSE(r.own_read);
  // Read again within the refresh: no new fetch.
  ok_result(read("flow"));
  EXPECT_EQ(platform.fetches.load(), 1);
}

// The chip check (diagnostics on): the chip the pane last drew under the
// same label joins the notes right after the agent's own chip.
TEST_F(PaneReadFixture, ChipCheckAddsThePanesDrawnChip) {
  tool("flow", {});
  std::vector<std::string> asked;
  env.drawn_chip = [&](std::string_view label) -> std::optional<std::pair<std::string, int64_t>> {
    asked.emplace_back(label);
    if (label != chip_label_upper("flow", "SPX", std::nullopt)) return std::nullopt;
    return std::pair<std::string, int64_t>{"LIVE · 1.2 s", clock.wall_ms() - 1'500};
  };
  const size_t plain = ok_result(read("flow")).notes.size();  // diagnostics off: not looked up
  EXPECT_TRUE(asked.empty());
  env.diagnostics = true;
  const PaneReadResult r = ok_result(read("flow"));
  ASSERT_EQ(r.notes.size(), plain + 1);
  EXPECT_EQ(r.notes[0].rfind("chip: ", 0), 0u);
  EXPECT_EQ(r.notes.back(), "pane chip: LIVE · 1.2 s (drawn 1500 ms ago)");
  // Another "lmode" is another chip label: nothing drawn under it.
  const PaneReadResult other = ok_result(read_tool_for_agent(env, PaneReadRequest{"flow", "SPX", {{"lmode", "0dte"}}}));
  EXPECT_EQ(other.notes.size(), plain);
  EXPECT_EQ(asked.back(), chip_label_upper("flow", "SPX", "0dte"));
}

TEST_F(PaneReadFixture, PendingBehindASlowPlatform) {
  tool("slow", {{"/api/slow/a", 30}});
  platform.held = true;
  const auto pending = read("slow");
  ASSERT_TRUE(std::holds_alternative<PaneReadError>(pending));
  EXPECT_EQ(std::get<PaneReadError>(pending).text, kPendingText);
  // A device part answered beside it: the result carries the pending part.
  tool("mixed", {{"/api/slow/a", 30}, {"local:x", 0}});
  const auto& r = ok_result(read("mixed"));
  ASSERT_EQ(r.parts.size(), 2u);
  EXPECT_EQ(r.parts[1].state, "pending");
  EXPECT_EQ(r.parts[1].note, "being read now");
  EXPECT_EQ(r.notes.back(), "Some parts are still being read: ask again in a few seconds for them.");
  {
    std::lock_guard lock(platform.mu);
    platform.bodies["/api/slow/a"] = boost::json::parse("{}");
  }
  platform.release();
  ASSERT_TRUE(testing::wait_until([&] { return std::holds_alternative<PaneReadResult>(read("slow")); },
                                  std::chrono::seconds(10)));
}

TEST_F(PaneReadFixture, ThirtyReadsAMinuteAndTheErrorBlock) {
  std::vector<ReadRequest> reads;
  for (int i = 0; i < 31; ++i) {
    reads.push_back({fmt::format("/api/many/{}", i), 60});
    platform.bodies[reads.back().path] = boost::json::parse("{}");
  }
  tool("many", reads);
  const auto& r = ok_result(read("many"));
  ASSERT_EQ(r.parts.size(), 31u);
  EXPECT_EQ(r.parts[29].state, "ok");
  EXPECT_EQ(r.parts[30].state, "pending");
  EXPECT_EQ(r.parts[30].note, "waiting for a read slot (at most 30 headless reads a minute)");
  EXPECT_EQ(json::write(r.body.at("parts").at(30).at("problem")), R"("not read: too many reads this minute")");
  // A minute later the slot opens.
  clock.inner.advance_ms(60'000);
  env.headless->clear();
  tool("bad", {{"/api/bad", 5}});
  platform.errors["/api/bad"] = "The server answered 500.";
  EXPECT_EQ(ok_result(read("bad")).parts.at(0).state, "failed");
  const int after_first = platform.fetches.load();
  clock.inner.advance_ms(10'000);
  EXPECT_EQ(ok_result(read("bad")).parts.at(0).note, "The server answered 500.");
  EXPECT_EQ(platform.fetches.load(), after_first);  // blocked for 15 s
  clock.inner.advance_ms(5'000);
  read("bad");
  EXPECT_EQ(platform.fetches.load(), after_first + 1);
}

TEST_F(PaneReadFixture, RevisionChangeAndEvictionAt96) {
  tool("one", {{"/api/one", 600}});
  platform.bodies["/api/one"] = boost::json::parse(R"({"v":1})");
  ok_result(read("one"));
  EXPECT_EQ(platform.fetches.load(), 1);
  revision = 2;  // another member: nothing of the former is served
  const auto& r = ok_result(read("one"));
  EXPECT_EQ(platform.fetches.load(), 2);
  EXPECT_EQ(r.parts[0].state, "ok");
  // 96 results held: a new key's result evicts the oldest.
  for (int batch = 0; batch < 4; ++batch) {
    std::vector<ReadRequest> reads;
    for (int i = 0; i < 25; ++i) {
      reads.push_back({fmt::format("/api/e/{}/{}", batch, i), 600});
      platform.bodies[reads.back().path] = boost::json::parse("{}");
    }
    tool(fmt::format("e{}", batch), reads);
    clock.inner.advance_ms(61'000);
    ok_result(read(fmt::format("e{}", batch)));
  }
  // "/api/one" (stored first) was evicted: reading it fetches again.
  const int before = platform.fetches.load();
  ok_result(read("one"));
  EXPECT_EQ(platform.fetches.load(), before + 1);
}

TEST_F(PaneReadFixture, RoundsEndAfterTheFourth) {
  int asked = 0;
  auto& t = tool("rounds", {});
  t.scripted_reads = [&](const ReadParams&, const Answers&) {
    ++asked;
    return std::vector<ReadRequest>{{fmt::format("local:r{}", asked), 0}};
  };
  const auto& r = ok_result(read("rounds"));
  EXPECT_EQ(r.parts.size(), 4u);
  // Two rounds when the second read depends on the first answer.
  auto& dep = tool("dep", {});
  dep.scripted_reads = [](const ReadParams&, const Answers& a) {
    std::vector<ReadRequest> out{{"local:dates", 0}};
    if (a.cache && find_entry(*a.cache, a.tool_id, "local:dates")) out.push_back({"local:report", 0});
    return out;
  };
  EXPECT_EQ(ok_result(read("dep")).parts.size(), 2u);
}

TEST_F(PaneReadFixture, MemberPaneAnswersAndTheOwnRead) {
  auto& t = tool("pane", {{"/api/pane/x", 10}});
  store_answer_for_agents(*env.answers, ReadKey{"pane", "/api/pane/x"}, PaneModel::make(std::string("held")), clock, revision);
  clock.inner.advance_ms(3'000);
  t.scripted_agent_read = [](const ViewCtx& ctx) -> std::optional<boost::json::value> {
    const auto* m = ready_answer<std::string>(ctx, "/api/pane/x");
    return boost::json::value(m ? *m : "none");
  };
  const auto& r = ok_result(read("pane"));
  EXPECT_TRUE(r.own_read);
  EXPECT_TRUE(r.from_member_pane);
  EXPECT_EQ(r.body, "held");
  EXPECT_EQ(r.parts[0].note, kMemberPaneNote);
  EXPECT_EQ(r.parts[0].age_ms, 3000u);
  EXPECT_EQ(platform.fetches.load(), 0);
  // 13 s old (over 10 × 1000 + 2000): read headlessly instead.
  clock.inner.advance_ms(10'000);
  platform.bodies["/api/pane/x"] = boost::json::parse("{}");
  EXPECT_FALSE(ok_result(read("pane")).from_member_pane);
  EXPECT_EQ(platform.fetches.load(), 1);
}

TEST_F(PaneReadFixture, TradePortalRulesComeBeforeTheMembersPane) {
  paper = false;
  auto& t = tool("portal", {{"/api/trade-portal/portfolio", 10}, {"/api/trade-portal/terminal/quote", 10}});
  (void)t;
  store_answer_for_agents(*env.answers, ReadKey{"portal", "/api/trade-portal/portfolio"}, PaneModel::make(1), clock, revision);
  agentread::reduced_answer_cache().put("/api/trade-portal/portfolio", boost::json::parse(R"({"cash":1})"),
                                        clock.monotonic_ns(), revision);
  const auto& r = ok_result(read("portal"));
  EXPECT_FALSE(r.from_member_pane);
  EXPECT_EQ(r.parts[0].note, "needs the Paper account permission");
  EXPECT_EQ(r.body.at("parts").at(0).at("values"), nullptr);
  paper = true;
  const auto& on = ok_result(read("portal"));
  EXPECT_EQ(on.parts[0].note, kMemberPaneNote);
  EXPECT_EQ(on.parts[1].note, "open the pane: the ticket's portal routes are never called for an agent");
  EXPECT_EQ(platform.fetches.load(), 0);
}

TEST_F(PaneReadFixture, KeepStepFollowsAgentsAndRefusals) {
  clock.inner.set_wall_ms(10'000'000);
  env.answers->set_last_activity_ms(10'000'000 - 9 * 60'000);
  keep_answer_json_for_agents(env, "news-feed", "/api/news/feed", boost::json::parse(R"({"title":"t","n":1})"), clock, 1);
  EXPECT_EQ(*agentread::reduced_answer_cache().find("/api/news/feed", 1), boost::json::parse(R"({"n":1})"));
  // Agents idle for 11 minutes: the older copy goes too.
  env.answers->set_last_activity_ms(10'000'000 - 11 * 60'000);
  keep_answer_json_for_agents(env, "news-feed", "/api/news/feed", boost::json::parse(R"({"n":2})"), clock, 1);
  EXPECT_FALSE(agentread::reduced_answer_cache().find("/api/news/feed", 1));
  // A refused tool keeps nothing.
  env.answers->set_last_activity_ms(10'000'000);
  keep_answer_json_for_agents(env, "alerts", "/api/alerts/x", boost::json::parse("{}"), clock, 1);
  EXPECT_FALSE(agentread::reduced_answer_cache().find("/api/alerts/x", 1));
  keep_answer_json_for_agents(env, "flow", "/api/options-flow/flow", boost::json::parse("{}"), clock, 1);
  EXPECT_FALSE(agentread::reduced_answer_cache().find("/api/options-flow/flow", 1));
}

TEST_F(PaneReadFixture, DeviceResourcesWithoutTheirReaderAreNotReadable) {
  tool("lab", {{"local:quant-lab/run", 0}, {"local:agents-chart/1", 0}, {"local:playground/x", 0}, {"local:quant-la", 0}},
       false);
  const auto problems = [&] {
    std::vector<std::string> out;
    const PaneReadResult r = ok_result(read("lab"));
    for (const PartRead& p : r.parts) EXPECT_EQ(p.state, "ok");
    for (const auto& part : r.body.at("parts").as_array())
      out.push_back(part.at("problem").is_null() ? "" : std::string(part.at("problem").as_string()));
    return out;
  };
  EXPECT_EQ(problems(), std::vector<std::string>(4, "not readable"));
  // Once a reader is installed the three known resources reach it; a path
  // too short for its prefix never does.
  std::vector<std::string> asked;
  env.local_resource = [&](std::string_view p) {
    asked.emplace_back(p);
    return ModelOrError(PaneModel::make(1));
  };
  const std::vector<std::string> with_reader = problems();
  EXPECT_EQ(asked, (std::vector<std::string>{"local:quant-lab/run", "local:agents-chart/1", "local:playground/x"}));
  EXPECT_EQ(with_reader.back(), "not readable");
}

// An agent's read hands the environment's device levels to the tool's reads
// and summary, and lends a consolidated platform levels answer to them.
TEST_F(PaneReadFixture, DeviceLevelsReachTheReadsAndTakeConsolidatedAnswers) {
  env.device_levels = std::make_shared<DeviceLevels>(DeviceLevelsSources{});
  const std::string path = "/api/levels?symbol=SPY&mode=consolidated&dte=weekly&wait=25";
  auto& t = tool("gamma-levels", {});
  std::vector<const DeviceLevels*> asked;
  t.scripted_reads = [&](const ReadParams& p, const Answers& a) {
    if (a.cache) asked.push_back(p.device_levels);
    return std::vector<ReadRequest>{{path, 20}};
  };
  t.scripted_parse = [](const ReadRequest& r, const boost::json::value& body) {
    return *charts::parse_level_answer(r.path, body);
  };
  const DeviceLevels* summarised = nullptr;
  t.scripted_agent_read = [&](const ViewCtx& ctx) -> std::optional<boost::json::value> {
    summarised = ctx.device_levels;
    return std::nullopt;
  };
  platform.bodies[path] = boost::json::parse(R"({"spot":600,"groups":[{"dte":"all","levels":{"zeroGamma":598.5}}]})");
  const PaneReadResult r = ok_result(read("gamma-levels", "SPY"));
  ASSERT_EQ(r.parts.size(), 1u);
  EXPECT_EQ(r.parts[0].state, "ok");
  ASSERT_FALSE(asked.empty());
  for (const DeviceLevels* p : asked) EXPECT_EQ(p, env.device_levels.get());
  EXPECT_EQ(summarised, env.device_levels.get());
  const auto zero = env.device_levels->remembered_zero_gamma("SPY", "weekly");
  ASSERT_TRUE(zero);
  EXPECT_EQ(*zero, (std::vector<std::pair<std::string, std::optional<double>>>{{"all", 598.5}}));
}

TEST_F(PaneReadFixture, NewsFeedReadHoldsNoWording) {
  env.find_tool = [](std::string_view id) { return tool_by_id(id); };
  platform.bodies["/api/news/feed?lang=en&limit=60"] =
      boost::json::parse(testing::news_feed_answer(12, 1'783'020'000, false));
  const std::string body = json::write(ok_result(read("news-feed")).body);
  for (const std::string_view word : {"headline", "summary", "Treasury", "automatic summary"})
    EXPECT_EQ(body.find(word), std::string::npos) << word << " in " << body;
  // Times, impacts, topics and currencies stay.
  for (const std::string_view kept : {"\"ts\"", "\"impact\":\"high\"", "Central Banks", "EUR"})
    EXPECT_NE(body.find(kept), std::string::npos) << kept << " not in " << body;
}

TEST_F(PaneReadFixture, AnswerCacheFollowsThePlannerAndTheMember) {
  store_answer_for_agents(*env.answers, ReadKey{"a", "/api/x"}, PaneModel::make(1), clock, 1);
  store_answer_for_agents(*env.answers, ReadKey{"a", "/api/y"}, PaneModel{}, clock, 1);  // nothing stored
  EXPECT_EQ(env.answers->size(), 1u);
  clock.inner.advance_ms(1500);
  EXPECT_EQ(env.answers->answer_time_ms("a", "/api/x", 5000, clock.monotonic_ns(), 1), 3500);
  ResponseCache cache;
  env.answers->prune(cache);
  EXPECT_EQ(env.answers->size(), 0u);
  store_answer_for_agents(*env.answers, ReadKey{"a", "/api/x"}, PaneModel::make(1), clock, 1);
  EXPECT_FALSE(env.answers->answer_time_ms("a", "/api/x", 5000, clock.monotonic_ns(), 2));
}

TEST_F(PaneReadFixture, PaneAnswerTimeOfAStaleStamp) {
  static int run = 0;  // the envelope stamps are process-wide
  const std::string path = fmt::format("/api/stale/{}", run++);
  ResponseCache cache;
  cache[ReadKey{"p", path}].received = MonoTime(std::chrono::nanoseconds(clock.monotonic_ns()));
  clock.inner.advance_ms(1000);
  EXPECT_EQ(pane_read_answer_time(*env.answers, "p", 50'000, cache, path, clock, revision, nullptr), 49'000);
  parse_data_envelope(path, boost::json::parse(R"({"stale":true})"));
  EXPECT_EQ(pane_read_answer_time(*env.answers, "p", 50'000, cache, path, clock, revision, nullptr),
            std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(pane_read_answer_time(*env.answers, "p", 50'000, cache, "/api/none", clock, revision, nullptr));
}

TEST_F(PaneReadFixture, ConcurrencyEightAgentsBesideTheMainThread) {
  auto& t = tool("busy", {{"local:a", 0}, {"/api/busy/b", 30}});
  platform.bodies["/api/busy/b"] = boost::json::parse(R"({"n":1})");
  (void)t;
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::vector<std::thread> agents;
  for (int i = 0; i < 8; ++i) {
    agents.emplace_back([&] {
      while (!stop) {
        if (std::holds_alternative<PaneReadResult>(read("busy"))) ++reads;
      }
    });
  }
  ResponseCache cache;
  for (int i = 0; i < 300; ++i) {
    const ReadKey key{"busy", i % 2 ? "/api/busy/b" : "local:a"};
    store_answer_for_agents(*env.answers, key, PaneModel::make(i), clock, revision);
    cache[key] = ReadEntry{};
    if (i % 7 == 0) cache.clear();
    env.answers->prune(cache);
    keep_answer_json_for_agents(env, "busy", "/api/busy/b", boost::json::parse(R"({"n":2})"), clock, revision);
  }
  ASSERT_TRUE(testing::wait_until([&] { return reads.load() >= 16; }, std::chrono::seconds(20)));
  stop = true;
  for (auto& a : agents) a.join();
}

}  // namespace
}  // namespace kova
