#include "native/src/planner/read_planner.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "native/src/client/client_fixture.h"
#include "native/src/app/app_clock.h"
#include "native/src/planner/test_tool.h"
#include "native/src/app/session_view.h"
#include "native/src/push/core_path.h"
#include "native/src/push/push_store.h"

namespace kova {
namespace {

const TestTool kGamma{"gamma-levels", "gamma", "Gamma Levels", true};
const TestTool kFlow{"options-flow", "flow", "Options Flow", true};

// A pane's reads: its "reads" parameter holds "path|secs;path|secs".
std::vector<ReadRequest> reads_from_params(const ToolRef&, const ReadParams& p,
                                           const ResponseCache&) {
  std::vector<ReadRequest> out;
  auto it = p.params->find("reads");
  if (it == p.params->end()) return out;
  std::string_view all = it->second;
  while (!all.empty()) {
    const size_t semi = all.find(';');
    std::string_view one = all.substr(0, semi);
    const size_t bar = one.find('|');
    out.push_back({std::string(one.substr(0, bar)), std::stoull(std::string(one.substr(bar + 1)))});
    if (semi == std::string_view::npos) break;
    all.remove_prefix(semi + 1);
  }
  return out;
}

struct Words {
  std::string text;
};

class ReadPlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_app_clock(&clock_);
    ReadServices& h = services_;
    h.reads_with_answers = reads_from_params;
    h.parse_answer = [](const ToolRef&, std::string_view,
                        const boost::json::value& v) -> Result<PaneModel> {
      if (v.is_object() && v.get_object().contains("boom"))
        throw std::runtime_error("parse failed");
      return PaneModel::of(std::make_shared<const Words>(Words{v.is_null() ? "null" : "doc"}));
    };
    h.local_request_refresh_ms = [](std::string_view) { return uint64_t{250}; };
    h.answer_local_request = [](std::string_view) -> ModelOrError { return read_error("local"); };
    app_.access_token = "acc.ess.tok";
    app_.member_email = "a@b.co";
    app_.notice_accepted = true;
  }
  void TearDown() override {
    set_app_clock(nullptr);
  }

  PaneId add_pane(WindowId w, const TestTool& tool, std::string symbol, std::string reads) {
    DeskWindow& win = app_.windows[w];
    const PaneId id = win.panes.size() + 1;
    PaneState& p = win.panes[id];
    p.tool = ToolRef{&tool};
    p.symbol = std::move(symbol);
    p.params["reads"] = std::move(reads);
    return id;
  }

  // Runs the planner, then answers every started job with its message the way
  // the handler files a pane answer.
  size_t plan_and_answer(std::optional<std::string> error = std::nullopt) {
    Task t = read_planner_run(app_, services_, view_);
    for (auto& item : t.items) {
      Message m = std::holds_alternative<task::Job>(item) ? std::get<task::Job>(item).run()
                                                          : std::get<task::Send>(item).message;
      auto& a = std::get<msg::PaneAnswer>(m);
      auto it = app_.response_cache.find(ReadKey{a.tool, a.path});
      if (it == app_.response_cache.end()) continue;
      it->second.in_flight = false;
      it->second.received = mono_at(app_now());
      if (error) it->second.error = read_error(*error);
      else it->second.error.reset();
    }
    return t.items.size();
  }

  ReadEntry& entry(const TestTool& tool, const std::string& path) {
    return app_.response_cache[ReadKey{std::string(tool.id()), path}];
  }

  ManualClock clock_;
  App app_;
  ReadServices services_;
  SessionView view_;
};

TEST_F(ReadPlannerTest, IdenticalPanesShareOneRead) {
  add_pane(1, kGamma, "SPX", "/api/levels?symbol=SPX|60");
  add_pane(2, kGamma, "SPX", "/api/levels?symbol=SPX|60");
  add_pane(2, kFlow, "SPX", "/api/levels?symbol=SPX|60");
  EXPECT_EQ(collect_pane_reads(app_, services_).size(), 2u);
  Task t = read_planner_run(app_, services_, view_);
  EXPECT_EQ(t.items.size(), 2u);
  EXPECT_EQ(app_.response_cache.size(), 2u);
  EXPECT_TRUE(entry(kGamma, "/api/levels?symbol=SPX").in_flight);
  EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 0u);  // in flight: never twice
  EXPECT_EQ(view_.access_token(), "acc.ess.tok");
  EXPECT_EQ(view_.open_panes().size(), 3u);
  EXPECT_EQ(view_.open_panes().back().window, 2u);
}

TEST_F(ReadPlannerTest, DueRulesByAgeAndAfterErrors) {
  struct Case {
    std::string path;
    uint64_t secs;
    bool failing;
    int64_t interval_ms;
  };
  const std::vector<Case> cases = {
      {"/api/a", 1, false, 5'000},
      {"/api/b", 60, false, 60'000},
      {"/api/c", 1, true, 5'000},
      {"/api/d", 60, true, 30'000},
      {"local:playground/x", 1, false, 1'000},
      {"local:playgroun", 1, false, 5'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    app_.windows.clear();
    app_.response_cache.clear();
    add_pane(1, kGamma, "SPX", c.path + "|" + std::to_string(c.secs));
    ASSERT_EQ(plan_and_answer(c.failing ? std::optional<std::string>("down") : std::nullopt), 1u);
    clock_.advance_ms(c.interval_ms - 1);
    EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 0u);
    clock_.advance_ms(1);
    EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 1u);
  }
}

TEST_F(ReadPlannerTest, DeviceReadsFollowTheirStamp) {
  uint64_t tape = 1;
  LocalRevisionSources s;
  s.tape_revision = [&]() -> std::optional<uint64_t> { return tape; };
  s.ticker_revision = [&](std::string_view) -> std::optional<uint64_t> { return tape; };
  services_.local_revisions = s;
  add_pane(1, kGamma, "SPX", "core:pace?symbol=SPX|1");
  ASSERT_EQ(plan_and_answer(), 1u);
  EXPECT_EQ(app_.device_tick_ms, 250u);
  clock_.advance_ms(300);
  EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 0u);  // stamp unchanged
  tape = 2;
  clock_.advance_ms(1);
  EXPECT_EQ(plan_and_answer(), 1u);
  clock_.advance_ms(5'000);  // unchanged stamp: the age test still applies
  EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 1u);
}

TEST_F(ReadPlannerTest, PushedReadsWaitForTheFeed) {
  with_push_store([](PushStore& st) { st = PushStore{}; });
  add_pane(1, kGamma, "SPX", "push:/chain?root=SPX&expiry=2026-01-16|5");
  Task t = read_planner_run(app_, services_, view_);
  ASSERT_EQ(t.items.size(), 1u);
  auto& a = std::get<msg::PaneAnswer>(std::get<task::Send>(t.items[0]).message);
  EXPECT_EQ(std::get<Error>(a.answer).text, "Waiting for the live feed…");

  // A held platform document is answered from the store and re-read when its stamp moves.
  app_.windows.clear();
  app_.response_cache.clear();
  add_pane(1, kGamma, "SPX", "/api/edge/climate|60");
  push_store_hello();
  push_store_subscribe("c", "/api/edge/climate");
  push_store_apply_document({"c", "/api/edge/climate", 1, 10},
                            std::make_shared<const boost::json::value>(), 10, 0);
  ASSERT_EQ(plan_and_answer(), 1u);
  EXPECT_EQ(entry(kGamma, "/api/edge/climate").source_stamp, 1u << 24);
  EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 0u);
  push_store_apply_document({"c", "/api/edge/climate", 2, 20},
                            std::make_shared<const boost::json::value>(), 10, 0);
  EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 1u);
  with_push_store([](PushStore& st) { st = PushStore{}; });
}

TEST_F(ReadPlannerTest, NothingStartsWithoutAnOpenSessionOrDuringRenewal) {
  add_pane(1, kGamma, "SPX", "/api/a|5");
  app_.refreshing = true;
  EXPECT_TRUE(read_planner_run(app_, services_, view_).empty());
  app_.refreshing = false;
  app_.notice_accepted = false;
  EXPECT_TRUE(read_planner_run(app_, services_, view_).empty());
  EXPECT_EQ(view_.access_token(), std::nullopt);
  EXPECT_TRUE(view_.open_panes().empty());
  app_.notice_accepted = true;
  EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 1u);
}

TEST_F(ReadPlannerTest, ClosedPanesLoseTheirEntries) {
  const PaneId p = add_pane(1, kGamma, "SPX", "/api/a|5");
  ASSERT_EQ(read_planner_run(app_, services_, view_).items.size(), 1u);
  app_.windows[1].panes.erase(p);
  read_planner_run(app_, services_, view_);
  EXPECT_TRUE(app_.response_cache.empty());
}

TEST_F(ReadPlannerTest, JobsNeverThrowAndLiveReadsParseNull) {
  add_pane(1, kGamma, "SPX", "live:flow|5");
  Task t = read_planner_run(app_, services_, view_);
  ASSERT_EQ(t.items.size(), 1u);
  Message m = std::get<task::Job>(t.items[0]).run();
  const auto& model = std::get<PaneModel>(std::get<msg::PaneAnswer>(m).answer);
  EXPECT_EQ(model.get<Words>()->text, "null");
}

TEST_F(ReadPlannerTest, ANewRoadIsOneTableEntry) {
  services_.sources = standard_read_sources(services_);
  services_.sources.push_back(ReadSource{"lab:", nullptr, [](const ReadStart& r, ReadEntry&) -> task::Item {
    return task::Send{msg::PaneAnswer{std::string(r.tool.id()), r.path, r.refresh_secs, read_error("lab")}};
  }});
  add_pane(1, kGamma, "SPX", "lab:runs|10");
  Task t = read_planner_run(app_, services_, view_);
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(std::get<msg::PaneAnswer>(std::get<task::Send>(t.items[0]).message).path, "lab:runs");

  // The longest prefix wins; the empty prefix takes every other path.
  const std::pair<std::string_view, std::string_view> roads[] = {
      {"local:levels/SPX", "local:levels/"}, {"local:x", "local:"}, {"core:pace", "core:"},
      {"live:flow", "live:"}, {"push:/a", "push:"}, {"/api/x", ""}, {"lab:", "lab:"}};
  for (const auto& [path, prefix] : roads) {
    SCOPED_TRACE(std::string(path));
    ASSERT_NE(read_source_for(services_.sources, path), nullptr);
    EXPECT_EQ(read_source_for(services_.sources, path)->prefix, prefix);
  }
}

TEST_F(ReadPlannerTest, APathNoRoadServesIsLeftAlone) {
  services_.sources = {ReadSource{"lab:", nullptr, [](const ReadStart& r, ReadEntry&) -> task::Item {
    return task::Send{msg::PaneAnswer{std::string(r.tool.id()), r.path, r.refresh_secs, read_error("lab")}};
  }}};
  add_pane(1, kGamma, "SPX", "/api/levels|10;lab:runs|10");
  EXPECT_EQ(read_planner_run(app_, services_, view_).items.size(), 1u);
  // Not marked in flight, so a road added later starts it at once.
  const auto it = app_.response_cache.find(ReadKey{"gamma-levels", "/api/levels"});
  EXPECT_TRUE(it == app_.response_cache.end() || !it->second.in_flight);
}

class PlatformReadJobTest : public client::ClientFixture {};

TEST_F(PlatformReadJobTest, FetchesAndParses) {
  ReadServices h;
  std::vector<std::string> enveloped;
  h.parse_answer = [](const ToolRef&, std::string_view,
                      const boost::json::value& v) -> Result<PaneModel> {
    if (v.is_object() && v.get_object().contains("boom")) throw std::runtime_error("parse failed");
    return PaneModel::of(std::make_shared<const Words>(Words{"doc"}));
  };
  h.parse_data_envelope = [&](std::string_view path, const boost::json::value&) {
    enveloped.emplace_back(path);
  };
  using kova::testing::Reply;
  fakes().data_api().route("GET", "/api/ok", Reply::json(200, R"({"a":1})"));
  fakes().data_api().route("GET", "/api/boom", Reply::json(200, R"({"boom":1})"));
  fakes().data_api().route("GET", "/api/gone", Reply::json(401, "{}"));
  const ToolRef tool{&kGamma};

  Message ok = platform_read_job(h, tool, "/api/ok", 60, "tok");
  const auto& a = std::get<msg::PaneAnswer>(ok);
  EXPECT_EQ(a.tool, "gamma-levels");
  EXPECT_EQ(a.refresh_secs, 60u);
  EXPECT_EQ(std::get<PaneModel>(a.answer).get<Words>()->text, "doc");
  EXPECT_EQ(enveloped, std::vector<std::string>{"/api/ok"});
  EXPECT_EQ(fakes().data_api().last_request().header("Authorization"), "Bearer tok");

  EXPECT_EQ(std::get<Error>(
                std::get<msg::PaneAnswer>(platform_read_job(h, tool, "/api/boom", 5, "t")).answer).text,
            "Internal error.");
  EXPECT_EQ(std::get<Error>(
                std::get<msg::PaneAnswer>(platform_read_job(h, tool, "/api/gone", 5, "t")).answer).text,
            "401");
}

}  // namespace
}  // namespace kova
