#include "native/src/tools/us_options_guard/us_options_guard.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "core/json/json.h"
#include "native/src/tool/registry.h"
#include "native/src/tool/tool_ref.h"
#include "native/src/shell/text_widgets.h"

namespace kova {
namespace {

TEST(UsOptionsGuard, BlocksNonOptionMembersOnly) {
  std::optional<ToolRef> drift = tool_by_id("net-drift");
  ASSERT_TRUE(drift);
  const Tool& tool = **drift;
  PaneParams none;
  for (std::string_view open : {"", "AAPL", "SPX", "SPY"}) {
    EXPECT_FALSE(us_options_blocked(tool, open)) << open;
    EXPECT_EQ(tool.reads(ReadParams{open, &none}), tool.reads(ReadParams{open, &none}));
  }
  EXPECT_TRUE(us_options_blocked(tool, "ES"));
  EXPECT_TRUE(us_options_blocked(tool, "BTC"));
  ReadParams es{"ES", &none};
  EXPECT_TRUE(tool.reads_with_answers(es, Answers{}).empty());
  EXPECT_TRUE(tool.live_feeds(es, Answers{}).empty());
  EXPECT_FALSE(tool.edge_to_edge(es));
  EXPECT_TRUE(tool.extra_reads(ReadParams{"SPX", &none}, Answers{}).empty());
  EXPECT_EQ(tool.id(), "net-drift");
  EXPECT_EQ(tool.title(Lang::en), tool_entry("net-drift")->title_en);
}

TEST(UsOptionsGuard, NoticeLinesAndAgentRecord) {
  auto lines = us_options_notice_lines("es", "Net Drift", false);
  EXPECT_TRUE(lines[0].text.starts_with("No option-trade tape or equity option chain for ES ("));
  EXPECT_TRUE(lines[0].text.ends_with("): Net Drift reads the US equity options tape and chain."));
  EXPECT_EQ(lines[0].size, 13);
  EXPECT_EQ(lines[1].color, shell_colors::kAmber);
  EXPECT_EQ(lines[2].color, shell_colors::kMuted);
  auto ar = us_options_notice_lines("ES", "صافي الانجراف", true);
  EXPECT_NE(ar[0].text.find("أداة «صافي الانجراف» تقرأ"), std::string::npos);
  EXPECT_TRUE(ar[2].text.starts_with("المتاح لهذا الرمز"));

  boost::json::value rec = us_options_agent_record("es", "Net Drift");
  std::string text = json::write(rec);
  EXPECT_TRUE(text.starts_with(R"({"available":false,"family":)")) << text;
  EXPECT_NE(text.find(R"("symbol":"ES","use_instead":["gamma-levels","realtime-gex",)"
                      R"("volume-oi-spotgamma","vertical-spotgamma-oi"],"why":"Net Drift reads )"
                      R"(the US equity options tape and chain; ES has none."})"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace kova
