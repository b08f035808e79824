#pragma once
// The agents' side of the persona chats: per persona id, the turns the
// member's AI agent had with that persona (its questions and the answers),
// each with a sequence number from one counter shared by all personas, the
// question still waiting and the last failed one. The agent host records
// each outcome and tells the application, which copies the new turns into
// the Personas panes that show that persona. One lock guards the store; the
// terminal's one store is `Services::personas`.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/src/app/agent_post.h"

namespace kova {

struct App;

inline constexpr size_t kPersonaStoreMax = 64;
inline constexpr size_t kPersonaTurnsMax = 6;

struct PersonaTurn {
  uint64_t seq = 0;
  std::string role;  // "agent" or "persona"
  std::string text;
};

struct PersonaFailure {
  std::string question;
  std::string code;
};

struct PersonaConversation {
  std::vector<PersonaTurn> turns;  // oldest first, at most 6
  std::optional<std::string> pending;
  std::optional<PersonaFailure> failure;
  uint64_t touched = 0;  // when last recorded, on the store's own count
};

// One outcome of an agent's question to a persona.
struct PersonaChatMirror {
  enum class Kind { pending, answered, failed };
  Kind kind = Kind::pending;
  std::string question;
  std::string reply;  // answered
  std::string code;   // failed: "not_signed_in", "unavailable", ...
};

class PersonaConversationStore {
 public:
  // Pending: the question (420 characters and "…" at most) waits, the last
  // failure is forgotten. Answered: an "agent" turn with the question and a
  // "persona" turn with the reply (1,200 characters and "…" at most); nothing
  // waits. Failed: the "agent" turn, nothing waits, the failure is kept. A
  // 65th persona displaces the one recorded longest ago.
  void record(std::string_view persona, const PersonaChatMirror& outcome);
  // Copies of the persona's turns numbered above `after`, oldest first.
  std::vector<PersonaTurn> turns_after(std::string_view persona, uint64_t after) const;
  std::optional<PersonaConversation> get(std::string_view persona) const;
  size_t size() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, PersonaConversation, std::less<>> personas_;
  uint64_t next_seq_ = 1;
  uint64_t touches_ = 0;
};

std::shared_ptr<PersonaConversationStore> make_persona_store();

// Records the outcome in `store`, then posts the persona message (the
// persona id) to the application through `send`.
void host_mirror_persona_answer(PersonaConversationStore& store, const AgentPostSend& send, std::string_view persona,
                                const PersonaChatMirror& outcome);

// A pane's "aseq" as a number: decimal digits after at most one "+"; any
// other text, and a number past 64 bits, reads as 0.
uint64_t persona_seq_param(std::string_view text);

// Copies the persona's new turns into every "quant-personas" pane whose
// "open" is `persona`: for each pane with turns above its "aseq", a finished
// "ask" answer with a non-empty "text" is folded in first (420 characters and
// "…" at most, and the "ask" state forgotten), then the new turns, and "aseq"
// becomes the last turn's number. True when some pane changed (the caller
// saves the layout).
bool mirror_persona_turns(App& app, std::string_view persona, const PersonaConversationStore& store);

}  // namespace kova
