#include "native/src/agents/agents_upkeep.h"

#include <gtest/gtest.h>

#include "core/base/hash.h"
#include "core/files/atomic_file.h"
#include "platform/clock.h"
#include "testing/temp_folder.h"

namespace kova {
namespace {

boost::json::object upkeep_link(bool read) {
  return boost::json::object{{"name", "Agent"}, {"perms", boost::json::object{{"read", read}, {"propose", true}, {"notify", true}}}};
}

class AgentsUpkeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agents_.with([&](AgentsState& s) { s.folder = folder_.path(); });
  }
  void upkeep() { agents_upkeep(agents_, sources_, signed_in_); }
  // Runs one tick and tells whether it (re)wrote the file.
  bool tick_wrote() {
    std::error_code ec;
    std::filesystem::remove(file(), ec);
    upkeep();
    return std::filesystem::exists(file());
  }
  std::filesystem::path file() const { return folder_ / "agents-catalogue"; }
  AgentsStore agents_;
  bool signed_in_ = false;
  testing::TempFolder folder_{"kova-agents-upkeep"};
  AgentsUpkeepSources sources_;
};

TEST_F(AgentsUpkeepTest, TheCatalogueFileIsWrittenOncePerChange) {
  ASSERT_TRUE(tick_wrote());
  const std::string text = *read_file_bytes(file());
  EXPECT_EQ(text, catalogue_text(tools_fingerprint(AgentPerms{}, false, {})));  // no link: every switch on
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_FALSE(tick_wrote());

  signed_in_ = true;
  EXPECT_TRUE(tick_wrote());
  agents_.with([](AgentsState& s) { s.config.links = {upkeep_link(true), upkeep_link(true)}; });
  EXPECT_TRUE(tick_wrote());
  agents_.with([](AgentsState& s) { s.config.links[1] = upkeep_link(false); });
  EXPECT_FALSE(tick_wrote());  // only the first link counts
  agents_.with([](AgentsState& s) { s.config.links[0] = upkeep_link(false); });
  EXPECT_TRUE(tick_wrote());
  sources_.tools_on_offer = [] { return std::vector<std::string>{"guide", "get_status"}; };
  EXPECT_TRUE(tick_wrote());

  agents_.with([](AgentsState& s) { s.folder.reset(); });
  sources_.tools_on_offer = nullptr;
  EXPECT_FALSE(tick_wrote());  // no folder: nothing
}

TEST_F(AgentsUpkeepTest, AFailedWriteIsTriedAgainAtTheNextTick) {
  // A file where the folder should be: the write fails.
  const std::filesystem::path missing = folder_ / "not-yet";
  ASSERT_TRUE(write_file_atomic(missing, "x"));
  agents_.with([&](AgentsState& s) { s.folder = missing; });
  upkeep();
  EXPECT_FALSE(agents_.with([](AgentsState& s) { return s.last_fingerprint.has_value(); }));
  std::filesystem::remove(missing);
  std::filesystem::create_directory(missing);
  upkeep();
  EXPECT_TRUE(std::filesystem::exists(missing / "agents-catalogue"));
}

TEST(AgentsUpkeep, FingerprintFeedsItsFieldsInTheirOrder) {
  std::string bytes("\x01\x00\x00\x00", 4);
  const uint64_t two = 2;
  bytes.append(reinterpret_cast<const char*>(&two), 8);  // little-endian host
  bytes += "guide\xFFlab_run\xFF";
  bytes += R"({"read":true,"propose":false,"notify":true,"paper_read":true,"paper_trade":true,)"
           R"("backtest":true,"build":true,"lab":true,"lab_run":null})";
  bytes += "\xFF\x01";
  AgentPerms p;
  p.propose = false;
  EXPECT_EQ(tools_fingerprint(p, true, {"guide", "lab_run"}), siphash13(bytes, 0, 0));
  p.lab_run = false;
  EXPECT_NE(tools_fingerprint(p, true, {"guide", "lab_run"}), siphash13(bytes, 0, 0));

  AgentsConfig config;
  config.links = {boost::json::object{{"name", "x"}, {"perms", boost::json::object{{"read", true}, {"lab_run", true}}}}};
  AgentPerms want;
  want.propose = want.notify = want.paper_read = want.paper_trade = false;  // the file's defaults
  want.lab_run = true;
  EXPECT_EQ(first_link_perms(config), want);
}

TEST(AgentsUpkeep, LabSessionsCloseWhenIdleOnAnotherDayOrWithoutProcess) {
  const LabSessionFacts open{10'000, "2026-03-20", 60, true};
  struct Case {
    int64_t now_ms;
    const char* today;
    bool running;
    bool stays;
  };
  for (const Case& c : {Case{69'999, "2026-03-20", true, true}, Case{70'000, "2026-03-20", true, false},
                        Case{10'000, "2026-03-21", true, false}, Case{10'000, "2026-03-20", false, false}}) {
    LabSessionFacts s = open;
    s.process_running = c.running;
    EXPECT_EQ(lab_session_stays_open(s, c.now_ms, c.today), c.stays) << c.now_ms << " " << c.today;
  }
}

TEST_F(AgentsUpkeepTest, TheTickClosesYesterdaysSessionAndCollectsEventsWhileListening) {
  // 2026-03-21 03:59:59 UTC is still 20 March in New York (EDT).
  ManualClock clock(1'774'065'599'000'000);
  sources_.clock = &clock;
  bool session_open = true;
  sources_.check_lab_session = [&](const std::function<bool(const LabSessionFacts&)>& keep) {
    if (session_open && !keep(LabSessionFacts{clock.monotonic_ms(), "2026-03-20", 600, true})) session_open = false;
  };
  int collected = 0;
  sources_.collect_agent_events = [&] { ++collected; };
  upkeep();
  EXPECT_TRUE(session_open);
  EXPECT_EQ(collected, 0);
  clock.advance_ms(1'000);  // midnight in New York: used a moment ago, closed all the same
  agents_.with([](AgentsState& s) { s.listener_running = true; });
  upkeep();
  EXPECT_FALSE(session_open);
  EXPECT_EQ(collected, 1);
}

}  // namespace
}  // namespace kova
