#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "native/src/labrun/lab_services.h"
#include "native/src/start/backend_choice.h"
#include "native/src/main/instance_flow.h"
#include "native/src/main/lab_switches.h"
#include "native/src/start/start_settle.h"
#include "native/src/start/start_ui.h"
#include "platform/test_home.h"

namespace kova {
namespace {

using Args = std::vector<std::string>;

StartRecord record(bool ok, bool software) { return StartRecord{ok, software, "0.12.6", 1}; }

TEST(BackendChoice, DecisionTable) {
  struct Case {
    const char* name;
    Args args;
    std::optional<StartRecord> last;
    bool standing;
    bool software;
    bool write_render;
    bool remove_render;
    std::vector<std::string> log;
  };
  const std::string kSwitching =
      "the last start ended within seconds while drawing with the graphics card: switching to software drawing";
  const std::string kKept =
      "software drawing kept from an earlier failed start (start with --gpu to try the graphics card again)";
  const std::string kAsked = "asked for software drawing (--software)";
  const Case cases[] = {
      {"first start", {"p"}, std::nullopt, false, false, false, false, {}},
      {"failed card start", {"p"}, record(false, false), false, true, true, false, {kSwitching}},
      {"settled start", {"p"}, record(true, false), false, false, false, false, {}},
      {"failed software start", {"p"}, record(false, true), false, false, false, false, {}},
      {"standing choice", {"p"}, std::nullopt, true, true, false, false, {kKept}},
      {"standing choice after a failed card start", {"p"}, record(false, false), true, true, true, false, {kKept}},
      {"--gpu drops the standing choice", {"p", "--gpu"}, record(false, false), true, false, false, true, {}},
      {"--software and --gpu", {"p", "--gpu", "--software"}, std::nullopt, true, true, false, true, {kAsked}},
      {"--software after a failed card start", {"p", "--software"}, record(false, false), false, true, true, false,
       {kAsked}},
      {"program path is not an argument", {"--software"}, std::nullopt, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BackendDecision d = decide_backend(c.args, c.last, c.standing, false);
    EXPECT_EQ(d.software, c.software);
    EXPECT_EQ(d.set_variable, c.software);
    EXPECT_EQ(d.write_render_json, c.write_render);
    EXPECT_EQ(d.remove_render_json, c.remove_render);
    EXPECT_EQ(d.log, c.log);
  }
  // With nothing chosen the variable decides.
  EXPECT_TRUE(decide_backend({"p", "--gpu"}, std::nullopt, false, true).software);
}

TEST(BackendChoice, ReadsTheRecordsLeniently) {
  auto r = start_record_from_json(R"({"software":true,"version":"0.12.5","at_ms":5,"extra":1})");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->ok) << "a missing ok counts as settled";
  EXPECT_TRUE(r->software);
  EXPECT_EQ(r->at_ms, 5);
  EXPECT_TRUE(start_record_from_json("[1]")->ok);
  EXPECT_FALSE(start_record_from_json("not json"));
  EXPECT_EQ(start_record_from_json(R"({"ok":"no","at_ms":1.5})")->at_ms, 0);
  EXPECT_TRUE(render_choice_from_json(R"({"software":true})"));
  EXPECT_FALSE(render_choice_from_json(R"({"software":"yes"})"));
  EXPECT_FALSE(render_choice_from_json("{"));
  EXPECT_EQ(render_choice_json(12, "why"), R"({"reason":"why","since_ms":12,"software":true})");
}

TEST(StartSettle, RestartArgumentsDropEveryGpu) {
  EXPECT_EQ(software_restart_args({"/p", "--gpu", "--foo", "--gpu", "x"}), (Args{"--foo", "x", "--software"}));
  EXPECT_EQ(software_restart_args({"/p"}), (Args{"--software"}));
  EXPECT_FALSE(start_detached("kova-terminal", {}));  // never looked up in PATH
}

class RecordingUi final : public StartUi {
 public:
  void show_error(const std::string& c, const std::string& t, bool) override { errors.push_back(c + "|" + t); }
  bool ask_yes_no(const std::string& c, const std::string&, bool) override {
    questions.push_back(c);
    return answer;
  }
  bool answer = false;
  std::vector<std::string> errors;
  std::vector<std::string> questions;
};

TEST(InstanceFlow, SecondCopyAndWindowlessCopy) {
  test_support::TestHome home;
  RunningCopy main_copy{"/p", 0, 10, false, 0};
  RunningCopy bridge{"/p", 0, 11, true, 0};
  struct World {
    int claims = 0;
    bool first = true;
    int windows = 0;
    std::vector<uint32_t> ended;
    std::vector<int> sleeps;
  };
  auto deps_for = [&](World& w) {
    InstanceDeps d;
    d.claim = [&w] {
      ++w.claims;
      return w.first;
    };
    d.bring_other_to_front = [&w] { return w.windows; };
    d.running_copies = [&] { return std::vector<RunningCopy>{main_copy, bridge}; };
    d.end_copy = [&w](const RunningCopy& c) { w.ended.push_back(c.pid); };
    d.sleep = [&w](int ms) { w.sleeps.push_back(ms); };
    d.software_in_force = [] { return false; };
    return d;
  };
  {
    World w;
    RecordingUi ui;
    EXPECT_EQ(run_single_instance_guard(deps_for(w), ui), std::nullopt);
    EXPECT_TRUE(ui.questions.empty());
  }
  {
    World w{0, false, 2};
    RecordingUi ui;
    EXPECT_EQ(run_single_instance_guard(deps_for(w), ui), 0);
    EXPECT_TRUE(ui.questions.empty());
  }
  {
    // Both started at once: the other copy holds the lock but is still opening.
    World w{0, false, kStillStarting};
    RecordingUi ui;
    EXPECT_EQ(run_single_instance_guard(deps_for(w), ui), 0);
    EXPECT_TRUE(ui.questions.empty()) << "a starting copy is never offered to be ended";
    EXPECT_TRUE(w.ended.empty());
    EXPECT_EQ(w.claims, 1);
  }
  {
    World w{0, false, 0};
    RecordingUi ui;
    EXPECT_EQ(run_single_instance_guard(deps_for(w), ui), 0);
    EXPECT_EQ(ui.questions, (std::vector<std::string>{"Kova Terminal 0.12.6 \u2014 Another copy"}));
    EXPECT_TRUE(w.ended.empty());
  }
  {
    World w{0, false, 0};
    RecordingUi ui;
    ui.answer = true;
    EXPECT_EQ(run_single_instance_guard(deps_for(w), ui), std::nullopt);
    EXPECT_EQ(w.ended, (std::vector<uint32_t>{10})) << "background copies are left running";
    EXPECT_EQ(w.sleeps, (std::vector<int>{800}));
    EXPECT_EQ(w.claims, 2);
  }
}

class FakeLab final : public LabServices {
 public:
  Result<std::filesystem::path> lab_folder() override { return std::filesystem::path("/nonexistent"); }
  boost::json::value handle_lab_env(bool audit) override {
    boost::json::object o;
    o["ok"] = audit;
    return o;
  }
  Result<boost::json::value> install_lab_env(std::optional<std::string> source, const LabProgress& p) override {
    p("downloading");
    if (source == std::optional<std::string>("bad")) return fail("checksum mismatch");
    boost::json::object o;
    o["ok"] = true;
    o["from"] = source.value_or("download");
    return boost::json::value(o);
  }
  Result<void> set_lab_preview(bool) override { return fail("cannot write /x/preview", ErrorKind::io); }
  boost::json::value run_lab_selftest(bool quick, std::optional<std::string> addon) override {
    boost::json::object o;
    o["quick"] = quick;
    o["addon"] = addon.value_or("");
    return o;
  }
  void write_selftest_json(const boost::json::value&) override { ++selftests_written; }
  bool remove_lab_folders(bool) override { return true; }
  bool remove_lab_addon(std::string_view n) override { return n == "vectorbt"; }
  std::optional<boost::json::value> builtin_addon_manifest(std::string_view name) override {
    if (name != "vectorbt") return std::nullopt;
    return boost::json::parse(
        R"({"title":"vectorbt","licence":{"id":"lic-1","url":"https://example.test/l","summary_en":"Free use."}})");
  }
  Result<boost::json::value> install_lab_addon(std::string_view, std::string_view licence,
                                               const LabProgress&) override {
    boost::json::object o;
    o["ok"] = true;
    o["licence"] = licence;
    return boost::json::value(o);
  }
  int selftests_written = 0;
};

TEST(LabSwitches, ResultsStatusesAndLicence) {
  FakeLab lab;
  struct Case {
    Args args;
    std::string out;
    std::string err;
    std::optional<int> status;
  };
  const Case cases[] = {
      {{"p", "--lab-status"}, "{\"ok\":true}\n", "", 0},
      {{"p", "--lab-install", "bad"}, "{\"ok\":false,\"error\":\"checksum mismatch\"}\n", "downloading\n", 1},
      {{"p", "--lab-install", "src", "--json"}, "{\n  \"ok\": true,\n  \"from\": \"src\"\n}\n", "", 0},
      {{"p", "--lab-download"}, "{\"ok\":true,\"from\":\"download\"}\n", "downloading\n", 0},
      {{"p", "--lab-preview", "on"}, "{\"ok\":false,\"error\":\"cannot write /x/preview\"}\n", "", 1},
      {{"p", "--lab-selftest", "--addon", "vectorbt", "--quick"}, "{\"quick\":true,\"addon\":\"vectorbt\"}\n", "", 0},
      {{"p", "--remove-lab-addon", "vectorbt"}, "{\"ok\":true}\n", "", 0},
      {{"p", "--install-lab-addon", "vectorbt", "--yes"}, "{\"ok\":true,\"licence\":\"lic-1\"}\n", "", 0},
      {{"p", "--install-lab-addon", "vectorbt"},
       "vectorbt\n\nFree use.\n\nLicence: lic-1 (https://example.test/l)\nRun again with --yes to accept this licence "
       "and install.\n",
       "", 3},
      {{"p", "--lab-statusx"}, "", "", std::nullopt},
      {{"p", "--json", "--lab-status"}, "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::string out, err;
    auto status = run_lab_switch(c.args, lab, LabOutput{[&](std::string_view s) { out += s; },
                                                        [&](std::string_view s) { err += s; }});
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
  EXPECT_EQ(lab.selftests_written, 1);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

TEST(StartSettle, SettlesOnceAfterMoreThanTenSeconds) {
  test_support::TestHome home;
  ::setenv(kRendererVariable, kSoftwareRenderer, 1);
  const auto local = home.root() / ".local/state/kova-terminal";
  take_start_instant(1'000);
  check_start_settled(11'000);
  EXPECT_FALSE(std::filesystem::exists(local / "start.json"));
  check_start_settled(11'001);
  std::ifstream in(local / "start.json");
  std::string start((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(start.find("\"ok\":true"), std::string::npos);
  EXPECT_NE(start.find("\"software\":true"), std::string::npos);
  std::filesystem::remove(local / "start.json");
  note_start_succeeded();  // once per process
  EXPECT_FALSE(std::filesystem::exists(local / "start.json"));
  std::ifstream log(local / "logs/startup.log");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("running fine (software drawing)"), std::string::npos);
  ::unsetenv(kRendererVariable);
}

}  // namespace
}  // namespace kova
