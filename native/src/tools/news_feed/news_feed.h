#pragma once
// News Feed ("news-feed"): the platform's headlines, newest first, grouped by
// UTC day, with an impact choice sent to the platform, a limit, and topic and
// search filters applied on the device. Choices are pane parameters:
// `limit` ("60", "150", "300"), `impact` ("all", "high", "medium",
// "data-release"), `topics` (names joined with "|") and `search`.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/news/news_records.h"
#include "native/src/tool/entry_tool.h"

namespace kova::tools::news_feed {

// The one read: "/api/news/feed?lang=<en|ar>&limit=<60|150|300>[&impact=...]",
// every 30 s for 60 headlines, else every 60 s.
ReadRequest news_feed_reads(const ReadParams& params);

// "Today", "Yesterday" or nothing for a day against today's UTC day.
std::string_view day_tag(int64_t day, int64_t today, bool arabic);

// The filter row: impact and limit choices, the search field, then the
// extra texts (as-of time and counts), folding with the pane's toolbar.
ToolElement news_filter_row(const ViewCtx& ctx, std::vector<ToolElement> extra);

// A small tag: the text at 11 in `color`, padded 0 x 5, a 1-pixel border of
// the colour at alpha 0.5, radius 4, no background.
ToolElement outline_tag(std::string_view text, ui::Color color);

// The pane at the wall time `now_s` (seconds since 1970 UTC).
ToolElement news_feed_view(const ViewCtx& ctx, int64_t now_s);

std::unique_ptr<Tool> make(const ToolEntry& entry);

}  // namespace kova::tools::news_feed
