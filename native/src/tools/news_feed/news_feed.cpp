#include "native/src/tools/news_feed/news_feed.h"

#include <boost/json/value.hpp>

namespace kova::tools::news_feed {

ReadRequest news_feed_reads(const ReadParams& params) {
  const std::string_view limit = params.param("limit");
  const std::string_view n = limit == "150" ? "150" : limit == "300" ? "300" : "60";
  std::string path = "/api/news/feed?lang=";
  path += lang_setting_text(params.lang);
  path += "&limit=";
  path += n;
  const std::string_view impact = params.param("impact");
  // Only the three known words reach the query; anything else reads all.
  if (impact == "high" || impact == "medium" || impact == "data-release") {
    path += "&impact=";
    path += impact;
  }
  return ReadRequest{std::move(path), n == "60" ? uint64_t{30} : uint64_t{60}};
}

namespace {

class NewsFeedTool final : public EntryTool {
 public:
  using EntryTool::EntryTool;
  std::vector<ReadRequest> reads(const ReadParams& params) const override {
    return {news_feed_reads(params)};
  }
  ParsedAnswer parse_answer(const ReadRequest&, const boost::json::value& body) const override {
    return PaneModel::make(news::read_news_feed(body));
  }
  ToolElement view(const ViewCtx& ctx) const override { return news_feed_view(ctx, ctx.wall_s()); }
};

}  // namespace

std::unique_ptr<Tool> make(const ToolEntry& entry) { return std::make_unique<NewsFeedTool>(entry); }

}  // namespace kova::tools::news_feed
