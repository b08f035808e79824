#include "native/src/main/boot.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "native/src/agents/agents_state.h"
#include "native/src/alerts/alert_state.h"
#include "native/src/desk/desk_windows.h"
#include "native/src/look/look.h"
#include "native/src/market/market_store.h"
#include "native/src/playground/playground_state.h"
#include "native/src/client/saved_session.h"
#include "native/src/start/diag_bridge.h"
#include "platform/test_home.h"
#include "testing/temp_folder.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class BootTest : public ::testing::Test {
 protected:
  BootResult boot() { return app_boot(BootOptions{dir_, false}); }
  test_support::TestHome home_;  // logs and the sealing key stay in a private home
  testing::TempFolder folder_{"kova-boot"};
  fs::path dir_ = folder_.path();
};

TEST_F(BootTest, EmptyFolderGivesTheDefaultDeskAndWritesNothing) {
  BootResult r = boot();
  const App& app = r.app;
  EXPECT_TRUE(app.access_token.empty());
  ASSERT_EQ(app.windows.size(), 1u);
  const DeskWindow& w = app.windows.begin()->second;
  EXPECT_EQ(w.w, 1360.0f);
  EXPECT_EQ(w.h, 860.0f);
  EXPECT_FALSE(w.x);
  EXPECT_EQ(w.panes.size(), 5u);
  std::vector<std::string> tools;
  for (const auto& [id, p] : w.panes) tools.push_back(p.tool ? std::string(p.tool->id()) : "?");
  EXPECT_EQ(tools, (std::vector<std::string>{"gamma-levels", "net-drift", "market-climate", "news-feed",
                                             "economic-calendar"}));
  EXPECT_EQ(w.layout.root->ratio, 0.58f);
  EXPECT_EQ(w.layout.root->axis, Axis::Horizontal);
  EXPECT_TRUE(app.saved.last.empty()) << "the default window is not recorded until a save captures it";
  EXPECT_EQ(app.saved_layout_text, layout_to_json(Saved{}));
  // The first task opens the window, then one housekeeping tick.
  ASSERT_EQ(r.first_task.items.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<task::OpenWindow>(r.first_task.items[0]));
  const auto& send = std::get<task::Send>(r.first_task.items[1]);
  EXPECT_TRUE(std::holds_alternative<msg::HousekeepingTick>(send.message));
  EXPECT_EQ(r.services.alerts->with([](AlertState& s) { return s.rules.size(); }), 5u);
  EXPECT_EQ(r.services.alerts->with([](AlertState& s) { return s.source; }), RuleSource::builtin);
  EXPECT_EQ(r.services.agents->with([](AgentsState& s) { return s.config.perms_v; }), 2);
  EXPECT_EQ(r.services.market->with([](MarketStoreState& s) { return s.strip; }), default_market_strip());
  EXPECT_TRUE(files_in(dir_).empty());
}

TEST_F(BootTest, DamagedAlertsFileIsSetAsideAndTheBackupUsed) {
  alerts::Rule mine = alerts::builtin_alert_rules()[0];
  mine.id = "mine";
  mine.name = "Mine";
  mine.enabled = true;
  mine.author = alerts::Author::me;
  const std::string good = alerts::rules_file_text({mine});
  struct Case {
    std::string alerts;  // empty: no alerts.json
    bool backup;
    RuleSource source;
    bool error_kept;
    bool bad_made;
  };
  const Case cases[] = {
      {"{not json", true, RuleSource::backup, true, true},
      {"{not json", false, RuleSource::builtin, true, true},
      {"\xff\xfe", false, RuleSource::builtin, true, true},
      {"", true, RuleSource::backup, false, false},
      {good, false, RuleSource::file, false, false},
      // A rule the engine cannot run makes the whole file unusable.
      {R"({"v":1,"rules":[{"id":"mine","name":"Mine","enabled":true,"author":"me"}]})", true, RuleSource::backup,
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alerts);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (!c.alerts.empty()) write(dir_ / "alerts.json", c.alerts);
    if (c.backup) write(dir_ / "alerts.bak", good);
    BootResult r = boot();
    EXPECT_EQ(r.services.alerts->with([](AlertState& s) { return s.source; }), c.source);
    EXPECT_EQ(r.services.alerts->with([](AlertState& s) { return s.load_error.has_value(); }), c.error_kept);
    EXPECT_EQ(fs::exists(dir_ / "alerts.bad"), c.bad_made);
    if (c.bad_made) EXPECT_EQ(read_all(dir_ / "alerts.bad"), c.alerts) << "the member's file is kept whole";
    EXPECT_EQ(r.app.alerts_enabled, c.source != RuleSource::builtin);
  }
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  write(dir_ / "alerts.json", "\xff");
  BootResult unreadable = boot();
  EXPECT_EQ(unreadable.services.alerts->with([](AlertState& s) { return *s.load_error; }), "not text");
}

TEST_F(BootTest, KeepsTheSevenNewestDailyLogsAndDropsTheStalePort) {
  for (int i = 0; i < 10; ++i) write(dir_ / ("alerts-2026-01-0" + std::to_string(i) + ".log"), "x");
  for (int i = 0; i < 7; ++i) write(dir_ / ("agents-2026-01-0" + std::to_string(i) + ".log"), "x");
  write(dir_ / "alerts-notes.txt", "x");
  write(dir_ / "agents-port", "7421");
  boot();
  const auto names = files_in(dir_);
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return n.starts_with("alerts-2026"); }), 7);
  EXPECT_FALSE(fs::exists(dir_ / "alerts-2026-01-00.log"));
  EXPECT_TRUE(fs::exists(dir_ / "alerts-2026-01-09.log"));
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](auto& n) { return n.starts_with("agents-2026"); }), 7);
  EXPECT_TRUE(fs::exists(dir_ / "alerts-notes.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "agents-port"));
}

TEST_F(BootTest, MigratesAgentPermissionsOnceAndKeepsValidProposals) {
  write(dir_ / "agents.json", R"({"enabled":true,"perms_v":1,"links":[
    {"name":"A","perms":{"read":true,"paper_read":true,"paper_trade":true,"backtest":true}},
    {"name":"B","perms":{"read":true},"extra":"kept"}]})");
  auto rule = [](const char* id, bool enabled, const char* author) {
    alerts::Rule r = alerts::builtin_alert_rules()[0];
    r.id = id;
    r.name = "R";
    r.enabled = enabled;
    r.author = std::string_view(author) == "agent" ? alerts::Author::agent : alerts::Author::me;
    return alerts::rule_to_json(r);
  };
  write(dir_ / "agent-proposals.json",
        std::string(R"({"v":1,"day":20000,"made_today":3,"proposals":[)") +
            R"({"id":"p1","rule":)" + rule("p1", false, "agent") + "}," +
            R"({"id":"p2","rule":)" + rule("p2", true, "agent") + "}," +
            R"({"id":"p3","rule":)" + rule("p3", false, "me") + "}," +
            R"({"id":"px","rule":)" + rule("p4", false, "agent") + "}," +
            R"({"id":"BAD","rule":)" + rule("BAD", false, "agent") + "}," +
            R"({"id":"p5","rule":)" + rule("p5", false, "agent") + "}]}");
  BootResult r = boot();
  const AgentsConfig config = r.services.agents->with([](AgentsState& s) { return s.config; });
  EXPECT_EQ(config.perms_v, 2);
  EXPECT_TRUE(config.paper_notice);
  for (const auto& link : config.links) {
    for (const char* k : {"paper_read", "paper_trade", "backtest"}) {
      EXPECT_TRUE(link.at("perms").at(k).as_bool()) << k;
    }
  }
  const std::string written = read_all(dir_ / "agents.json");
  EXPECT_NE(written.find("\"perms_v\": 2"), std::string::npos);
  EXPECT_NE(written.find("\"extra\": \"kept\""), std::string::npos);
  const auto proposals = r.services.agents->with([](AgentsState& s) { return s.proposals; });
  ASSERT_EQ(proposals.proposals.size(), 2u);
  EXPECT_EQ(proposals.proposals[0].id, "p1");
  EXPECT_EQ(proposals.proposals[1].id, "p5");
  EXPECT_EQ(proposals.day, 20000);
  EXPECT_EQ(proposals.made_today, 3);
  // Version 2 is left alone.
  write(dir_ / "agents.json", R"({"perms_v":2,"links":[{"name":"B","perms":{}}]})");
  const std::string v2 = read_all(dir_ / "agents.json");
  boot();
  EXPECT_EQ(read_all(dir_ / "agents.json"), v2);
  // An unreadable file is neither migrated nor rewritten.
  write(dir_ / "agents.json", "{broken");
  r = boot();
  EXPECT_EQ(read_all(dir_ / "agents.json"), "{broken");
  EXPECT_EQ(r.services.agents->with([](AgentsState& s) { return s.config.perms_v; }), 0);
}

TEST_F(BootTest, PlaygroundFileHandling) {
  write(dir_ / "playground.json", R"({"tools":[]})");
  BootResult r = boot();
  bool damaged = false;
  for (const auto& n : files_in(dir_)) damaged = damaged || (n.starts_with("playground.damaged-") && n.ends_with(".json"));
  EXPECT_TRUE(damaged);
  EXPECT_FALSE(fs::exists(dir_ / "playground.json"));
  EXPECT_FALSE(r.services.playground->with([](PlaygroundState& s) { return s.saving_off; }));

  write(dir_ / "playground.json", R"({"v":1,"tools":[{"id":"a","spec":{}},{"id":"b","spec":[]}],"draft":null})");
  r = boot();
  EXPECT_EQ(r.services.playground->with([](PlaygroundState& s) { return s.tools.size(); }), 2u);

  write(dir_ / "playground.json", "\xff\xff");
  r = boot();
  EXPECT_TRUE(r.services.playground->with([](PlaygroundState& s) { return s.saving_off; }));
  EXPECT_TRUE(fs::exists(dir_ / "playground.json")) << "an unreadable file is never moved or overwritten";
}

TEST_F(BootTest, MarketStripFromTheFile) {
  struct Case {
    std::string text;
    std::vector<std::string> strip;
    bool broker;
  };
  const Case cases[] = {
      {R"({"strip":["SPX","ES","NQ","BTC"],"prefer_broker":true})", default_market_strip(), true},
      {R"({"strip":["spx","$QQQ"]})", {"SPX", "QQQ"}, false},
      {R"({"strip":["A","B","C","D","E","F","G","H","I","J","K","L"]})", {"A", "B", "C", "D", "E", "F", "G", "H"}, false},
      {R"({"strip":[1,2,3],"prefer_broker":"yes"})", default_market_strip(), false},
      {"not json", default_market_strip(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write(dir_ / "market.json", c.text);
    fs::remove(dir_ / kMarketStripRecord);
    BootResult r = boot();
    EXPECT_EQ(r.services.market->with([](MarketStoreState& s) { return s.strip; }), c.strip);
    EXPECT_EQ(r.services.market->with([](MarketStoreState& s) { return s.prefer_broker; }), c.broker);
  }
}

TEST_F(BootTest, ACommittedOldDefaultStripSurvivesARestart) {
  // A file from before the strip record: the old default migrates once.
  write(dir_ / "market.json", R"({"prefer_broker":false,"strip":["SPX","ES","NQ","BTC"]})");
  BootResult first = boot();
  EXPECT_EQ(first.services.market->with([](MarketStoreState& s) { return s.strip; }), default_market_strip());
  EXPECT_EQ(read_all(dir_ / "market.json"), R"({"prefer_broker":false,"strip":["SPX","NDX","ES","NQ","BTC"]})");
  EXPECT_TRUE(fs::exists(dir_ / kMarketStripRecord));

  // The member commits exactly those four: they stay.
  ASSERT_TRUE(strip_commit(*first.services.market, "spx es nq btc"));
  EXPECT_EQ(read_all(dir_ / "market.json"), R"({"prefer_broker":false,"strip":["SPX","ES","NQ","BTC"]})");
  BootResult second = boot();
  EXPECT_EQ(second.services.market->with([](MarketStoreState& s) { return s.strip; }), old_default_market_strip());
  EXPECT_FALSE(fs::exists(dir_ / "market.tmp"));
}

TEST_F(BootTest, SavedLayoutOpensItsWindowsAndIsNotRewritten) {
  Saved s;
  s.lang = Lang::ar;
  WinSpec w;
  w.w = 100;  // clamped when opened
  w.h = 9000;
  w.tree = split_tree(false, 0.99f, pane_tree({"gamma-levels", " spy ", {}, 9}), pane_tree({"old-tool", "S&P", {}, 0}));
  s.last = {w, w};
  const std::string text = layout_to_json(s);
  write(dir_ / "layout.json", text);
  BootResult r = boot();
  EXPECT_EQ(r.app.windows.size(), 2u);
  const DeskWindow& dw = r.app.windows.begin()->second;
  EXPECT_EQ(dw.w, 480.0f);
  EXPECT_EQ(dw.h, 4320.0f);
  EXPECT_EQ(dw.layout.root->ratio, 0.92f);
  const PaneState& a = dw.panes.at(1);
  const PaneState& b = dw.panes.at(2);
  EXPECT_EQ(a.symbol, "SPY");
  EXPECT_EQ(a.link, 4);
  EXPECT_EQ(b.symbol, "SPX");
  EXPECT_FALSE(b.tool);
  EXPECT_EQ(b.unknown_tool, "old-tool");
  EXPECT_EQ(r.app.saved_layout_text, text);
  App app = std::move(r.app);
  save_layout_file(app);
  EXPECT_EQ(read_all(dir_ / "layout.json"), text);
  EXPECT_FALSE(fs::exists(dir_ / "layout.tmp"));
}

TEST_F(BootTest, UnreadableLayoutIsSetAsideBeforeItIsReplaced) {
  write(dir_ / "layout.json", R"({"last":[{"w":1}]})");
  BootResult r = boot();
  EXPECT_EQ(r.app.windows.size(), 1u) << "the default desk";
  EXPECT_TRUE(r.app.layout_unreadable);
  EXPECT_FALSE(fs::exists(dir_ / "layout.bad")) << "the file is left as it is until a save";
  // An old link at the companion's name is replaced, never written through.
  write(dir_ / "elsewhere.txt", "keep");
  fs::create_symlink(dir_ / "elsewhere.txt", dir_ / "layout.bad");
  App app = std::move(r.app);
  app.access_token = "t";
  save_layout_file(app);
  EXPECT_EQ(read_all(dir_ / "layout.bad"), R"({"last":[{"w":1}]})");
  EXPECT_FALSE(fs::is_symlink(dir_ / "layout.bad"));
  EXPECT_EQ(fs::status(dir_ / "layout.bad").permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_EQ(read_all(dir_ / "elsewhere.txt"), "keep");
  EXPECT_TRUE(layout_from_json(read_all(dir_ / "layout.json")));
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(BootTest, EachDamagedSettingsFileIsLoggedOnceWithTheReadersError) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::string_view error;  // a part of the reader's error
  };
  const Case cases[] = {
      {"layout.json", "{\"last\":[{\"w\":1}]}", "layout.json could not be read ("},
      {"alerts.json", "{not json", "alerts.json could not be read ("},
      {"alerts.json", "\xff", "alerts.json could not be read (not text)"},
      {"playground.json", "{\"tools\":[]}", "playground.json could not be read ("},
      {"session.json", "[1]", "session.json could not be read ("},
      {"look.json", "{\"members\":3}", "look.json could not be read (look: \"members\" is not an object)"},
  };
  const fs::path log = startup::startup_log_path();
  ASSERT_FALSE(log.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::string(c.bytes));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::remove(log);
    write(dir_ / c.name, c.bytes);
    BootResult r = boot();
    const std::string text = read_all(log);
    EXPECT_EQ(count_of(text, c.error), 1u) << text;
    EXPECT_EQ(count_of(text, "could not be read"), 1u) << "only the damaged file is named";
    EXPECT_TRUE(r.app.toasts.empty());
  }
  // A good folder logs nothing of the kind.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  fs::remove(log);
  boot();
  EXPECT_EQ(count_of(read_all(log), "could not be read"), 0u);
}

TEST_F(BootTest, AFolderThatCannotBeWrittenIsLoggedAndToldOnce) {
  // A file where the folder should be takes no writes (even for root).
  write(dir_ / "blocked", "x");
  const fs::path log = startup::startup_log_path();
  fs::remove(log);
  BootResult r = app_boot(BootOptions{dir_ / "blocked", false});
  EXPECT_EQ(count_of(read_all(log), "the settings folder cannot be written ("), 1u);
  ASSERT_EQ(r.app.toasts.size(), 1u);
  EXPECT_EQ(r.app.toasts[0].title, "Changes are not being saved");
  EXPECT_EQ(read_all(dir_ / "blocked"), "x");
  BootResult fine = boot();
  EXPECT_TRUE(fine.app.toasts.empty());
  EXPECT_EQ(files_in(dir_), std::vector<std::string>{"blocked"}) << "the check leaves nothing behind";
}

TEST_F(BootTest, SessionTokensInTheClearAreSealedAgain) {
  write(dir_ / "session.json", R"({"email":"Me@Example.com","access_token":"plain-a","refresh_token":"plain-r"})");
  BootResult r = boot();
  EXPECT_EQ(r.app.access_token, "plain-a");
  EXPECT_EQ(r.app.refresh_token, "plain-r");
  EXPECT_EQ(r.app.signin_email, "Me@Example.com");
  const std::string stored = read_all(dir_ / "session.json");
  EXPECT_EQ(stored.find("plain-"), std::string::npos) << stored;
  auto again = saved_session_from_json(stored);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->plain_tokens);
  EXPECT_EQ(again->session, (SavedSession{"Me@Example.com", "plain-a", "plain-r"}));
  EXPECT_EQ(look_member_key(*r.services.look), member_key("  me@example.COM "));
}

}  // namespace
}  // namespace kova
