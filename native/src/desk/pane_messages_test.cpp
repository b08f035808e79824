#include "native/src/desk/pane_messages.h"

#include <gtest/gtest.h>

#include "native/src/tool/tool.h"
#include "toolkit/widget/space.h"

namespace kova {
namespace {

// A tool whose "zoom" command sets the pane's "z" parameter to its argument.
class CommandTool final : public Tool {
 public:
  std::string_view id() const override { return "cmd"; }
  std::string_view group() const override { return "Tools"; }
  std::string_view title(Lang) const override { return "Cmd"; }
  std::string_view description(Lang) const override { return "Cmd"; }
  std::vector<ReadRequest> reads(const ReadParams&) const override { return {}; }
  ToolElement view(const ViewCtx&) const override {
    return ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill());
  }
  std::optional<PaneMsg> command(const PaneMsg::Command& c,
                                 const ReadParams& params) const override {
    if (c.verb != "zoom") return std::nullopt;
    return PaneMsg{PaneMsg::SetParam{"z", std::string(params.symbol) + ":" + c.argument}};
  }
};

TEST(PaneMessages, CommandsGoToThePaneToolAndComeBackAsPaneMessages) {
  static const CommandTool kTool;
  App app;
  PaneState pane;
  pane.tool = ToolRef{&kTool};
  pane.symbol = "SPX";
  app.windows[1].panes[7] = pane;
  app.windows[1].panes[8] = PaneState{};  // the picker: no tool

  handle_pane_message(app, msg::Pane{1, 7, PaneMsg{PaneMsg::Command{"zoom", "2"}}});
  EXPECT_EQ(app.windows[1].panes[7].params.at("z"), "SPX:2");

  handle_pane_message(app, msg::Pane{1, 7, PaneMsg{PaneMsg::Command{"unknown", "x"}}});
  EXPECT_EQ(app.windows[1].panes[7].params.size(), 1u);

  EXPECT_TRUE(
      handle_pane_message(app, msg::Pane{1, 8, PaneMsg{PaneMsg::Command{"zoom", "2"}}}).empty());
  EXPECT_TRUE(app.windows[1].panes[8].params.empty());
  EXPECT_TRUE(
      handle_pane_message(app, msg::Pane{1, 99, PaneMsg{PaneMsg::Command{"zoom", "2"}}}).empty());
}

}  // namespace
}  // namespace kova
