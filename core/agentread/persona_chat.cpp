#include "core/agentread/persona_chat.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "core/json/json.h"
#include "core/text/utf8.h"

namespace kova::agentread {

Result<std::vector<ChatTurn>> read_chat_turns(std::string_view text) {
  json::Limits limits;
  limits.max_depth = 128;
  auto doc = json::parse_strict(text, limits);
  if (!doc) return tl::unexpected(doc.error());
  const boost::json::array* all = doc->if_array();
  if (!all) return fail("a chat is a list of turns", ErrorKind::parse);
  std::vector<ChatTurn> out;
  for (const boost::json::value& v : *all) {
    const boost::json::array* pair = v.if_array();
    if (!pair || pair->size() != 2 || !(*pair)[0].is_string() || !(*pair)[1].is_string())
      return fail("a chat turn is a pair of texts", ErrorKind::parse);
    const boost::json::string& role = (*pair)[0].get_string();
    const boost::json::string& said = (*pair)[1].get_string();
    if (said.empty() || (role != "user" && role != "agent" && role != "persona")) continue;
    out.push_back(ChatTurn{std::string(role), std::string(said)});
  }
  return out;
}

std::vector<ChatTurn> chat_turns_from_json(std::string_view text) {
  return read_chat_turns(text).value_or(std::vector<ChatTurn>{});
}

std::string json_pairs_array_text(const std::vector<ChatTurn>& turns) {
  size_t from = turns.size() > kChatTurnsMax ? turns.size() - kChatTurnsMax : 0;
  for (;; ++from) {
    boost::json::array all;
    for (size_t i = from; i < turns.size(); ++i) all.push_back(boost::json::array{turns[i].role, turns[i].text});
    std::string out = json::write(all);
    if (out.size() <= kChatTextBytesMax || from >= turns.size()) return out;
  }
}

std::string clip_text_chars(std::string_view text, size_t n) {
  const std::string_view head = utf8_first_chars(text, n);
  if (head.size() == text.size()) return std::string(text);
  std::string out(head);
  out += "\u2026";
  return out;
}

}  // namespace kova::agentread
