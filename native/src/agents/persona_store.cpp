#include "native/src/agents/persona_store.h"

#include <algorithm>
#include <charconv>

#include <boost/json/value.hpp>

#include "core/agentread/persona_chat.h"
#include "native/src/app/app.h"

namespace kova {

namespace persona_store_detail {

constexpr size_t kQuestionChars = 420;
constexpr size_t kReplyChars = 1200;

void add_turn(PersonaConversation& c, uint64_t& next_seq, std::string role, std::string text) {
  c.turns.push_back(PersonaTurn{next_seq++, std::move(role), std::move(text)});
  if (c.turns.size() > kPersonaTurnsMax) c.turns.erase(c.turns.begin(), c.turns.end() - kPersonaTurnsMax);
}

}  // namespace persona_store_detail

void PersonaConversationStore::record(std::string_view persona, const PersonaChatMirror& outcome) {
  namespace d = persona_store_detail;
  const std::string question = agentread::clip_text_chars(outcome.question, d::kQuestionChars);
  std::lock_guard lock(mu_);
  auto it = personas_.find(persona);
  if (it == personas_.end()) {
    if (personas_.size() >= kPersonaStoreMax) {
      personas_.erase(std::min_element(personas_.begin(), personas_.end(), [](const auto& a, const auto& b) {
        return a.second.touched < b.second.touched;
      }));
    }
    it = personas_.emplace(std::string(persona), PersonaConversation{}).first;
  }
  PersonaConversation& c = it->second;
  c.touched = ++touches_;
  switch (outcome.kind) {
    case PersonaChatMirror::Kind::pending:
      c.pending = question;
      c.failure.reset();
      break;
    case PersonaChatMirror::Kind::answered:
      d::add_turn(c, next_seq_, "agent", question);
      d::add_turn(c, next_seq_, "persona", agentread::clip_text_chars(outcome.reply, d::kReplyChars));
      c.pending.reset();
      break;
    case PersonaChatMirror::Kind::failed:
      d::add_turn(c, next_seq_, "agent", question);
      c.pending.reset();
      c.failure = PersonaFailure{question, outcome.code};
      break;
  }
}

std::vector<PersonaTurn> PersonaConversationStore::turns_after(std::string_view persona, uint64_t after) const {
  std::vector<PersonaTurn> out;
  std::lock_guard lock(mu_);
  const auto it = personas_.find(persona);
  if (it == personas_.end()) return out;
  for (const PersonaTurn& t : it->second.turns)
    if (t.seq > after) out.push_back(t);
  return out;
}

std::optional<PersonaConversation> PersonaConversationStore::get(std::string_view persona) const {
  std::lock_guard lock(mu_);
  const auto it = personas_.find(persona);
  if (it == personas_.end()) return std::nullopt;
  return it->second;
}

size_t PersonaConversationStore::size() const {
  std::lock_guard lock(mu_);
  return personas_.size();
}

std::shared_ptr<PersonaConversationStore> make_persona_store() { return std::make_shared<PersonaConversationStore>(); }

void host_mirror_persona_answer(PersonaConversationStore& store, const AgentPostSend& send, std::string_view persona,
                                const PersonaChatMirror& outcome) {
  store.record(persona, outcome);
  AgentPost post;
  post.kind = AgentPost::Kind::persona_message;
  post.body = std::string(persona);
  if (send) send(std::move(post));
}

uint64_t persona_seq_param(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return 0;
  return n;
}

bool mirror_persona_turns(App& app, std::string_view persona, const PersonaConversationStore& store) {
  bool changed = false;
  for (auto& [wid, window] : app.windows) {
    for (auto& [pid, pane] : window.panes) {
      if (!pane.tool || pane.tool->id() != "quant-personas") continue;
      const auto open = pane.params.find("open");
      if (open == pane.params.end() || open->second != persona) continue;
      const auto aseq = pane.params.find("aseq");
      const std::vector<PersonaTurn> fresh =
          store.turns_after(persona, aseq == pane.params.end() ? 0 : persona_seq_param(aseq->second));
      if (fresh.empty()) continue;
      const auto chat = pane.params.find("chat");
      std::vector<agentread::ChatTurn> turns =
          chat == pane.params.end() ? std::vector<agentread::ChatTurn>{} : agentread::chat_turns_from_json(chat->second);
      if (const WriteState* ask = pane.ui.write("ask")) {
        const PaneModel* done = std::get_if<PaneModel>(ask);
        const boost::json::value* answer = done ? done->get<boost::json::value>() : nullptr;
        const boost::json::object* o = answer ? answer->if_object() : nullptr;
        const boost::json::value* text = o ? o->if_contains("text") : nullptr;
        if (text && text->is_string() && !text->get_string().empty()) {
          turns.push_back(agentread::ChatTurn{"persona", agentread::clip_text_420(text->get_string())});
          pane.ui.writes.erase("ask");
        }
      }
      for (const PersonaTurn& t : fresh) turns.push_back(agentread::ChatTurn{t.role, t.text});
      pane.params["chat"] = agentread::json_pairs_array_text(turns);
      pane.params["aseq"] = std::to_string(fresh.back().seq);
      changed = true;
    }
  }
  return changed;
}

}  // namespace kova
