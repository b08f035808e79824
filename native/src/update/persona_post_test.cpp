#include <gtest/gtest.h>

#include "core/agentread/persona_chat.h"
#include "core/files/atomic_file.h"
#include "native/src/agents/persona_store.h"
#include "native/src/app/app_clock.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/update/app_update.h"
#include "testing/temp_folder.h"

namespace kova {
namespace {

// An agent's persona answer goes through the agents' post channel to the
// pane that shows the persona, and the layout file keeps the chat.
TEST(PersonaPost, ThePostedMessageReachesThePaneAndTheLayoutFile) {
  ManualClock clock;
  set_app_clock(&clock);
  testing::TempFolder folder("kova-persona-post");
  App app;
  app.access_token = "t";
  app.settings_dir = folder.path();
  PaneState& pane = app.windows[1].panes[1];
  pane.tool = tool_by_id("quant-personas");
  pane.params["open"] = "P-post";
  app.windows[1].layout.root = ui::lone_pane(ui::PaneId{1});  // the window's one pane, as the layout file holds it
  Services services;
  AgentPostChannel& channel = *services.channels.agent_posts;
  channel.open();
  const auto posts = channel.take(services.channels.agent_posts);
  ASSERT_TRUE(posts);
  host_mirror_persona_answer(*services.personas, services.channels.post_agent(), "P-post",
                             PersonaChatMirror{PersonaChatMirror::Kind::answered, "what now?", "wait", ""});
  const std::vector<AgentPost> sent = posts->drain();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, AgentPost::Kind::persona_message);
  app_update(app, services, msg::AgentPost{sent[0]});
  set_app_clock(nullptr);
  EXPECT_EQ(agentread::chat_turns_from_json(pane.params.at("chat")),
            (std::vector<agentread::ChatTurn>{{"agent", "what now?"}, {"persona", "wait"}}));
  const auto saved = read_file_bytes(folder / "layout.json", 1 << 20);
  ASSERT_TRUE(saved);
  EXPECT_NE(saved->find("what now?"), std::string::npos) << *saved;
}

}  // namespace
}  // namespace kova
