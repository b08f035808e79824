#include "native/src/agents/persona_store.h"

#include <gtest/gtest.h>

#include <boost/json/value.hpp>

#include "core/agentread/persona_chat.h"
#include "native/src/app/app.h"
#include "native/src/app/app_clock.h"
#include "native/src/tool/tool.h"

namespace kova {
namespace {

using Mirror = PersonaChatMirror;

Mirror persona_answered(std::string q, std::string reply) { return Mirror{Mirror::Kind::answered, std::move(q), std::move(reply), ""}; }

TEST(PersonaStore, TurnsShareOneCounterAndKeepTheirBounds) {
  PersonaConversationStore store;
  store.record("A", Mirror{Mirror::Kind::pending, std::string(500, 'q'), "", ""});
  EXPECT_EQ(store.get("A")->pending->size(), 420u + std::string("…").size());
  store.record("A", Mirror{Mirror::Kind::failed, "why?", "", "slow_down"});
  store.record("B", persona_answered("q", std::string(1300, 'r')));
  const PersonaConversation a = *store.get("A");
  EXPECT_FALSE(a.pending);
  ASSERT_TRUE(a.failure);
  EXPECT_EQ(a.failure->code, "slow_down");
  ASSERT_EQ(a.turns.size(), 1u);
  EXPECT_EQ(a.turns[0].seq, 1u);
  const std::vector<PersonaTurn> b = store.turns_after("B", 0);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].seq, 2u);
  EXPECT_EQ(b[1].role, "persona");
  EXPECT_TRUE(b[1].text.ends_with("…"));
  EXPECT_EQ(b[1].text.size(), 1200u + std::string("…").size());
  store.record("A", Mirror{Mirror::Kind::pending, "again", "", ""});
  EXPECT_FALSE(store.get("A")->failure);  // a new question forgets the failure

  for (int i = 0; i < 4; ++i) store.record("B", persona_answered("q", "r"));
  const std::vector<PersonaTurn> kept = store.turns_after("B", 0);
  ASSERT_EQ(kept.size(), kPersonaTurnsMax);
  EXPECT_EQ(kept.front().seq, 6u);
  EXPECT_EQ(kept.back().seq, 11u);

  // A 65th persona displaces the one recorded longest ago (A).
  for (int i = 0; i < 62; ++i) store.record("P" + std::to_string(i), Mirror{});
  EXPECT_EQ(store.size(), 64u);
  store.record("NEW", Mirror{});
  EXPECT_EQ(store.size(), 64u);
  EXPECT_FALSE(store.get("A"));
  EXPECT_TRUE(store.get("B"));
}

TEST(PersonaStore, SequenceParameterReadsDigitsAfterOnePlus) {
  const std::pair<const char*, uint64_t> cases[] = {
      {"", 0}, {"+", 0}, {"+7", 7}, {"12", 12}, {"1a", 0}, {"-1", 0}, {"++1", 0}, {" 3", 0},
      {"18446744073709551615", UINT64_MAX}, {"18446744073709551616", 0}};
  for (const auto& [text, want] : cases) EXPECT_EQ(persona_seq_param(text), want) << text;
}

class PersonaMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_app_clock(&clock_);
  }
  void TearDown() override { set_app_clock(nullptr); }
  PaneState& persona_pane(PaneId id, std::string open) {
    PaneState& p = app_.windows[1].panes[id];
    p.tool = tool_by_id("quant-personas");
    p.params["open"] = std::move(open);
    return p;
  }
  ManualClock clock_;
  App app_;
};

TEST_F(PersonaMirrorTest, NewTurnsFollowTheFinishedAnswerAndOnlyTheirPersonasPanes) {
  PersonaConversationStore store;
  store.record("B", persona_answered("b1", "b2"));   // 1, 2
  store.record("B", persona_answered("b3", "b4"));   // 3, 4
  store.record("A", persona_answered("hi", "hello"));  // 5, 6
  PaneState& a = persona_pane(1, "A");
  a.params["chat"] = agentread::json_pairs_array_text({{"user", "first"}});
  a.params["aseq"] = "5";
  a.ui.writes["ask"] = PaneModel::make(boost::json::value{{"text", "my answer"}});
  PaneState& b = persona_pane(2, "B");
  b.params["aseq"] = "+4";  // nothing above 4
  PaneState& other = app_.windows[1].panes[3];
  other.tool = tool_by_id("news-feed");
  other.params["open"] = "A";

  EXPECT_TRUE(mirror_persona_turns(app_, "A", store));
  EXPECT_EQ(agentread::chat_turns_from_json(a.params["chat"]),
            (std::vector<agentread::ChatTurn>{{"user", "first"}, {"persona", "my answer"}, {"persona", "hello"}}));
  EXPECT_EQ(a.params["aseq"], "6");
  EXPECT_FALSE(a.ui.write("ask"));
  EXPECT_FALSE(b.params.contains("chat"));
  EXPECT_FALSE(other.params.contains("chat"));
  EXPECT_FALSE(mirror_persona_turns(app_, "A", store));  // nothing new
  EXPECT_FALSE(mirror_persona_turns(app_, "B", store));

  // A question still waiting is left alone; a bad "aseq" takes every turn.
  PaneState& again = persona_pane(4, "B");
  again.params["aseq"] = "x";
  again.ui.writes["ask"] = WritePending{};
  EXPECT_TRUE(mirror_persona_turns(app_, "B", store));
  EXPECT_EQ(agentread::chat_turns_from_json(again.params["chat"]).size(), 4u);
  EXPECT_TRUE(again.ui.write("ask"));
}

}  // namespace
}  // namespace kova
