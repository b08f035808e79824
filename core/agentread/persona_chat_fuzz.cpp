// Feeds arbitrary texts to the chat reader: every turn read back has a known
// role and a text, and writing the turns again gives a text that reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/agentread/persona_chat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto turns = kova::agentread::read_chat_turns(text);
  if (!turns) return 0;
  for (const auto& t : *turns)
    if (t.text.empty() || (t.role != "user" && t.role != "agent" && t.role != "persona")) __builtin_trap();
  const std::string again = kova::agentread::json_pairs_array_text(*turns);
  if (again.size() > kova::agentread::kChatTextBytesMax) __builtin_trap();
  if (!kova::agentread::read_chat_turns(again)) __builtin_trap();
  (void)kova::agentread::clip_text_420(text);
  return 0;
}
