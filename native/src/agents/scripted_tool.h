#pragma once
// A tool whose reads, parse, agent summary and live feeds are scripted by a
// test (agent reads and their benchmarks).
#include <functional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "native/src/tool/tool.h"
#include "toolkit/widget/space.h"

namespace kova {

// A tool whose reads, parse, summary and feeds are scripted by the test.
class ScriptedTool final : public Tool {
 public:
  explicit ScriptedTool(std::string id, bool takes_symbol = true) : id_(std::move(id)), takes_symbol_(takes_symbol) {}
  std::function<std::vector<ReadRequest>(const ReadParams&, const Answers&)> scripted_reads;
  std::function<ParsedAnswer(const ReadRequest&, const boost::json::value&)> scripted_parse;
  std::function<std::optional<boost::json::value>(const ViewCtx&)> scripted_agent_read;
  std::vector<LiveFeedRequest> feeds;

  std::string_view id() const override { return id_; }
  std::string_view group() const override { return "test"; }
  std::string_view title(Lang) const override { return id_; }
  std::string_view description(Lang) const override { return id_; }
  bool takes_symbol() const override { return takes_symbol_; }
  std::vector<ReadRequest> reads(const ReadParams& p) const override {
    return scripted_reads ? scripted_reads(p, Answers{}) : std::vector<ReadRequest>{};
  }
  std::vector<ReadRequest> reads_with_answers(const ReadParams& p, const Answers& a) const override {
    return scripted_reads ? scripted_reads(p, a) : std::vector<ReadRequest>{};
  }
  ParsedAnswer parse_answer(const ReadRequest& r, const boost::json::value& body) const override {
    if (scripted_parse) return scripted_parse(r, body);
    return PaneModel::make(std::string("parsed"));
  }
  std::vector<LiveFeedRequest> live_feeds(const ReadParams&, const Answers&) const override { return feeds; }
  std::optional<boost::json::value> agent_read(const ViewCtx& ctx) const override {
    return scripted_agent_read ? scripted_agent_read(ctx) : std::nullopt;
  }
  ToolElement view(const ViewCtx&) const override {
    return ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill());
  }

 private:
  std::string id_;
  bool takes_symbol_ = true;
};

}  // namespace kova
