#pragma once
// The text form of a persona conversation as a pane keeps it in its "chat"
// parameter: one JSON array of [role, text] pairs, oldest first, at most 6
// turns and 3900 bytes. Roles are "user" (typed in the pane), "agent" (asked
// by the member's AI agent) and "persona" (the answer).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace kova::agentread {

struct ChatTurn {
  std::string role;
  std::string text;
  friend bool operator==(const ChatTurn&, const ChatTurn&) = default;
};

inline constexpr size_t kChatTurnsMax = 6;
inline constexpr size_t kChatTextBytesMax = 3900;

// Reads a chat text: exactly one JSON array (nesting at most 128) of arrays
// of two strings. Turns of another role or with an empty text are dropped.
// Errors (ErrorKind::parse) say what is wrong with the text.
Result<std::vector<ChatTurn>> read_chat_turns(std::string_view text);

// The same, an unreadable text giving no turns.
std::vector<ChatTurn> chat_turns_from_json(std::string_view text);

// The chat text of the last 6 turns, the oldest dropped until it fits in
// 3900 bytes ("[]" when none is left). Compact, UTF-8 kept as is.
std::string json_pairs_array_text(const std::vector<ChatTurn>& turns);

// A text of more than `n` characters becomes its first `n` and "…".
std::string clip_text_chars(std::string_view text, size_t n);
inline std::string clip_text_420(std::string_view text) { return clip_text_chars(text, 420); }

}  // namespace kova::agentread
