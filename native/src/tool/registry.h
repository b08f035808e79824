#pragma once
// The fixed facts of every registry entry: id, group, titles, description and
// the notes that say which operations the tool provides itself. An entry
// whose tool is built (tools/tool_list.h) is served by it; the others by the
// "not available yet" tool, which keeps every default.
#include <cstdint>
#include <span>
#include <string_view>

namespace kova {

enum ToolFlag : uint32_t {
  kToolGuarded = 1u << 0,         // wrapped in the US-options guard
  kToolEdgeToEdge = 1u << 1,      // fills the pane without the shell's margin
  kToolEdgeBySrc = 1u << 2,       // edge to edge exactly when "src" (default "stream") is "stream"
  kToolLiveFeeds = 1u << 3,       // has its own live_feeds
  kToolLiveFrames = 1u << 4,      // has its own live_feeds and apply_frame
  kToolWritePaths = 1u << 5,      // has its own is_write_path
  kToolExtraReads = 1u << 6,      // has its own extra_reads
  kToolNoParser = 1u << 7,        // keeps the default parse_answer
  kToolMakesNoRequest = 1u << 8,  // parse_answer answers kMakesNoRequest
  kToolAgentRead = 1u << 9,       // has its own agent_read
};

struct ToolEntry {
  std::string_view id;
  std::string_view group;
  std::string_view title_en, title_ar;
  std::string_view description_en, description_ar;
  bool takes_symbol = false;
  uint32_t flags = 0;

  bool has(ToolFlag f) const { return (flags & f) != 0; }
};

// The 65 entries in picker order.
std::span<const ToolEntry> tool_entries();
// The entry of a current id (no old ids), or null.
const ToolEntry* tool_entry(std::string_view id);
// The ids of the tools built in their own folders (tools/tool_list.h).
std::span<const std::string_view> built_tool_ids();

}  // namespace kova
