#include "native/src/tools/realtime_gex/reads/gex_toolbars.h"

#include <gtest/gtest.h>

namespace kova::tools::realtime_gex {
namespace {

TEST(GexToolbars, TimeframesAndTheSettingsSwitch) {
  EXPECT_EQ(gex_timeframe_options("SPX"), (std::vector<std::string>{"1m", "5m", "15m", "1h", "D"}));
  EXPECT_EQ(gex_timeframe_options("QQQ").back(), "D");
  EXPECT_EQ(gex_timeframe_options("ES"), (std::vector<std::string>{"1m", "5m", "15m", "1h"}));
  EXPECT_EQ(gex_timeframe_options("BTC").size(), 4u);
  EXPECT_EQ(gex_settings_toggle_value({}), "on");
  EXPECT_EQ(gex_settings_toggle_value({{"settings", "on"}}), "off");
  EXPECT_EQ(gex_settings_toggle_value({{"settings", "ON"}}), "on");

  // Both bars build in either language, folded or not.
  const PaneParams params{{"settings", "on"}, {"zto", "5"}};
  for (const Lang lang : {Lang::en, Lang::ar}) {
    ViewCtx ctx;
    ctx.params = &params;
    ctx.symbol = "SPX";
    ctx.lang = lang;
    ctx.content_width = 300;
    (void)gex_view_toolbar(ctx);
    (void)gex_layers_row(params, lang == Lang::ar);
  }
}

}  // namespace
}  // namespace kova::tools::realtime_gex
