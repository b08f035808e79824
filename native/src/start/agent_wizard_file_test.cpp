#include "native/src/start/agent_wizard_file.h"

#include <gtest/gtest.h>

#include "core/diag/diag_test_support.h"

namespace {

using AgentWizardFile = kova::diag_test::TempHome;

TEST_F(AgentWizardFile, MarksAreTakenOnce) {
  const auto mark = settings() / "agent-wizard.json";
  const struct {
    const char* text;
    bool resumes;
    bool removed;
    const char* app;
    int64_t at_ms;
  } cases[] = {
      {R"({"pending":"verify"})", true, true, "claude-desktop", 0},
      {R"({"pending":"verify","app":"claude-code","at_ms":1767625200000})", true, true,
       "claude-code", 1'767'625'200'000},
      {R"({"pending":"verify","app":7,"at_ms":18446744073709551615})", true, true, "claude-desktop",
       0},
      {R"({"pending":"verify","at_ms":12.5})", true, true, "claude-desktop", 0},
      {R"({"pending":"later"})", false, true, "", 0},
      {R"([1,2])", false, true, "", 0},
      {R"({"pending":"verify")", false, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(mark, c.text);
    int reopened = 0;
    kova::AgentWizardResume got;
    const bool answer = kova::resume_agent_wizard([&](const kova::AgentWizardResume& r) {
      ++reopened;
      got = r;
    });
    EXPECT_EQ(answer, c.resumes);
    EXPECT_EQ(reopened, c.resumes ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(mark), !c.removed);
    if (c.resumes) {
      EXPECT_EQ(got.app, c.app);
      EXPECT_EQ(got.at_ms, c.at_ms);
    }
  }
  // A mark that is not JSON stays and is ignored at every tick.
  EXPECT_FALSE(kova::resume_agent_wizard(nullptr));
  EXPECT_TRUE(std::filesystem::exists(mark));
}

TEST_F(AgentWizardFile, SwitchWritesWhatTheWizardResumes) {
  EXPECT_EQ(kova::agent_wizard_mark_json(42),
            R"({"app":"claude-desktop","at_ms":42,"pending":"verify"})");
  kova::write_agent_wizard_mark();
  kova::AgentWizardResume got;
  EXPECT_TRUE(kova::resume_agent_wizard([&](const kova::AgentWizardResume& r) { got = r; }));
  EXPECT_FALSE(got.command_line_assistant());
  EXPECT_GT(got.at_ms, 1'700'000'000'000);
  EXPECT_FALSE(kova::resume_agent_wizard(nullptr));
}

}  // namespace
