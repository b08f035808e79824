#pragma once
// A bare tool for the planner's and the handlers' tests: an identity and a
// title, no reads of its own (tests give the reads through the planner's
// hooks) and an empty view.
#include <string>
#include <string_view>

#include "native/src/tool/tool.h"
#include "toolkit/widget/space.h"

namespace kova {

class TestTool final : public Tool {
 public:
  TestTool(std::string id, std::string group, std::string title, bool takes_symbol)
      : id_(std::move(id)), group_(std::move(group)), title_(std::move(title)), takes_symbol_(takes_symbol) {}
  std::string_view id() const override { return id_; }
  std::string_view group() const override { return group_; }
  std::string_view title(Lang) const override { return title_; }
  std::string_view description(Lang) const override { return title_; }
  bool takes_symbol() const override { return takes_symbol_; }
  std::vector<ReadRequest> reads(const ReadParams&) const override { return {}; }
  ToolElement view(const ViewCtx&) const override {
    return ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill());
  }

 private:
  std::string id_, group_, title_;
  bool takes_symbol_ = false;
};

}  // namespace kova
