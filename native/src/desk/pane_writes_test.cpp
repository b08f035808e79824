#include <gtest/gtest.h>

#include "native/src/desk/pane_messages.h"
#include "native/src/planner/test_tool.h"

namespace kova {
namespace {

// A tool that claims exactly one route.
class OrderTool final : public Tool {
 public:
  std::string_view id() const override { return "order-ticket"; }
  std::string_view group() const override { return "Trading"; }
  std::string_view title(Lang) const override { return "Order"; }
  std::string_view description(Lang) const override { return "Order"; }
  std::vector<ReadRequest> reads(const ReadParams&) const override { return {}; }
  bool is_write_path(std::string_view path) const override { return path == "/api/terminal/trade/order"; }
  ToolElement view(const ViewCtx&) const override {
    return ui::Space<PaneMsg>(ui::Length::fill(), ui::Length::fill());
  }
};
const OrderTool kOrderTool;

Task write_of(App& app, std::string key, std::string path) {
  return handle_pane_message(app, msg::Pane{1, 2, PaneMsg{PaneMsg::Write{std::move(key), std::move(path), "{}"}}});
}

TEST(PaneWriteGuard, OneWriteAKeyAndOnlyClaimedCleanPaths) {
  App app;
  app.access_token = "a.b.c";
  app.windows[1].panes[2];  // no tool: nothing happens
  EXPECT_TRUE(write_of(app, "k", "/api/terminal/trade/order").empty());
  EXPECT_EQ(app.windows[1].panes[2].ui.write("k"), nullptr);

  app.windows[1].panes[2].tool = ToolRef{&kOrderTool};
  EXPECT_EQ(write_of(app, "k", "/api/terminal/trade/order").items.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<WritePending>(*app.windows[1].panes[2].ui.write("k")));
  EXPECT_TRUE(write_of(app, "k", "/api/terminal/trade/order").empty()) << "a second press while pending";

  for (const char* path : {"/api/terminal/trade/order/../../auth/logout", "/api/terminal/%2e%2e/trade/order",
                           "/api/terminal%2ftrade/order", "/api/terminal\\trade/order", "/api/terminal/trade/orders"}) {
    EXPECT_TRUE(write_of(app, path, path).empty()) << path;
    EXPECT_EQ(std::get<std::string>(*app.windows[1].panes[2].ui.write(path)), kActionNotAvailable) << path;
  }
}

}  // namespace
}  // namespace kova
