#include "core/agentread/persona_chat.h"

#include <gtest/gtest.h>

#include "core/text/utf8.h"

namespace kova::agentread {
namespace {

TEST(PersonaChat, ReadingKeepsKnownRolesAndRefusesOtherShapes) {
  EXPECT_EQ(chat_turns_from_json(R"( [["user","hi"],["robot","x"],["agent",""],["persona","yo"]] )"),
            (std::vector<ChatTurn>{{"user", "hi"}, {"persona", "yo"}}));
  std::string deep(128, '[');
  deep += std::string(128, ']');
  EXPECT_EQ(read_chat_turns(deep).error().text, "a chat turn is a pair of texts");  // 128 levels read
  struct Case {
    const char* text;
    const char* why;
  };
  for (const Case& c : {Case{"", "empty"}, Case{"{}", "an object"}, Case{R"([["user","a"]] x)", "text after"},
                        Case{R"([["user","a","b"]])", "three texts"}, Case{R"([["user",1]])", "a number"},
                        Case{R"([["user","a"],"b"])", "a bare text"}}) {
    EXPECT_FALSE(read_chat_turns(c.text)) << c.why;
    EXPECT_TRUE(chat_turns_from_json(c.text).empty()) << c.why;
  }
  std::string too_deep = std::string(129, '[') + std::string(129, ']');
  EXPECT_NE(read_chat_turns(too_deep).error().text.find("nesting"), std::string::npos);
}

TEST(PersonaChat, WritingKeepsTheLastSixTurnsWithin3900Bytes) {
  std::vector<ChatTurn> turns;
  for (int i = 0; i < 8; ++i) turns.push_back({"user", "t" + std::to_string(i)});
  EXPECT_EQ(json_pairs_array_text(turns),
            R"([["user","t2"],["user","t3"],["user","t4"],["user","t5"],["user","t6"],["user","t7"]])");
  // Quotes are escaped, other characters kept as UTF-8.
  EXPECT_EQ(json_pairs_array_text({{"persona", "\"é\"\n"}}), "[[\"persona\",\"\\\"é\\\"\\n\"]]");
  EXPECT_EQ(json_pairs_array_text({}), "[]");

  // 3,904 bytes with the oldest turn, 3,889 without it.
  const std::string big(1930, 'x');
  const std::string two = json_pairs_array_text({{"user", "old"}, {"agent", big}, {"persona", big}});
  EXPECT_EQ(two.size(), 3889u);
  EXPECT_EQ(chat_turns_from_json(two), (std::vector<ChatTurn>{{"agent", big}, {"persona", big}}));
  EXPECT_EQ(chat_turns_from_json(json_pairs_array_text({{"user", std::string(3900, 'y')}})).size(), 0u);
}

TEST(PersonaChat, ClippingCountsCharactersNotBytes) {
  std::string arabic;
  for (int i = 0; i < 421; ++i) arabic += "ب";
  const std::string cut = clip_text_420(arabic);
  EXPECT_EQ(utf8_count(cut), 421u);
  EXPECT_TRUE(cut.ends_with("…"));
  EXPECT_EQ(cut.substr(0, 840), arabic.substr(0, 840));
  const std::string exact(420, 'a');
  EXPECT_EQ(clip_text_420(exact), exact);
}

}  // namespace
}  // namespace kova::agentread
